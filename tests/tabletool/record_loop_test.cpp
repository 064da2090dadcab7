/*
 * Sends short configurations and raw lines through a conversion and compares the rows that come
 * out. The helper convert reads the configuration into a fresh state, lets record_loop pass the
 * raw lines to a table writer on a temporary file, and reads that file back. The parameterised
 * cases go through it four times, with large and tiny read blocks and with the decimal commas
 * changed either by the reader or by the loop, and must give the same rows each time. Stamps are
 * in local time, so the fixture sets the zone to Berlin before a test body runs.
 */
#include "record_loop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <ostream>
#include <string>

#include "case_name.h"
#include "config_reader.h"
#include "conversion_state.h"
#include "local_zone.h"
#include "mem_file.h"
#include "row_writer.h"

namespace {

// Converts raw data with the given configuration; returns the table's rows
// after the header, with every CR LF shown as '\n'.
// With reader_commas the raw file's reader changes the decimal commas (as a
// run has it do), otherwise the record loop changes them line by line.
std::string convert(const std::string& config, const std::string& raw, std::size_t block = 1 << 16,
                    bool reader_commas = false) {
    // The block size serves both readers, so a tiny block splits the lines of the configuration as
    // well as those of the raw data.
    testutil::MemFile cf(config);
    tabwerk::LineReader cin(cf.get(), block);
    tabwerk::ConversionState state;
    tabwerk::read_config(cin, state);
    testutil::MemFile rf(raw);
    // The configuration has to be read before this reader is made, because its separator decides
    // the mode. With ',' as separator the commas must stay, or the fields would run together.
    tabwerk::LineReader rin(
        rf.get(), block, tabwerk::ReadAhead::automatic,
        reader_commas && state.separator != ',' ? tabwerk::Commas::to_points : tabwerk::Commas::kept);
    std::FILE* out = std::tmpfile();
    std::string table;
    {
        // The writer holds rows in its buffer, so finish has to come before the file is read back.
        // The file itself is closed by this function, after the writer is gone.
        tabwerk::TableWriter writer(out, 4096);
        writer.header(state);
        EXPECT_TRUE(tabwerk::record_loop(rin, state, writer));
        EXPECT_TRUE(writer.finish());
    }
    table = testutil::slurp(out);
    std::fclose(out);
    std::string rows;
    // The header ends at the first CR LF; the rows begin two bytes after it.
    const std::size_t first = table.find("\r\n");
    for (std::size_t i = first + 2; i < table.size(); ++i) {
        // Only a CR directly before an LF is dropped. A lone CR stays in the result and makes the
        // comparison fail.
        if (table[i] == '\r' && i + 1 < table.size() && table[i + 1] == '\n') {
            rows += '\n';
            ++i;
        } else {
            rows += table[i];
        }
    }
    return rows;
}

class RecordLoop : public testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so no expected local time is compared in a
    // wrong zone.
    void SetUp() override {
        zone_ = std::make_unique<testsupport::ZoneScope>("Europe/Berlin");
        if (!zone_->active()) GTEST_SKIP() << zone_->why();
    }
    void TearDown() override { zone_.reset(); }
    std::unique_ptr<testsupport::ZoneScope> zone_;
};

// The first line is a heading, then come name, offset, factor and whether the column is written.
// Without a Separator line the fields are split at ','.
const std::string kTwo = "Kanal;Offset;Faktor;Ausgabe\nT1;0;1;1\nT2;0;1;1\n";

// The raw text is a std::string so that a case can hold a NUL byte in the middle of a line.
struct LoopCase {
    const char* what;
    std::string config;
    std::string raw;
    std::string rows;
};

// googletest takes only letters, digits and underscores in a test's name, so the description is
// turned into one word.
std::string name(const LoopCase& c) { return case_name::camel(c.what); }

void PrintTo(const LoopCase& c, std::ostream* os) { *os << name(c); }

// The fixture derives from testing::Test, so the parameter comes in through WithParamInterface;
// SetUp still sets the zone for these cases.
class LoopCases : public RecordLoop, public testing::WithParamInterface<LoopCase> {};

