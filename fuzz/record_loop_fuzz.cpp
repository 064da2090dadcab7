// Fuzz target: the record loop, whose lines of the shape of the line before
// have their readings read where that line had them, against its plain
// twin record_loop_plain, which walks every line field by field.
//
// The first byte is the separator (one that no number runs over; any other
// byte gives ','), the second the number of columns (1 to 12) and the gap
// time, the third which of the first eight columns are skipped and the
// fourth which are scaled. The rest are lines, split at LF; each is
// followed by as many copies of it as the low bits of its first byte say,
// every digit of a copy moved on by a step of its own: lines of one shape
// that the loop reads by it. Both loops must write the same table and
// count the same rows.
#include <cstdint>
#include <cstring>
#include <string>

#include "conversion_state.h"
#include "fuzz_check.h"
#include "line_reader.h"
#include "mem_file.h"
#include "number_scan.h"
#include "record_loop.h"
#include "row_writer.h"
#include "string_sink.h"
#include "time_library.h"

namespace {

bool stops_numbers(char c) {
    return !(tabwerk::is_space(c) || (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' ||
             c == 'E');
}

struct Run {
    std::string table;
    tabwerk::RowCounts counts;
};

Run convert(const std::string& raw, const tabwerk::ConversionState& config, bool plain) {
    tabwerk::fresh_library_state();
    tabwerk::ConversionState c = config;
    const testutil::MemFile file(raw);
    FUZZ_REQUIRE(file.get() != nullptr);
    tabwerk::LineReader in(file.get(), std::size_t{1} << 12, tabwerk::ReadAhead::never,
                           c.separator != ',' ? tabwerk::Commas::to_points : tabwerk::Commas::kept);
    testsupport::StringSink sink;
    Run run;
    {
        tabwerk::TableWriter writer(sink, std::size_t{1} << 16);
        writer.header(c);
        const bool read = plain ? tabwerk::record_loop_plain(in, c, writer, &run.counts)
                                : tabwerk::record_loop(in, c, writer, &run.counts);
        FUZZ_REQUIRE(read);
        FUZZ_REQUIRE(writer.finish());
    }
    run.table = sink.bytes;
    return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const char sep = stops_numbers(static_cast<char>(data[0])) ? static_cast<char>(data[0]) : ',';
    const int columns = 1 + data[1] % 12;
    tabwerk::ConversionState config;
    config.separator = static_cast<unsigned char>(sep);
    config.Minzeit = data[1] >= 128 ? 60 : 0;
    config.spalten = columns + 1;
    config.feld.assign(static_cast<std::size_t>(columns) + 1, tabwerk::Spalte{});
    for (int i = 1; i <= columns; ++i) {
        tabwerk::Spalte& s = config.feld[static_cast<std::size_t>(i)];
        s.name[0] = static_cast<char>('A' + i);
        const bool scaled = (data[3] >> ((i - 1) % 8)) & 1;
        s.offset = scaled ? 1.5 : 0.0;
        s.faktor = scaled ? -0.1 : 1.0;
        s.ausgabe = (data[2] >> ((i - 1) % 8)) & 1 ? 0 : 1;
    }
    config.werte.assign(static_cast<std::size_t>(columns) + 1, 0.0);
    config.leer.assign(static_cast<std::size_t>(columns) + 1, 0);

    std::string raw;
    const char* p = reinterpret_cast<const char*>(data) + 4;
    const char* const end = reinterpret_cast<const char*>(data) + size;
    while (p < end) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const std::string line(p, lf != nullptr ? lf : end);
        p = lf != nullptr ? lf + 1 : end;
        raw += line;
        if (lf == nullptr) break;  // the last line as it ends
        raw += '\n';
        const int copies = line.empty() ? 0 : static_cast<unsigned char>(line[0]) % 8;
        for (int k = 1; k <= copies; ++k) {
            std::string copy = line;
            int step = k;
            for (char& ch : copy) {
                if (ch < '0' || ch > '9') continue;
                ch = static_cast<char>('0' + (ch - '0' + step) % 10);
                step = step * 7 % 10;
            }
            raw += copy;
            raw += '\n';
        }
    }

    const Run by_line = convert(raw, config, false);
    const Run plain = convert(raw, config, true);
    FUZZ_REQUIRE(by_line.table == plain.table);
    FUZZ_REQUIRE(by_line.counts.data == plain.counts.data);
    FUZZ_REQUIRE(by_line.counts.gaps == plain.counts.gaps);
    FUZZ_REQUIRE(by_line.counts.skipped == plain.counts.skipped);
    return 0;
}
