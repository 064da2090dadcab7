// Raw data file: which lines are data lines, how fields and readings are
// read, line-end rules, empty cells, decimal commas and gap rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "harness.h"

namespace e2e {
namespace {

using namespace std::string_literals;

// Feeds raw data files to the converter and compares the rows it writes. Most cases go through one
// parameterised test with two wanted columns, T1 and T2, and differ in the raw bytes and in
// optional setting lines. Three tables of cases cover what makes a line a record, how dates, times
// and readings are parsed, and when a gap row is put in. A gap row needs a positive Minzeit and a
// pause longer than it, and its time is the new record's time minus Minzeit. Separate tests at the
// end use other columns or a raw file of several MiB.
const std::string kTitle = "Kanal;Offset;Faktor;Ausgabe\n";
// Title line and two wanted columns with offset 0 and faktor 1.
const std::string kTwo = kTitle + "T1;0;1;1\nT2;0;1;1\n";
// The test puts this before the expected rows, so it is also the whole table when no line is
// accepted.
const std::string kHeader = "Datum;Zeit;T1;T2\r\n";

struct RawCase {
    // Unique within each table of cases; the three tables may reuse a name because their prefixes
    // differ.
    const char* name;
    // Setting lines take no slot, so they do not change how many separators a record needs.
    std::string settings;  // configuration lines before the two columns
    std::string raw;
    // Empty when no line of the raw file counts as a record.
    std::string rows;  // the output table after its header row
};

void PrintTo(const RawCase& c, std::ostream* os) { *os << c.name; }

// The plain TESTs named Raw further down do not use this fixture. They can share the name because
// the parameterised tests run under a prefix, such as Lines/Raw.
class Raw : public ::testing::TestWithParam<RawCase> {};

TEST_P(Raw, Rows) {
    const RawCase& c = GetParam();
    // Title, T1 and T2 fill three slots, so a record needs at least four separators: after the
    // date, the time and both readings.
    const Conversion r = convert(kTitle + c.settings + "T1;0;1;1\nT2;0;1;1\n", c.raw);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.table, kHeader + c.rows);
}

// The row of the record at 12:00:00 with readings 1.5 and 2.5 that many cases contain. Where it is
// the whole expectation, every other line must be skipped or be part of that record's line.
const std::string kRowA = "15.01.2010;12:00:00;1.5;2.5\r\n";

// With CR as separator, the 11:00:00 line has four CRs and keeps three once the one before LF is
// dropped, which is too few; the 12:00:00 line has five and keeps four. A line ended by NUL needs
// one separator more: four before the NUL give no row, five do. A last line without a line end
// gives no row even with five. Enough separators do not make a record either, as a heading with
// four of them has no date. The literal after \x1A is split so that the digits of the date do not
// join the escape.
INSTANTIATE_TEST_SUITE_P(
    Lines, Raw,
    ::testing::Values(
        RawCase{"EmptyFile", "", "", ""},
        RawCase{"TrailingSeparatorRequired", "", "15.01.2010,12:00:00,1.5,2.5\n", ""},
        RawCase{"TrailingSeparator", "", "15.01.2010,12:00:00,1.5,2.5,\n", kRowA},
        RawCase{"FieldsAfterLastReadingIgnored", "", "15.01.2010,12:00:00,1.5,2.5,7.1,x,y\n", kRowA},
        RawCase{"LastLineWithoutLineEndNotUsed", "", "15.01.2010,12:00:00,1.5,2.5,\n15.01.2010,13:00:00,3,4,5,", kRowA},
        RawCase{"HeadingBlankAndNoteLinesSkipped", "",
                "Datum,Zeit,T1,T2\n\nNotiz: Sensor getauscht\n15.01.2010,12:00:00,1.5,2.5,\n", kRowA},
        RawCase{"HeadingWithEnoughSeparatorsHasNoDate", "", "Datum,Zeit,T1,T2,\n15.01.2010,12:00:00,1.5,2.5,\n",
                kRowA},
        RawCase{"CrLfLineEnds", "", "Datum,Zeit\r\n15.01.2010,12:00:00,1.5,2.5,\r\n15.01.2010,13:00:00,3,4,\r\n",
                kRowA + "15.01.2010;13:00:00;3.0;4.0\r\n"},
        // With CR as the separator, a CR dropped before LF can be seen: the
        // first line keeps too few separators, the second one exactly enough.
        RawCase{"CrBeforeLfDroppedOnce", "Separator=13\n",
                "15.01.2010\r11:00:00\r9\r9\r\n15.01.2010\r12:00:00\r1,5\r2,5\r\r\n", kRowA},
        RawCase{"BareCrIsNoLineEnd", "", "15.01.2010,12:00:00,1.5,2.5,\r15.01.2010,13:00:00,3,4,\n", kRowA},
        RawCase{"CtrlZEndsTheFile", "", "15.01.2010,12:00:00,1.5,2.5,\n\x1A" "15.01.2010,13:00:00,3,4,\n", kRowA},
        RawCase{"CtrlZBeforeLineEnd", "", "15.01.2010,12:00:00,1.5,2.5,\n15.01.2010,13:00:00,3,4,\x1A\n", kRowA},
        RawCase{"NulEndsTheLine", "",
                "15.01.2010,11:00:00,9,9,\0,,,\n"
                "15.01.2010,12:00:00,1.5,2.5,x,\0,,,\n"
                "15.01.2010,13:00:00,3,4,\n"s,
                kRowA + "15.01.2010;13:00:00;3.0;4.0\r\n"},
        RawCase{"LineOver2000BytesReadWhole", "",
                // Read in pieces of 1989 bytes, the first line would give no
                // row and the second one a row for 13:00:00.
                "15.01.2010,12:00:00,1.5," + std::string(2500, ' ') + "2.5,\n" +
                    "15.01.2010,12:30:00,3,4," + std::string(1989 - 24, 'x') + "15.01.2010,13:00:00,5,6,\n",
                kRowA + "15.01.2010;12:30:00;3.0;4.0\r\n"},
        RawCase{"LeadingSeparatorMeansNoDate", "", ",15.01.2010,12:00:00,1.5,2.5,\n", ""},
        RawCase{"TabSeparator", "Separator=9\n", "15.01.2010\t12:00:00\t1,5\t2.5\t\n", kRowA},
        RawCase{"DefaultSeparatorSplitsDecimalComma", "", "15.01.2010,12:00:00,1,5,\n",
                "15.01.2010;12:00:00;1.0;5.0\r\n"},
        RawCase{"DecimalCommaWithSemicolon", "Separator=59\n", "15.01.2010;12:00:00;1,5;2,5;\n", kRowA},
        RawCase{"CommasInDateBecomePoints", "Separator=59\n", "15,01,2010;12:00:00;1,5;2,5;\n", kRowA}),
    [](const auto& info) { return std::string(info.param.name); });

// The date is strict and the time is lenient. A date needs three numbers joined by points, and a
// blank before a point, a dash or a number that is too big makes the line be skipped. Time parts
// that cannot be read count as zero, so "12" gives 12:00:00 and "x" gives 00:00:00. A reading
// takes the longest number at its start: "1e+" gives 1, "0x10" gives 0 and "7abc" gives 7. With no
// number there, as in "inf", "." or "+ 1", the cell stays empty but the row is still written.
INSTANTIATE_TEST_SUITE_P(
    Fields, Raw,
    ::testing::Values(
        RawCase{"DateWithoutLeadingZeros", "", "1.7.2010,1:2:3,1,2,\n", "01.07.2010;01:02:03;1.0;2.0\r\n"},
        RawCase{"BlanksBeforeNumbers", "", " 1. 7. 2010, 1: 2: 3, 1, 2,\n", "01.07.2010;01:02:03;1.0;2.0\r\n"},
        RawCase{"TimeFieldPartlyRead", "", "15.01.2010,12,1,2,\n15.01.2010,13:30,3,4,\n",
                "15.01.2010;12:00:00;1.0;2.0\r\n15.01.2010;13:30:00;3.0;4.0\r\n"},
        RawCase{"TimeFieldNumberTooBig", "", "15.01.2010,12:99999999999:30,1,2,\n",
                "15.01.2010;12:00:00;1.0;2.0\r\n"},
        RawCase{"TimeFieldUnreadable", "", "15.01.2010,x,1,2,\n", "15.01.2010;00:00:00;1.0;2.0\r\n"},
        RawCase{"DateWithoutThreeNumbersSkipped", "",
                "15.01.2010,11:00:00,1.5,2.5,\n"
                "16,12:00:00,9,9,\n"
                "16.01,12:00:00,9,9,\n"
                "x.01.2010,12:00:00,9,9,\n"
                "16 .01.2010,12:00:00,9,9,\n"
                "16-01-2010,12:00:00,9,9,\n"
                "16.01.99999999999,12:00:00,9,9,\n",
                "15.01.2010;11:00:00;1.5;2.5\r\n"},
        RawCase{"NumberForms", "",
                "15.01.2010,12:00:00,.5,5.,\n"
                "15.01.2010,12:00:01,+3,-.5e1,\n"
                "15.01.2010,12:00:02,1E2,  2.5,\n"
                "15.01.2010,12:00:03,0x10,1e,\n"
                "15.01.2010,12:00:04,1e+,7abc,\n"
                "15.01.2010,12:00:05,-0,2.5e-1,\n"
                "15.01.2010,12:00:06,1.e2,007,\n",
                "15.01.2010;12:00:00;0.5;5.0\r\n"
                "15.01.2010;12:00:01;3.0;-5.0\r\n"
                "15.01.2010;12:00:02;100.0;2.5\r\n"
                "15.01.2010;12:00:03;0.0;1.0\r\n"
                "15.01.2010;12:00:04;1.0;7.0\r\n"
                "15.01.2010;12:00:05;-0.0;0.3\r\n"
                "15.01.2010;12:00:06;100.0;7.0\r\n"},
        RawCase{"NoNumberGivesEmptyCell", "",
                "15.01.2010,12:00:00,abc,2,\n"
                "15.01.2010,12:00:01,inf,nan,\n"
                "15.01.2010,12:00:02,.,,\n"
                "15.01.2010,12:00:03,-,\"1\",\n"
                "15.01.2010,12:00:04,.e2,+ 1,\n"
                "15.01.2010,12:00:05,3,4,\n",
                "15.01.2010;12:00:00;;2.0\r\n"
                "15.01.2010;12:00:01;;\r\n"
                "15.01.2010;12:00:02;;\r\n"
                "15.01.2010;12:00:03;;\r\n"
                "15.01.2010;12:00:04;;\r\n"
                "15.01.2010;12:00:05;3.0;4.0\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The reading 2 gives (2 - 1) * 10 = 10.0 and 3 gives 20.0. Between them come a field with text
// and a field with nothing, and both must leave the cell empty while their rows keep date and
// time.
TEST(Raw, EmptyCellIsNotRescaled) {
    // Offset 1 and faktor 10: a reused reading would show up as 10.0 or 0.0.
    const Conversion r = convert(kTitle + "W;1;10;1\n",
                                 "15.01.2010,12:00:00,2,\n15.01.2010,12:00:01,x,\n15.01.2010,12:00:02,,\n"
                                 "15.01.2010,12:00:03,3,\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.table,
              "Datum;Zeit;W\r\n15.01.2010;12:00:00;10.0\r\n15.01.2010;12:00:01;\r\n15.01.2010;12:00:02;\r\n"
              "15.01.2010;12:00:03;20.0\r\n"s);
}

// Fields are assigned by position over all stored columns, wanted or not. B is not written, but it
// still uses up "nix", so C gets 3. Skipping B would shift the second field into C and give an
// empty cell, then 5.0.
TEST(Raw, UnwantedColumnStillTakesItsField) {
    const Conversion r =
        convert(kTitle + "A;0;1;1\nB;0;1;0\nC;0;1;1\n", "15.01.2010,12:00:00,1,nix,3,\n15.01.2010,12:00:01,4,5,6,\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.table, "Datum;Zeit;A;C\r\n15.01.2010;12:00:00;1.0;3.0\r\n15.01.2010;12:00:01;4.0;6.0\r\n"s);
}

// Gap rows: one row Minzeit seconds before a record that follows a longer
// pause, repeating the previous record's cells.
INSTANTIATE_TEST_SUITE_P(
    GapRows, Raw,
    ::testing::Values(
        RawCase{"OneGapRow", "Minzeit=600\n", "15.01.2010,12:00:00,1.5,2.5,\n15.01.2010,12:30:00,3,4,\n",
                kRowA + "15.01.2010;12:20:00;1.5;2.5\r\n15.01.2010;12:30:00;3.0;4.0\r\n"},
        RawCase{"NoneAtExactlyMinzeit", "Minzeit=600\n", "15.01.2010,12:00:00,1.5,2.5,\n15.01.2010,12:10:00,3,4,\n",
                kRowA + "15.01.2010;12:10:00;3.0;4.0\r\n"},
        RawCase{"OneSecondMore", "Minzeit=600\n", "15.01.2010,12:00:00,1.5,2.5,\n15.01.2010,12:10:01,3,4,\n",
                kRowA + "15.01.2010;12:00:01;1.5;2.5\r\n15.01.2010;12:10:01;3.0;4.0\r\n"},
        RawCase{"OnlyOneForALongPause", "Minzeit=600\n", "15.01.2010,12:00:00,1.5,2.5,\n17.01.2010,12:00:00,3,4,\n",
                kRowA + "17.01.2010;11:50:00;1.5;2.5\r\n17.01.2010;12:00:00;3.0;4.0\r\n"},
        RawCase{"NoneBeforeTheFirstRow", "Minzeit=600\n", "Datum,Zeit\n15.01.2010,12:00:00,1.5,2.5,\n", kRowA},
        RawCase{"NoneWithMinzeitZero", "Minzeit=0\n", "15.01.2010,12:00:00,1.5,2.5,\n16.01.2010,12:00:00,3,4,\n",
                kRowA + "16.01.2010;12:00:00;3.0;4.0\r\n"},
        RawCase{"NegativeMinzeitCountsAsZero", "Minzeit=-5\n",
                "15.01.2010,12:00:00,1.5,2.5,\n15.01.2010,12:00:01,3,4,\n15.01.2010,12:00:01,5,6,\n",
                kRowA + "15.01.2010;12:00:01;3.0;4.0\r\n15.01.2010;12:00:01;5.0;6.0\r\n"},
        RawCase{"NegativeMinzeitReplacesEarlier", "Minzeit=600\nMinzeit=-5\n",
                "15.01.2010,12:00:00,1.5,2.5,\n15.01.2010,12:30:00,3,4,\n", kRowA + "15.01.2010;12:30:00;3.0;4.0\r\n"},
        // previous_time + Minzeit would overflow a 32-bit int here.
        RawCase{"HugeMinzeitWithoutOverflow", "Minzeit=2147483642\n",
                "01.01.1970,00:00:10,1.5,2.5,\n19.01.2038,03:14:07,3,4,\n",
                "01.01.1970;00:00:10;1.5;2.5\r\n19.01.2038;03:14:07;3.0;4.0\r\n"},
        RawCase{"HugeMinzeitGapRow", "Minzeit=2147483600\n", "01.01.1970,00:00:00,1.5,2.5,\n19.01.2038,03:14:07,3,4,\n",
                "01.01.1970;00:00:00;1.5;2.5\r\n01.01.1970;00:00:47;1.5;2.5\r\n19.01.2038;03:14:07;3.0;4.0\r\n"},
        RawCase{"NoneWhenTimeGoesBack", "Minzeit=600\n", "15.01.2010,12:30:00,1.5,2.5,\n15.01.2010,12:00:00,3,4,\n",
                "15.01.2010;12:30:00;1.5;2.5\r\n15.01.2010;12:00:00;3.0;4.0\r\n"},
        RawCase{"MinzeitThatDoesNotFitKeepsPrevious", "Minzeit=600\nMinzeit=99999999999\nMinzeit=x\n",
                "15.01.2010,12:00:00,1.5,2.5,\n15.01.2010,12:30:00,3,4,\n",
                kRowA + "15.01.2010;12:20:00;1.5;2.5\r\n15.01.2010;12:30:00;3.0;4.0\r\n"},
        RawCase{"RepeatsEmptyCell", "Minzeit=600\n", "15.01.2010,12:00:00,1.5,,\n15.01.2010,12:30:00,3,4,\n",
                "15.01.2010;12:00:00;1.5;\r\n15.01.2010;12:20:00;1.5;\r\n15.01.2010;12:30:00;3.0;4.0\r\n"},
        RawCase{"SkippedLinesChangeNothing", "Minzeit=600\n",
                "15.01.2010,12:00:00,1.5,2.5,\n"
                "16,12:25:00,9,9,\n"         // no month and year: skipped
                "15.01.2040,12:25:00,9,9,\n"  // beyond the calendar time range: skipped
                "15.01.10,12:25:00,9,9,\n"    // the year 10: skipped
                "15.01.2010,12:30:00,3,4,\n",
                kRowA + "15.01.2010;12:20:00;1.5;2.5\r\n15.01.2010;12:30:00;3.0;4.0\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Raw, ManyRecordsOfVaryingLength) {
    // Some MiB of CR LF lines of varying length, one of them longer than a
    // MiB, so that line ends fall at every position of any read buffer. With
    // CR as the separator every dropped CR can be seen: each record is
    // followed by a line that has one separator too few once its CR is gone.
    std::string raw;
    // Built alongside the raw data, one row for each k, so the expectation does not depend on the
    // program's own parsing.
    std::string rows = kHeader;
    // One record per second from 00:00:00 to 11:06:39, so all times fall on the same day. No
    // Minzeit is set, so no gap rows come in between.
    for (int k = 0; k < 40000; ++k) {
        // The clock text takes eight characters and the closing NUL, so it fits.
        char clock[16];
        std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", k / 3600, k / 60 % 60, k % 60);
        // The length runs through 0 to 60 blanks, which shifts the line ends from record to
        // record. At k = 20000 it is 1048583 blanks, more than a MiB.
        const std::string pad(k == 20000 ? (1 << 20) + 7 : static_cast<std::size_t>(k % 61), ' ');
        const std::string date = "15.01.2010\r" + std::string(clock) + "\r";
        // Has five CRs. The one before LF is dropped and four remain, just enough for a record;
        // blanks and x lie after the last reading and are ignored. For k = 3661 the row is
        // 01:01:01 with 3661.0 and 0.0.
        raw += date + std::to_string(k) + "\r" + std::to_string(k % 7) + "\r" + pad + "x\r\n";
        // Has four CRs and keeps three, so it must give no row. If its CR stayed because a read
        // buffer ended between CR and LF, an extra row with 9.0 and 9.0 would appear.
        raw += date + "9\r9" + pad + "\r\n";
        rows += "15.01.2010;" + std::string(clock) + ";" + std::to_string(k) + ".0;" + std::to_string(k % 7) + ".0\r\n";
    }
    // The separator has to be set to CR here, as the default comma does not occur in these lines.
    const Conversion r = convert(kTitle + "Separator=13\n" + "T1;0;1;1\nT2;0;1;1\n", raw);
    EXPECT_EQ(r.status, 0);
    // The checks below dereference the table, so a missing one must stop the test.
    ASSERT_TRUE(r.table.has_value());
    // Compared on its own because a difference in size hints at missing or extra rows, which the
    // message below does not tell.
    EXPECT_EQ(r.table->size(), rows.size());
    // EXPECT_TRUE is used so that a failure does not print two tables of 40000 rows, as EXPECT_EQ
    // would try to.
    EXPECT_TRUE(*r.table == rows) << "the tables differ";
}

}  // namespace
}  // namespace e2e