TEST_P(LoopCases, WritesRows) {
    const LoopCase& c = GetParam();
    EXPECT_EQ(convert(c.config, c.raw), c.rows) << c.what;
    // Five bytes are fewer than a date has, so dates, numbers and line ends fall across block
    // borders.
    EXPECT_EQ(convert(c.config, c.raw, 5), c.rows) << c.what << " (small blocks)";
    // The decimal commas changed by the reader, a block at a time.
    EXPECT_EQ(convert(c.config, c.raw, 1 << 16, true), c.rows) << c.what << " (commas changed by the reader)";
    EXPECT_EQ(convert(c.config, c.raw, 5, true), c.rows) << c.what << " (commas changed by the reader, small blocks)";
}

// A line needs a separator after its last reading and a line end too: with two columns, four
// commas and the LF. The record's time counts as standard time, so 12:00 in July is written as
// 13:00. Out-of-range fields carry over: 31.02.2021 24:00 is 3 March 24:00, thus 4 March 00:00.
// The explicit length 26 keeps the bytes after the NUL, where a plain literal would end.
INSTANTIATE_TEST_SUITE_P(DataLines, LoopCases, testing::Values(
    LoopCase{"too few separators", kTwo, "15.01.2010,12:00:00,1.5,2.5\n", ""},
    LoopCase{"enough separators", kTwo, "15.01.2010,12:00:00,1.5,2.5,\n", "15.01.2010;12:00:00;1.5;2.5\n"},
    LoopCase{"extra field ignored", kTwo, "15.01.2010,12:00:00,1.5,2.5,7.1\n", "15.01.2010;12:00:00;1.5;2.5\n"},
    LoopCase{"last line without line end", kTwo, "15.01.2010,12:00:00,1.5,2.5,", ""},
    LoopCase{"heading line", kTwo, "Datum,Zeit,T1,T2\n", ""},
    LoopCase{"summer record taken as standard time", kTwo, "01.07.2010,12:00:00,1,2,\n", "01.07.2010;13:00:00;1.0;2.0\n"},
    LoopCase{"normalised date", kTwo, "31.02.2021,24:00:00,1,2,\n", "04.03.2021;00:00:00;1.0;2.0\n"},
    LoopCase{"missing time fields are 0", kTwo, "15.01.2010,12,1,2,\n15.01.2010,,1,2,\n",
             "15.01.2010;12:00:00;1.0;2.0\n15.01.2010;00:00:00;1.0;2.0\n"},
    LoopCase{"reading without number gives an empty cell", kTwo, "15.01.2010,12:00:00,x,,\n",
             "15.01.2010;12:00:00;;\n"},
    LoopCase{"incomplete or bad date skipped", kTwo,
             "15.01,12:00:00,1,2,\n,15.01.2010,1,2,3,\nx.1.2010,12:00:00,1,2,\n15.01.99999999999,1:0:0,1,2,\n", ""},
    LoopCase{"dates outside the calendar time range skipped", kTwo,
             "31.12.1969,12:00:00,1,2,\n19.01.2038,12:00:00,1,2,\n01.01.21,00:00:00,1,2,\n01.01.-2147483648,0:0:0,1,2,\n",
             ""},
    LoopCase{"NUL cuts the line end that would count as separator", kTwo,
             std::string("15.01.2010,12:00:00,1,2\0,\n", 26), ""},
    LoopCase{"huge and tiny readings", kTwo, "15.01.2010,12:00:00,1e999,-1e-999,\n",
             "15.01.2010;12:00:00;inf;-0.0\n"}),
    [](const testing::TestParamInfo<LoopCase>& info) { return name(info.param); });

// The separator is given as a character code, 59 for ';'.
const std::string kSemi = "Kanal;Offset;Faktor;Ausgabe\nSeparator=59\nT1;0;1;1\nT2;0;1;1\n";

