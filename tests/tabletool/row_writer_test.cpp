/*
 * Gives the same values to the writer's two ways of writing a row, row and row_plain, and holds
 * both to one fixed text. Each way has its own TableWriter and StringSink, while the conversion
 * state is filled by hand and shared, so no configuration or raw file is involved. The first group
 * of tests is about stamps, with several rows through one writer in a chosen zone. The second is
 * about the decimal mark and the byte order mark before the header. Both run with a narrow and a
 * wide buffer.
 */
#include "row_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "conversion_state.h"
#include "local_zone.h"
#include "string_sink.h"

namespace {

using testsupport::StringSink;

// The rows of one case need as many readings as its first row, which sets the number of columns.
// The time t is in seconds since 1970.
struct Row {
    std::int64_t t;
    std::vector<double> readings;  // NaN with payload 1: an empty cell
};

// The payload sets this NaN apart from a NaN reading, which is written out as text instead of
// leaving the cell empty.
double empty_cell() { return std::bit_cast<double>(std::uint64_t{0x7FF8000000000001}); }

// The data rows (after the header) of both writers, row and row_plain;
// name_length makes the header and the longest row long for a narrow buffer.
void write_both(const std::vector<Row>& rows, std::size_t buffer, std::size_t name_length, std::string& short_rows,
                std::string& plain_rows) {
    const std::size_t columns = rows.empty() ? 0 : rows[0].readings.size();
    tabwerk::ConversionState state;
    // Columns count from 1, so spalten and the arrays are one larger than the number of readings
    // and entry 0 is not used.
    state.spalten = static_cast<int>(columns) + 1;
    state.feld.assign(columns + 1, tabwerk::Spalte{});
    for (std::size_t i = 1; i <= columns; ++i) {
        // No terminating zero is written here; name_length has to leave room for the one in the
        // fresh Spalte.
        std::memset(state.feld[i].name, 'k', name_length);
        state.feld[i].ausgabe = 1;
    }
    state.werte.assign(columns + 1, 0.0);
    state.leer.assign(columns + 1, 0);
    StringSink a, b;
    {
        // One writer serves the whole list of rows, so anything it keeps from one row for the next
        // is tested too.
        tabwerk::TableWriter short_writer(a, buffer);
        tabwerk::TableWriter plain_writer(b, buffer);
        short_writer.header(state);
        plain_writer.header(state);
        for (const Row& r : rows) {
            for (std::size_t i = 0; i < columns; ++i) {
                const double v = r.readings[i];
                // A NaN is not equal to itself, so the bits are compared instead of the values.
                const bool empty = std::bit_cast<std::uint64_t>(v) == std::bit_cast<std::uint64_t>(empty_cell());
                // The value under an empty cell is 0.0, which would be written as 0.0; only the
                // flag in leer makes the cell empty.
                state.werte[i + 1] = empty ? 0.0 : v;
                state.leer[i + 1] = empty ? 1 : 0;
            }
            short_writer.row(r.t, state);
            plain_writer.row_plain(r.t, state);
        }
        // The writers have to hand over their buffered bytes before the sinks are looked at.
        EXPECT_TRUE(short_writer.finish());
        EXPECT_TRUE(plain_writer.finish());
    }
    // Drops the header, which ends at the first CR LF.
    short_rows = a.bytes.substr(a.bytes.find("\r\n") + 2);
    plain_rows = b.bytes.substr(b.bytes.find("\r\n") + 2);
}

// The text holds the expected rows without the header, the same for both writers.
struct StampCase {
    const char* name;
    const char* zone;
    std::vector<Row> rows;
    std::string text;
};

void PrintTo(const StampCase& c, std::ostream* os) { *os << c.name; }

class RowWriterStamps : public testing::TestWithParam<StampCase> {};

// The stamp kept for a minute: its seconds move, and it is made anew on the
// next minute, hour, day and change of the zone's offset.
TEST_P(RowWriterStamps, MatchThePlainRowsAndTheClock) {
    const StampCase& c = GetParam();
    // The zone must be in place before the writers run, and it lasts until the case ends. A system
    // without this zone skips the case.
    testsupport::ZoneScope zone(c.zone);
    if (!zone.active()) GTEST_SKIP() << zone.why();
    for (const std::size_t buffer : {std::size_t{4096}, std::size_t{1} << 18}) {
        std::string short_rows, plain_rows;
        // Names of 190 characters go with the narrow buffer only; the wide one gets short names.
        write_both(c.rows, buffer, buffer == 4096 ? 190 : 5, short_rows, plain_rows);
        EXPECT_EQ(short_rows, c.text) << c.zone << ", buffer " << buffer;
        EXPECT_EQ(plain_rows, c.text) << c.zone << ", buffer " << buffer;
    }
}

// At 1774746000 the offset of Berlin changes, so one second takes the stamp from 01:59:59 to
// 03:00:00. In right/UTC the minute after the leap second starts at 1483228827, 27 seconds past a
// multiple of 60, so the minute cannot be told from t alone. The value 2.25 is an exact tie and
// goes to 2.3, -2.25 to -2.3: away from zero, not to the even digit.
INSTANTIATE_TEST_SUITE_P(
    Minutes, RowWriterStamps,
    testing::Values(
        // Berlin to summer time: 01:59:59 is followed by 03:00:00.
        StampCase{"SummerTime", "Europe/Berlin",
                  {{1774745998, {45.15}}, {1774745999, {-0.04}}, {1774746000, {0.0}}, {1774746059, {-0.0}},
                   {1774746060, {empty_cell()}}, {1774746061, {1013.45}}},
                  "29.03.2026;01:59:58;45.1\r\n29.03.2026;01:59:59;-0.0\r\n29.03.2026;03:00:00;0.0\r\n"
                  "29.03.2026;03:00:59;-0.0\r\n29.03.2026;03:01:00;\r\n29.03.2026;03:01:01;1013.5\r\n"},
        // The day and the year change; a time again and one before.
        StampCase{"NewYear", "UTC",
                  {{1798761598, {1e9, 2.25}}, {1798761599, {-1e9, -2.25}}, {1798761600, {999.95, 0.05}},
                   {1798761600, {1.0, 2.0}}, {1798761599, {3.0, 4.0}}, {1798761661, {5.0, 6.0}}},
                  "31.12.2026;23:59:58;1000000000.0;2.3\r\n31.12.2026;23:59:59;-1000000000.0;-2.3\r\n"
                  "01.01.2027;00:00:00;1000.0;0.1\r\n01.01.2027;00:00:00;1.0;2.0\r\n"
                  "31.12.2026;23:59:59;3.0;4.0\r\n01.01.2027;00:01:01;5.0;6.0\r\n"},
        // A leap second: the library's 23:59:60, then the next minute.
        StampCase{"LeapSecond", "right/UTC",
                  {{1483228825, {1.0}}, {1483228826, {2.0}}, {1483228827, {3.0}}, {1483228828, {4.0}}},
                  "31.12.2016;23:59:59;1.0\r\n31.12.2016;23:59:60;2.0\r\n01.01.2017;00:00:00;3.0\r\n"
                  "01.01.2017;00:00:01;4.0\r\n"},
        // Infinite, NaN and huge readings go through the writer's exact path.
        StampCase{"ExactPath", "UTC",
                  {{0, {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::quiet_NaN(), 1e20}}},
                  "01.01.1970;00:00:00;inf;-nan;100000000000000000000.0\r\n"}),
    [](const testing::TestParamInfo<StampCase>& info) { return std::string(info.param.name); });

// --- The decimal mark and the header's byte order mark ---------------------

struct Column {
    const char* name;
    int ausgabe;
};

struct MarkCase {
    const char* name;
    char decimal;
    std::vector<Column> columns;
    std::string table;  // the whole table of one row of kReadings at t = 0, in UTC
};

// The table without the stamp of its one row, which is the zone's.
std::string without_stamp(const std::string& table) {
    const std::size_t row = table.find("\r\n") + 2;
    return table.substr(0, row) + table.substr(std::min(row + 19, table.size()));
}

void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }

class RowWriterMarks : public testing::TestWithParam<MarkCase> {};

// 20.2, -0.04 (written -0.0), inf, -nan, an empty cell, a reading of the
// exact path; repeated for every further column.
const double kReadings[] = {20.2, -0.04, std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::quiet_NaN(), 0.0, 1e20};

// Both the output and the expected table lose their stamp before they are compared; the header,
// with or without its byte order mark, is compared in full.
TEST_P(RowWriterMarks, WriteTheMarkInEveryReadingAndTheHeader) {
    const MarkCase& c = GetParam();
    const std::size_t columns = c.columns.size();
    tabwerk::ConversionState state;
    state.spalten = static_cast<int>(columns) + 1;
    state.feld.assign(columns + 1, tabwerk::Spalte{});
    state.werte.assign(columns + 1, 0.0);
    state.leer.assign(columns + 1, 0);
    // 44 is the code of ','; with 0 the writer uses the point.
    state.Dezimalzeichen = c.decimal == ',' ? 44 : 0;
    for (std::size_t i = 1; i <= columns; ++i) {
        std::strcpy(state.feld[i].name, c.columns[i - 1].name);
        state.feld[i].ausgabe = c.columns[i - 1].ausgabe;
        // Columns beyond the sixth would start again with the first reading.
        state.werte[i] = kReadings[(i - 1) % std::size(kReadings)];
        // Index 4 is the empty cell; its 0.0 must not show up in the row.
        state.leer[i] = (i - 1) % std::size(kReadings) == 4 ? 1 : 0;
    }
    for (const std::size_t buffer : {std::size_t{4096}, std::size_t{1} << 18}) {
        StringSink a, b;
        {
            tabwerk::TableWriter short_writer(a, buffer);
            tabwerk::TableWriter plain_writer(b, buffer);
            short_writer.header(state);
            plain_writer.header(state);
            short_writer.row(0, state);
            plain_writer.row_plain(0, state);
            EXPECT_TRUE(short_writer.finish());
            EXPECT_TRUE(plain_writer.finish());
        }
        EXPECT_EQ(without_stamp(a.bytes), without_stamp(c.table)) << "buffer " << buffer;
        EXPECT_EQ(without_stamp(b.bytes), without_stamp(c.table)) << "buffer " << buffer;
    }
}

