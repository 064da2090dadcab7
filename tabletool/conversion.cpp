#include "conversion.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

#include "console.h"
#include "line_reader.h"
#include "progress.h"
#include "record_loop.h"
#include "row_writer.h"
#include "table_file.h"

namespace tabwerk {
namespace {

platform::FileId id_of(std::FILE* f) {
    platform::FileStatus st;
    return platform::status_of(f, st) ? st.id : platform::FileId{};
}

struct CloseFile {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

}  // namespace

// Every message through the screen layer, on the screen at once.
void Messages::say(const char* text) {
    if (keep_ != nullptr) {
        keep_->append(text);
        return;
    }
    console::print(text);
    console::flush();
}

void Messages::say(const char* pattern, const char* name) { sayf(pattern, name); }

void Messages::say(const char* pattern, int n) { sayf(pattern, n); }

void Messages::say(const char* pattern, unsigned long long n) { sayf(pattern, n); }

void Messages::sayf(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    if (keep_ == nullptr) {
        console::vprintf(pattern, args);
        console::flush();
    } else {
        // Measured first: a file name may be as long as the system allows.
        va_list again;
        va_copy(again, args);
        const int n = std::vsnprintf(nullptr, 0, pattern, args);
        if (n > 0) {
            const std::size_t at = keep_->size();
            keep_->resize(at + static_cast<std::size_t>(n) + 1);
            std::vsnprintf(keep_->data() + at, static_cast<std::size_t>(n) + 1, pattern, again);
            keep_->pop_back();
        }
        va_end(again);
    }
    va_end(args);
}

bool Messages::on_screen() const { return keep_ == nullptr && console::output_is_console(); }

namespace {

// The word for a count: "Zeile" for one, "Zeilen" for any other.
const char* lines_word(unsigned long long n, const char* one, const char* many) { return n == 1 ? one : many; }

// The lines a spreadsheet reads, its header line among them.
constexpr unsigned long long kSpreadsheetLines = 1048576;

}  // namespace

void report_rows(const RowCounts& counts, bool closing_line, Messages& messages) {
    const unsigned long long rows = counts.data + counts.gaps;
    if (closing_line)
        messages.sayf("%llu %s geschrieben, davon %llu %s; %llu %s \xFC" "bersprungen.\n", rows,
                      lines_word(rows, "Zeile", "Zeilen"), counts.gaps,
                      lines_word(counts.gaps, "L\xFC" "ckenzeile", "L\xFC" "ckenzeilen"), counts.skipped,
                      lines_word(counts.skipped, "Zeile", "Zeilen"));
    if (counts.data == 0)
        messages.say("Keine Datenzeile erkannt: Passen Separator und Spalten der Configdatei zur Rohdatei?\n");
    if (rows + 1 > kSpreadsheetLines)
        messages.say("Die Tabelle hat %llu Zeilen; Tabellenkalkulationen lesen h\xF6" "chstens 1.048.576.\n", rows + 1);
}

bool no_memory_to_open() { return errno == ENOMEM; }

bool read_configuration(const std::string& path, Configuration& out, Messages& messages) {
    out.path = path;
    out.state = {};
    File config(platform::open_read(path.c_str()));
    if (config == nullptr) {
        if (no_memory_to_open())
            messages.say("Nicht genug Arbeitsspeicher!\n");
        else
            messages.say("Configdatei %s nicht gefunden!\n", path.c_str());
        return false;
    }
    out.id = id_of(config.get());
    ConfigCounts counts;
    {
        LineReader in(config.get(), std::size_t{1} << 16);
        counts = read_config(in, out.state);
    }
    config.reset();
    if (!counts.read_ok) {
        messages.say("Lesefehler in %s!\n", path.c_str());
        return false;
    }
    messages.say("%d Spalten\n", counts.counted);
    messages.say(" %d gelesene Spalten\n", counts.stored);
    print_listing(out.state);
    return true;
}

int convert_file(const Configuration& config, ConversionState c, const char* raw_path,
                 const std::string& output_path, Messages& messages, RowCounts* counts) {
    // Closed after the reader, whose thread may still be reading it.
    File raw(platform::open_read(raw_path));
    if (raw == nullptr) {
        if (no_memory_to_open())
            messages.say("Nicht genug Arbeitsspeicher!\n");
        else
            messages.say("Eingabedatei %s konnte nicht ge\xF6" "ffnet werden!\n", raw_path);
        return -1;
    }
    // The raw file's status from the open file: what it is and its times
    // are those of the name, without a second lookup.
    platform::FileStatus src_stat{};
    platform::status_of(raw.get(), src_stat);
    const platform::FileId raw_id = src_stat.id;

    platform::FileStatus out_st;
    if (platform::status_of(output_path.c_str(), out_st) &&
        (platform::same_file(out_st.id, raw_id) || platform::same_file(out_st.id, config.id))) {
        messages.say("Zieldatei %s ist zugleich Eingabe- oder Configdatei!\n", output_path.c_str());
        return -1;
    }
    TableFile table;
    switch (table.open(output_path.c_str())) {
        case TableStart::ready: break;
        case TableStart::not_a_table:
            messages.say("Zieldatei %s ist keine Tabelle und bleibt erhalten!\n", output_path.c_str());
            return -1;
        case TableStart::unreadable:
            messages.say("Zieldatei %s ist nicht lesbar und bleibt erhalten!\n", output_path.c_str());
            return -1;
        case TableStart::cannot_create:
            messages.say("Zieldatei %s konnte nicht angelegt werden!\n", output_path.c_str());
            return -1;
    }
    // The raw file is first read once the table is open.
    // A file smaller than the usual block is read in one block of its size.
    std::size_t block = std::size_t{1} << 17;
    if (src_stat.regular && src_stat.size < block)
        block = std::max<std::size_t>(4096, static_cast<std::size_t>(src_stat.size) + 1);
    bool read_ok;
    bool write_ok;
    // Outlives the reader that it watches; erased before the next message.
    std::optional<ReadProgress> progress;
    if (messages.on_screen()) progress.emplace(src_stat.size, src_stat.regular);
    {
        LineReader in(raw.get(), block, ReadAhead::automatic, c.separator != ',' ? Commas::to_points : Commas::kept);
        if (progress) in.watch(&*progress);
        TableWriter writer(table.sink());
        writer.header(c);
        read_ok = in.prime() && record_loop(in, c, writer, counts);
        write_ok = writer.finish();
    }
    progress.reset();
    raw.reset();
    c = {};  // the column table's memory back before the table is finished
    if (!read_ok) {
        table.abandon();
        messages.say("Lesefehler in %s!\n", raw_path);
        return -1;
    }
    const TableEnd end = write_ok ? table.finish(src_stat.known ? &src_stat.modified : nullptr) : TableEnd::write_failed;
    table.abandon();
    if (end == TableEnd::write_failed) {
        messages.say("Fehler beim Schreiben von %s!\n", output_path.c_str());
        return -1;
    }
    if (end == TableEnd::refused) {
        messages.say("Zieldatei %s konnte nicht angelegt werden!\n", output_path.c_str());
        return -1;
    }
    return 0;
}

}  // namespace tabwerk
