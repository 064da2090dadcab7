#include "run.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "config_reader.h"
#include "help.h"
#include "line_reader.h"
#include "platform.h"
#include "record_loop.h"
#include "row_writer.h"
#include "screen.h"
#include "table_file.h"
#include "tabwerk_state.h"

namespace tabwerk {
namespace {

// Every message through the screen layer, on the screen at once.
void say(const char* text) {
    screen::print(text);
    screen::flush();
}

void say(const char* pattern, const char* name) {
    screen::printf(pattern, name);
    screen::flush();
}

void say(const char* pattern, int n) {
    screen::printf(pattern, n);
    screen::flush();
}

platform::FileId id_of(std::FILE* f) {
    platform::FileStatus st;
    return platform::status_of(f, st) ? st.id : platform::FileId{};
}

struct CloseFile {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

// A file that could not be opened for want of memory (its stream's
// buffer) is not missing.
bool no_memory_to_open() { return errno == ENOMEM; }

int convert(int argc, char** argv) {
    int separator = 44;
    switch (info_request(argc, argv)) {
    case InfoRequest::kHelp:
        say(help_text());
        return 0;
    case InfoRequest::kVersion:
        say(version_text());
        return 0;
    case InfoRequest::kNone:
        break;
    }
    if (argc < 2) {
        say("Benutzung:\ntabwerk <rohdatei> [configdatei] [zieldatei]\n");
        return -1;
    }
    platform::use_local_zone();
    const char* const raw_path = argv[1];
    const std::string config_path = argc > 2 ? argv[2] : "config.txt";

    File config(platform::open_read(config_path.c_str()));
    if (config == nullptr) {
        if (no_memory_to_open())
            say("Nicht genug Arbeitsspeicher!\n");
        else
            say("Configdatei %s nicht gefunden!\n", config_path.c_str());
        return -1;
    }
    const platform::FileId config_id = id_of(config.get());
    ConfigCounts counts;
    {
        LineReader in(config.get(), std::size_t{1} << 16);
        counts = read_config(in, separator);
    }
    config.reset();
    if (!counts.read_ok) {
        say("Lesefehler in %s!\n", config_path.c_str());
        return -1;
    }
    say("%d Spalten\n", counts.counted);
    say(" %d gelesene Spalten\n", counts.stored);
    print_listing();
    say("Beginne mit konvertieren...\n");

    src_stat = {};
    const bool have_status = platform::status_of(raw_path, src_stat);
    // Closed after the reader, whose thread may still be reading it.
    File raw(platform::open_read(raw_path));
    if (raw == nullptr) {
        if (no_memory_to_open())
            say("Nicht genug Arbeitsspeicher!\n");
        else
            say("Eingabedatei %s konnte nicht ge\xF6" "ffnet werden!\n", raw_path);
        return -1;
    }
    if (!have_status) platform::status_of(raw.get(), src_stat);
    const platform::FileId raw_id = id_of(raw.get());

    const std::string output_path = argc > 3 ? argv[3] : "temp.csv";
    platform::FileStatus out_st;
    if (platform::status_of(output_path.c_str(), out_st) &&
        (platform::same_file(out_st.id, raw_id) || platform::same_file(out_st.id, config_id))) {
        say("Zieldatei %s ist zugleich Eingabe- oder Configdatei!\n", output_path.c_str());
        return -1;
    }
    TableFile table;
    switch (table.open(output_path.c_str())) {
        case TableStart::ready: break;
        case TableStart::not_a_table:
            say("Zieldatei %s ist keine Tabelle und bleibt erhalten!\n", output_path.c_str());
            return -1;
        case TableStart::unreadable:
            say("Zieldatei %s ist nicht lesbar und bleibt erhalten!\n", output_path.c_str());
            return -1;
        case TableStart::cannot_create:
            say("Zieldatei %s konnte nicht angelegt werden!\n", output_path.c_str());
            return -1;
    }
    outfile = table.stream();

    // The raw file is first read once the table is open.
    // A file smaller than the usual block is read in one block of its size.
    std::size_t block = std::size_t{1} << 17;
    if (src_stat.regular && src_stat.size < block)
        block = std::max<std::size_t>(4096, static_cast<std::size_t>(src_stat.size) + 1);
    bool read_ok;
    bool write_ok;
    {
        LineReader in(raw.get(), block, ReadAhead::automatic, separator != ',' ? Commas::to_points : Commas::kept);
        TableWriter writer(table.sink());
        tabelle = &writer;
        writer.header(Dezimalzeichen == 44 ? ',' : '.');
        read_ok = in.prime() && record_loop(in, separator);
        write_ok = writer.finish();
        tabelle = nullptr;
    }
    raw.reset();
    feld.clear();
    feld.shrink_to_fit();
    werte.clear();
    werte.shrink_to_fit();
    leer.clear();
    leer.shrink_to_fit();
    if (!read_ok) {
        table.abandon();
        outfile = nullptr;
        say("Lesefehler in %s!\n", raw_path);
        return -1;
    }
    const TableEnd end = write_ok ? table.finish(src_stat.known ? &src_stat.modified : nullptr) : TableEnd::write_failed;
    table.abandon();
    outfile = nullptr;
    if (end == TableEnd::write_failed) {
        say("Fehler beim Schreiben von %s!\n", output_path.c_str());
        return -1;
    }
    if (end == TableEnd::refused) {
        say("Zieldatei %s konnte nicht angelegt werden!\n", output_path.c_str());
        return -1;
    }
    return 0;
}

}  // namespace

int run(int argc, char** argv) {
    try {
        return convert(argc, argv);
    } catch (const std::bad_alloc&) {
        // Unwound to here: the threads have ended, the files are closed, a
        // temporary table is removed and the table before stays.
        tabelle = nullptr;
        outfile = nullptr;
        std::vector<Spalte>().swap(feld);
        std::vector<double>().swap(werte);
        std::vector<unsigned char>().swap(leer);
        spalten = 0;
        say("Nicht genug Arbeitsspeicher!\n");
        return -1;
    }
}

}  // namespace tabwerk