INSTANTIATE_TEST_SUITE_P(Separators, LoopCases, testing::Values(
    LoopCase{"decimal commas with ';'", kSemi, "15.01.2010;12:00:00;1,5;2,5;\n", "15.01.2010;12:00:00;1.5;2.5\n"},
    LoopCase{"',' is no separator then", kSemi, "15.01.2010,12:00:00,1,5,2,5,\n", ""},
    LoopCase{"tab", "K;O;F;A\nSeparator=9\nT1;0;1;1\n", "15.01.2010\t12:00:00\t 7\t\n",
             "15.01.2010;12:00:00;7.0\n"},
    LoopCase{"':' separates the time's fields too", "K;O;F;A\nSeparator=58\nT1;0;1;1\n",
             "15.01.2010:12:30:00:\n", "15.01.2010;12:00:00;30.0\n"},
    LoopCase{"'.' separates the date's fields: no date", "K;O;F;A\nSeparator=46\nT1;0;1;1\n",
             "15.01.2010.12:30:00.5.\n", ""},
    LoopCase{"digit separator cuts the date short", "K;O;F;A\nSeparator=48\nT1;0;1;1\n",
             "15.01.2010012:30:3004,500\n", ""},
    LoopCase{"digit separator", "K;O;F;A\nSeparator=57\nT1;0;1;1\n", "1.1.20109129-4,59\n",
             "01.01.2010;12:00:00;-4.5\n"},
    LoopCase{"blank separator keeps fields apart", "K;O;F;A\nSeparator=32\nT1;0;1;1\n",
             "15.01.2010 12:00:00  \n", "15.01.2010;12:00:00;\n"}),
    [](const testing::TestParamInfo<LoopCase>& info) { return name(info.param); });

// A line of the shape of the line before has its readings read where that
// line had them: any byte but a digit that differs makes it a line of its own.
const std::string kShaped = "15.01.2010,12:00:00,12.6,7,\n15.01.2010,12:00:01,13.7,8,\n";
// Rows of the two lines that come first in these cases; the third line is then compared with the
// shape of the second.
const std::string kShapedRows = "15.01.2010;12:00:00;12.6;7.0\n15.01.2010;12:00:01;13.7;8.0\n";

// Each third line but the first puts another kind of byte where the second line had a digit, a
// point or a separator. In "1,.6,0," the comma stands where "13.7,8," has its 3, so the readings
// are 1 and 0.6 and the last 0 is an extra field.
INSTANTIATE_TEST_SUITE_P(LinesOfOneShape, LoopCases, testing::Values(
    LoopCase{"digits of other values", kTwo, kShaped + "15.01.2010,12:00:02,90.1,0,\n",
             kShapedRows + "15.01.2010;12:00:02;90.1;0.0\n"},
    LoopCase{"a point moved", kTwo, kShaped + "15.01.2010,12:00:02,1.26,0,\n",
             kShapedRows + "15.01.2010;12:00:02;1.3;0.0\n"},
    LoopCase{"a sign for a digit", kTwo, kShaped + "15.01.2010,12:00:02,-2.6,0,\n",
             kShapedRows + "15.01.2010;12:00:02;-2.6;0.0\n"},
    LoopCase{"a separator for a digit", kTwo, kShaped + "15.01.2010,12:00:02,1,.6,0,\n",
             kShapedRows + "15.01.2010;12:00:02;1.0;0.6\n"},
    LoopCase{"a field longer, the next shorter", kTwo, kShaped + "15.01.2010,12:00:02,123.6,,\n",
             kShapedRows + "15.01.2010;12:00:02;123.6;\n"},
    LoopCase{"a separator for the line end", kTwo, kShaped + "15.01.2010,12:00:02,12.6,7\n",
             kShapedRows}),
    [](const testing::TestParamInfo<LoopCase>& info) { return name(info.param); });

// T3 is not written but still takes up a field of the raw line.
const std::string kScaled = "K;O;F;A\nT1;-19,1;0,1;1\nT2;5;-2;1\nT3;0;1;0\n";

// A cell is (reading - offset) * factor: (592.4 + 19.1) * 0.1 is 61.15, a tie at one decimal, so
// the expected 61.1 depends on the precision of the steps. T2 gives (5 - 5) * -2, which is -0.0.
// Rounding the typed digits half up would turn 0.35 into 0.4, not the 0.3 wanted here.
INSTANTIATE_TEST_SUITE_P(Scaling, LoopCases, testing::Values(
    LoopCase{"extended precision", kScaled, "15.01.2010,12:00:00,592.4,5,9,\n", "15.01.2010;12:00:00;61.1;-0.0\n"},
    LoopCase{"offset -0 turns -0 into 0, offset 0 keeps it", "K;O;F;A\nA;-0;1;1\nB;0;1;1\n",
             "15.01.2010,12:00:00,-0,-0,\n", "15.01.2010;12:00:00;0.0;-0.0\n"},
    LoopCase{"two-step rounding", "K;O;F;A\nA;0;1;1\nB;0;1;1\nC;0;1;1\nD;0;1;1\n",
             "15.01.2010,12:00:00,12.35,1.45,0.35,30.15,\n", "15.01.2010;12:00:00;12.4;1.5;0.3;30.1\n"}),
    [](const testing::TestParamInfo<LoopCase>& info) { return name(info.param); });

