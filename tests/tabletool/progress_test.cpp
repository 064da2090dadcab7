// The screen's progress line and what a finished table reports.
#include "progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "conversion.h"

namespace {

using tabwerk::ReadProgress;

// A known size of 0 is not the same as an unknown size, so known is a field of its own; both still
// give the text without a share.
struct TextCase {
    const char* name;
    std::uint64_t bytes;
    std::uint64_t size;
    bool known;
    const char* text;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class ReadProgressText : public ::testing::TestWithParam<TextCase> {};

// The share is padded to four places, so the text keeps its width from 0 to 100 %. A megabyte is
// 1000000 bytes and is rounded to tenths: 49999 bytes give 0,0 and 50000 give 0,1. A file that
// grew while it was read (40,0 of 33,1) stays at 100 %.
TEST_P(ReadProgressText, SharesAndMegabytes) {
    const TextCase& c = GetParam();
    EXPECT_EQ(tabwerk::read_progress_text(c.bytes, c.size, c.known), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Progress, ReadProgressText,
    ::testing::Values(TextCase{"Start", 0, 33100000, true, "   0 % (0,0 von 33,1 MB gelesen)"},
                      TextCase{"Part", 12300000, 33100000, true, "  37 % (12,3 von 33,1 MB gelesen)"},
                      TextCase{"Whole", 33100000, 33100000, true, " 100 % (33,1 von 33,1 MB gelesen)"},
                      TextCase{"GrownWhileRead", 40000000, 33100000, true, " 100 % (40,0 von 33,1 MB gelesen)"},
                      TextCase{"TenthRoundsDown", 49999, 0, false, "0,0 MB gelesen"},
                      TextCase{"TenthRoundsUp", 50000, 0, false, "0,1 MB gelesen"},
                      TextCase{"SizeUnknown", 1234567890123, 0, false, "1234567,9 MB gelesen"},
                      TextCase{"EmptyFileGrown", 2000000, 0, true, "2,0 MB gelesen"}),
    [](const auto& info) { return std::string(info.param.name); });

// Times are passed in, so the test never waits. The call at 999 ms is too early; 1000 ms shows 20
// %; 1099 ms is only 99 ms later and shows nothing; 1100 ms shows 40 %.
TEST(ReadProgress, FromTheFirstSecondAtMostTenTimesASecond) {
    using std::chrono::milliseconds;
    const ReadProgress::Clock::time_point t0{};
    testing::internal::CaptureStdout();
    {
        ReadProgress p(1000000, true, t0);
        p.at(100000, t0 + milliseconds(999));
        p.at(200000, t0 + milliseconds(1000));
        p.at(300000, t0 + milliseconds(1099));
        p.at(400000, t0 + milliseconds(1100));
        p.erase();
        p.erase();  // nothing left to erase
    }
    const std::string out = testing::internal::GetCapturedStdout();
    // The 31 blanks are the length of the last text shown. They appear once although erase is
    // called twice.
    EXPECT_EQ(out, "\r  20 % (0,2 von 1,0 MB gelesen)\r  40 % (0,4 von 1,0 MB gelesen)\r" + std::string(31, ' ') +
                       "\r");
}

// The first text has 17 characters and the second 9, so 8 blanks cover the rest. The text is then
// written again to leave the cursor right behind it.
TEST(ScreenLine, ShorterTextBlanksTheRest) {
    testing::internal::CaptureStdout();
    {
        // The inner block ends the line's life before the captured output is fetched; otherwise
        // the final blanking would be missing from it.
        tabwerk::ScreenLine line;
        line.show("10 von 12 Dateien");
        line.show("9 Dateien");
    }  // erased as it goes
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\r10 von 12 Dateien\r9 Dateien" + std::string(8, ' ') + "\r9 Dateien\r" + std::string(9, ' ') + "\r");
}

// The counts are, in order, data rows, gap rows and skipped lines: {2, 2, 2} reports 4 rows
// written, 2 of them gap rows.
struct ReportCase {
    const char* name;
    tabwerk::RowCounts counts;
    bool closing_line;
    const char* text;
};

void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

class ReportRows : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportRows, ClosingLineAndWarnings) {
    const ReportCase& c = GetParam();
    std::string kept;
    tabwerk::Messages messages(kept);
    tabwerk::report_rows(c.counts, c.closing_line, messages);
    EXPECT_EQ(kept, c.text);
}

// The header counts as a line: 1048000 + 575 + 1 is exactly 1048576 and gives no warning, one more
// gap row does. The literals are split after \xFC and \xF6 because the next letter, b or c, would
// be read as a further hex digit.
INSTANTIATE_TEST_SUITE_P(
    Report, ReportRows,
    ::testing::Values(
        ReportCase{"EachWordItsOwnNumber", {0, 1, 1}, true,
                   "1 Zeile geschrieben, davon 1 L\xFC" "ckenzeile; 1 Zeile \xFC" "bersprungen.\n"
                   "Keine Datenzeile erkannt: Passen Separator und Spalten der Configdatei zur Rohdatei?\n"},
        ReportCase{"Plural", {2, 2, 2}, true,
                   "4 Zeilen geschrieben, davon 2 L\xFC" "ckenzeilen; 2 Zeilen \xFC" "bersprungen.\n"},
        ReportCase{"NoClosingLine", {5, 0, 3}, false, ""},
        // With its header the table has just as many lines as fit.
        ReportCase{"AsManyLinesAsFit", {1048000, 575, 0}, false, ""},
        ReportCase{"OneLineTooMany", {1048000, 576, 0}, false,
                   "Die Tabelle hat 1048577 Zeilen; Tabellenkalkulationen lesen h\xF6" "chstens 1.048.576.\n"},
        ReportCase{"BeyondFourBillion", {5000000000ULL, 0, 0}, false,
                   "Die Tabelle hat 5000000001 Zeilen; Tabellenkalkulationen lesen h\xF6" "chstens 1.048.576.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