// Six columns, one for each entry of kReadings.
const std::vector<Column> kSix = {{"A", 1}, {"B", 1}, {"C", 1}, {"D", 1}, {"E", 1}, {"F", 1}};
// The comma replaces the point in numbers only: inf, -nan and the empty cell have none.
const std::string kSixRow = "01.01.1970;00:00:00;20,2;-0,0;inf;-nan;;100000000000000000000,0\r\n";
// The byte order mark of UTF-8.
const std::string kBom = "\xEF\xBB\xBF";

// The byte order mark is expected only with a decimal comma, when the written names are all valid
// UTF-8 and at least one goes beyond ASCII. A single name with a bare \xE4 rules it out, unless
// that column is not written. Invalid forms count as not UTF-8: \xC0\xAF is '/' in two bytes,
// \xE0\x9F\xBF is U+07FF in three, \xED\xA0\x80 is the surrogate U+D800, and \xF4\x90\x80\x80
// would be U+110000, just past the last code point.
INSTANTIATE_TEST_SUITE_P(
    Decimal, RowWriterMarks,
    testing::Values(
        MarkCase{"Comma", ',', kSix, "Datum;Zeit;A;B;C;D;E;F\r\n" + kSixRow},
        MarkCase{"Point", '.', kSix,
                 "Datum;Zeit;A;B;C;D;E;F\r\n01.01.1970;00:00:00;20.2;-0.0;inf;-nan;;100000000000000000000.0\r\n"},
        MarkCase{"NoColumns", ',', {}, "Datum;Zeit\r\n01.01.1970;00:00:00\r\n"},
        MarkCase{"Utf8NamesWithCommaGetTheMark", ',', {{"Au\xC3\x9F" "en", 1}, {"\xE2\x82\xAC", 1}},
                 kBom + "Datum;Zeit;Au\xC3\x9F" "en;\xE2\x82\xAC\r\n01.01.1970;00:00:00;20,2;-0,0\r\n"},
        MarkCase{"Utf8NamesWithPointGetNone", '.', {{"Au\xC3\x9F" "en", 1}},
                 "Datum;Zeit;Au\xC3\x9F" "en\r\n01.01.1970;00:00:00;20.2\r\n"},
        MarkCase{"FourByteUtf8GetsTheMark", ',', {{"\xF0\x9F\x8C\xA1", 1}},
                 kBom + "Datum;Zeit;\xF0\x9F\x8C\xA1\r\n01.01.1970;00:00:00;20,2\r\n"},
        MarkCase{"Windows1252NamesGetNone", ',', {{"Au\xDF" "en", 1}, {"\xE4", 1}},
                 "Datum;Zeit;Au\xDF" "en;\xE4\r\n01.01.1970;00:00:00;20,2;-0,0\r\n"},
        MarkCase{"AsciiNamesGetNone", ',', {{"T1", 1}}, "Datum;Zeit;T1\r\n01.01.1970;00:00:00;20,2\r\n"},
        MarkCase{"OneWindows1252NameAmongUtf8GetsNone", ',', {{"\xC3\xA4", 1}, {"\xE4", 1}},
                 "Datum;Zeit;\xC3\xA4;\xE4\r\n01.01.1970;00:00:00;20,2;-0,0\r\n"},
        MarkCase{"UnwrittenNamesDoNotCount", ',', {{"\xC3\xA4", 1}, {"\xE4", 0}},
                 kBom + "Datum;Zeit;\xC3\xA4\r\n01.01.1970;00:00:00;20,2\r\n"},
        MarkCase{"OnlyUnwrittenUtf8GetsNone", ',', {{"T1", 1}, {"\xC3\xA4", 0}},
                 "Datum;Zeit;T1\r\n01.01.1970;00:00:00;20,2\r\n"},
        MarkCase{"CutSequenceGetsNone", ',', {{"a\xC3", 1}}, "Datum;Zeit;a\xC3\r\n01.01.1970;00:00:00;20,2\r\n"},
        MarkCase{"OverlongFormGetsNone", ',', {{"\xC0\xAF", 1}}, "Datum;Zeit;\xC0\xAF\r\n01.01.1970;00:00:00;20,2\r\n"},
        MarkCase{"OverlongThreeBytesGetNone", ',', {{"\xE0\x9F\xBF", 1}},
                 "Datum;Zeit;\xE0\x9F\xBF\r\n01.01.1970;00:00:00;20,2\r\n"},
        MarkCase{"SurrogateGetsNone", ',', {{"\xED\xA0\x80", 1}},
                 "Datum;Zeit;\xED\xA0\x80\r\n01.01.1970;00:00:00;20,2\r\n"},
        MarkCase{"BeyondU10FFFFGetsNone", ',', {{"\xF4\x90\x80\x80", 1}},
                 "Datum;Zeit;\xF4\x90\x80\x80\r\n01.01.1970;00:00:00;20,2\r\n"},
        MarkCase{"StrayContinuationGetsNone", ',', {{"\x80", 1}}, "Datum;Zeit;\x80\r\n01.01.1970;00:00:00;20,2\r\n"}),
    [](const testing::TestParamInfo<MarkCase>& info) { return std::string(info.param.name); });

}  // namespace