// Minzeit is in seconds, here ten minutes.
const std::string kGap = "K;O;F;A\nMinzeit=600\nT1;0;1;1\n";

// A gap row is written only when more than Minzeit has passed since the last row, and it is
// stamped Minzeit before the new one: 12:30 less 600 s is 12:20. The reckoning is in elapsed time.
// On 28.03.2010 the record of 02:30 standard time is 03:30 summer time, so its gap row reads
// 03:20.
INSTANTIATE_TEST_SUITE_P(GapRows, LoopCases, testing::Values(
    LoopCase{"one gap row repeating the previous values", kGap,
             "15.01.2010,12:00:00,1,\n15.01.2010,12:30:00,2,\n",
             "15.01.2010;12:00:00;1.0\n15.01.2010;12:20:00;1.0\n15.01.2010;12:30:00;2.0\n"},
    LoopCase{"exactly Minzeit apart", kGap, "15.01.2010,12:00:00,1,\n15.01.2010,12:10:00,2,\n",
             "15.01.2010;12:00:00;1.0\n15.01.2010;12:10:00;2.0\n"},
    LoopCase{"none before the first row", kGap, "15.01.2010,12:00:00,1,\n", "15.01.2010;12:00:00;1.0\n"},
    LoopCase{"skipped lines leave the previous time", kGap,
             "15.01.2010,12:00:00,1,\nxx,12:25:00,5,\n15.01.2010,12:05:00,2,\n",
             "15.01.2010;12:00:00;1.0\n15.01.2010;12:05:00;2.0\n"},
    LoopCase{"gap row repeats an empty cell", kGap, "15.01.2010,12:00:00,-,\n15.01.2010,13:00:00,2,\n",
             "15.01.2010;12:00:00;\n15.01.2010;12:50:00;\n15.01.2010;13:00:00;2.0\n"},
    LoopCase{"gap row across the change to summer time", kGap,
             "28.03.2010,01:55:00,1,\n28.03.2010,02:30:00,2,\n",
             "28.03.2010;01:55:00;1.0\n28.03.2010;03:20:00;1.0\n28.03.2010;03:30:00;2.0\n"},
    LoopCase{"no gap rows with Minzeit 0", kTwo, "15.01.2010,12:00:00,1,2,\n16.01.2010,12:00:00,1,2,\n",
             "15.01.2010;12:00:00;1.0;2.0\n16.01.2010;12:00:00;1.0;2.0\n"}),
    [](const testing::TestParamInfo<LoopCase>& info) { return name(info.param); });

// The writer's buffer here holds 4096 bytes: room for twelve cells of the
// longest kind is made once a row; fourteen cells of -1e308 (313 bytes with
// their ';') outgrow the buffer, which is then written out between cells.
TEST_F(RecordLoop, RowsOfTheLongestCellsAroundTheBufferSize) {
    const std::string cell = "-1" + std::string(308, '0') + ".0";  // digits past the 17th as 0
    // Twelve cells take 12 * 313 = 3756 bytes and fit into 4096 along with the stamp; fourteen
    // take 4382 and do not.
    for (const int n : {12, 14}) {
        std::string config = "K;O;F;A\n";
        std::string raw = "15.01.2010,12:00:00,";
        std::string row = "15.01.2010;12:00:00";
        for (int i = 0; i < n; ++i) {
            config += "T" + std::to_string(i) + ";0;1;1\n";
            raw += "-1e308,";
            row += ";" + cell;
        }
        raw += "\n";
        row += "\n";
        // The line is given twice so that a second row also starts with whatever the first left in
        // the buffer.
        EXPECT_EQ(convert(config, raw + raw), row + row) << n << " columns";
    }
}

}  // namespace
