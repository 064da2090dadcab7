// Which existing files count as a table: the table's exact form, judged in
// the first line and the rows of the window after it; and, against the real
// row writer, that every table it writes counts as one.
#include "table_recognition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "config_reader.h"
#include "conversion_state.h"
#include "local_zone.h"
#include "mem_file.h"
#include "record_loop.h"
#include "row_writer.h"
#include "string_sink.h"

namespace {

using tabwerk::HeadVerdict;
using tabwerk::judge_head;
using tabwerk::kHeaderLimit;
using tabwerk::kRowWindow;
using tabwerk::Recognized;
namespace platform = tabwerk::platform;

// Judges the bytes as a complete file: the last argument tells judge_head that nothing follows
// them, so its verdict has to be final.
bool is_table(const std::string& bytes) {
    const HeadVerdict v = judge_head(bytes.data(), bytes.size(), true);
    // Without this check an answer of more would come back as false and pass unnoticed in the
    // cases that expect no table.
    EXPECT_NE(v.kind, HeadVerdict::more) << "a whole file is always decided";
    return v.kind == HeadVerdict::table;
}

// The header of a table with one reading column, 15 bytes with its line end. A row that fits it
// has three cells: date, time and one reading.
const std::string kHead = "Datum;Zeit;T1\r\n";
// A table with a row of one reading of the given text.
std::string one_cell(const std::string& value) { return kHead + "15.01.2010;12:00:00;" + value + "\r\n"; }

// One file and the verdict expected for it. The name becomes part of the test's name, so it has to
// keep to letters and digits and be unique within its INSTANTIATE block.
struct FormCase {
    const char* name;
    std::string bytes;
    bool table;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name with a failure.
// Without it the message would show the raw bytes of the struct.
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

// One fixture for the three groups of cases below, Header, Values and Rows, which all run through
// the single TEST_P.
class TableForm : public testing::TestWithParam<FormCase> {};

TEST_P(TableForm, IsJudged) { EXPECT_EQ(is_table(GetParam().bytes), GetParam().table); }

// Cases decided by the first line. It must start with exactly "Datum;Zeit", after one byte order
// mark at most, and then end or go on with a semicolon. An empty file counts, and so does a header
// the file ends in, but a lone LF or CR is no line end. Literals are split after \xBF because the
// D that follows is a hex digit and would be drawn into the escape. Strings holding a NUL are
// given their length, as 1 + 10 + 2 = 13 for NulFirst, or they would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Header, TableForm,
    testing::Values(
        FormCase{"Empty", "", true},
        FormCase{"HeaderOnlyWithCrLf", "Datum;Zeit;A;B\r\n", true},
        FormCase{"HeaderOnlyWithoutLineEnd", "Datum;Zeit;A;B", true},
        FormCase{"NoColumns", "Datum;Zeit", true},
        FormCase{"NoColumnsWithRows", "Datum;Zeit\r\n01.01.2000;00:00:00\r\n", true},
        FormCase{"OneEmptyName", "Datum;Zeit;", true},
        FormCase{"EmptyNames", "Datum;Zeit;;\r\n01.01.2000;00:00:00;1.0;2.0\r\n", true},
        FormCase{"NamesOfAnyBytes", "Datum;Zeit;\"T 1\";\xE4\xF6\xFC;a=b,c\t\r\n01.01.2000;00:00:00;1.0;2.0;3.0\r\n",
                 true},
        FormCase{"ByteOrderMark", "\xEF\xBB\xBF" "Datum;Zeit;T1\r\n15.01.2010;12:00:00;1.0\r\n", true},
        FormCase{"ByteOrderMarkAndHeaderAlone", "\xEF\xBB\xBF" "Datum;Zeit", true},
        FormCase{"ByteOrderMarkAlone", "\xEF\xBB\xBF", false},
        FormCase{"ByteOrderMarkCut", "\xEF\xBB" "Datum;Zeit\r\n", false},
        FormCase{"TwoByteOrderMarks", "\xEF\xBB\xBF\xEF\xBB\xBF" "Datum;Zeit\r\n", false},
        FormCase{"HeaderEndsInLf", "Datum;Zeit\n", false},
        FormCase{"HeaderEndsInCrAlone", "Datum;Zeit\r", false},
        FormCase{"CrInsideTheHeader", "Datum;Zeit;A\rB\r\n", false},
        FormCase{"CommaAfterZeit", "Datum;Zeit,", false},
        FormCase{"BlankAfterZeit", "Datum;Zeit ", false},
        FormCase{"LongerWord", "Datum;Zeitpunkt;T1\r\n", false},
        FormCase{"CommaBetween", "Datum,Zeit\r\n", false},
        FormCase{"OtherCase", "datum;zeit;T1\r\n", false},
        FormCase{"CapitalLetters", "DATUM;ZEIT\r\n", false},
        FormCase{"CutHeader", "Datum;Zei", false},
        FormCase{"LeadingBlank", " Datum;Zeit\r\n", false},
        FormCase{"NulFirst", std::string("\0Datum;Zeit\r\n", 13), false},
        FormCase{"Utf16", std::string("\xFF\xFE" "D\0a\0", 6), false},
        FormCase{"Letter", "Sehr geehrte Damen und Herren,\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Each case puts one text into the only reading of an otherwise good row. What counts is an
// optional minus, at least one digit, a point or comma and exactly one decimal, or else an empty
// cell, inf or nan, each of the latter with or without a minus. So 20.2 counts, while 20.20 and
// 660 do not.
INSTANTIATE_TEST_SUITE_P(
    Values, TableForm,
    testing::Values(FormCase{"Positive", one_cell("20.2"), true},
                    FormCase{"Negative", one_cell("-3.5"), true},
                    FormCase{"NegativeZero", one_cell("-0.0"), true},
                    FormCase{"Huge", one_cell("100000000000000000000.0"), true},
                    FormCase{"Infinite", one_cell("inf"), true},
                    FormCase{"NegativeInfinite", one_cell("-inf"), true},
                    FormCase{"NotANumber", one_cell("nan"), true},
                    FormCase{"NegativeNotANumber", one_cell("-nan"), true},
                    FormCase{"EmptyCell", one_cell(""), true},
                    FormCase{"DecimalComma", one_cell("20,2"), true},
                    FormCase{"NegativeDecimalComma", one_cell("-0,5"), true},
                    FormCase{"TwoDecimals", one_cell("20.20"), false},
                    FormCase{"ThreeDecimals", one_cell("2,500"), false},
                    FormCase{"NoDecimals", one_cell("660"), false},
                    FormCase{"MarkWithoutDigit", one_cell("1."), false},
                    FormCase{"NoWholePart", one_cell(".5"), false},
                    FormCase{"PlusSign", one_cell("+1.0"), false},
                    FormCase{"TwoSigns", one_cell("--1.0"), false},
                    FormCase{"SignAlone", one_cell("-"), false},
                    FormCase{"Exponent", one_cell("1.0e3"), false},
                    FormCase{"TwoMarks", one_cell("1.0.0"), false},
                    FormCase{"Blank", one_cell(" 1.0"), false},
                    FormCase{"OtherInfinity", one_cell("Inf"), false},
                    FormCase{"InfinityWithDecimal", one_cell("inf.0"), false},
                    FormCase{"Text", one_cell("x"), false}),
    [](const auto& info) { return std::string(info.param.name); });

// Cases decided by the rows. A row needs as many cells as the header, so with kHead a semicolon
// after the reading makes a fourth cell and refuses the file. Only lines ended by CR LF are
// accepted, and a last line that the file's end cuts off is not judged at all, whatever it holds.
// That keeps a table recognizable when its writing was stopped halfway.
INSTANTIATE_TEST_SUITE_P(
    Rows, TableForm,
    testing::Values(
        // examples/rohdaten.txt: the table's header, and readings as the
        // logger has them.
        FormCase{"LoggerExample",
                 "Datum;Zeit;T_innen;T_aussen;Feuchte;Druck;Spannung;Strom;Service\r\n"
                 "28.03.2026;00:00:00;20,20;0,11;660;1013,20;12650;2,500;0;\r\n"
                 "28.03.2026;00:10:00;20,25;-0,06;664;1013,22;12653;2,679;1;\r\n",
                 false},
        FormCase{"LoggerExampleWithLf",
                 "Datum;Zeit;T_innen;T_aussen;Feuchte;Druck;Spannung;Strom;Service\n"
                 "28.03.2026;00:00:00;20,20;0,11;660;1013,20;12650;2,500;0;\n",
                 false},
        FormCase{"LoggerReadingsInTheTablesCellCount",
                 "Datum;Zeit;A;B;C\r\n28.03.2026;00:00:00;20,20;0,11;660\r\n", false},
        FormCase{"TrailingSeparator", kHead + "15.01.2010;12:00:00;1.0;\r\n", false},
        FormCase{"LfLineEnds", "Datum;Zeit;T1\n15.01.2010;12:00:00;1.0\n", false},
        FormCase{"LfRowAfterCrLfHeader", kHead + "15.01.2010;12:00:00;1.0\n", false},
        FormCase{"TooFewCells", "Datum;Zeit;A;B\r\n15.01.2010;12:00:00;1.0\r\n", false},
        FormCase{"TooManyCells", kHead + "15.01.2010;12:00:00;1.0;2.0\r\n", false},
        FormCase{"EmptyLine", kHead + "\r\n", false},
        FormCase{"ShortDate", kHead + "1.1.2010;12:00:00;1.0\r\n", false},
        FormCase{"TwoDigitYear", kHead + "15.01.10;12:00:00;1.0\r\n", false},
        FormCase{"NoSeconds", kHead + "15.01.2010;12:00;1.0\r\n", false},
        FormCase{"CommaSeparated", kHead + "15.01.2010,12:00:00,1.0\r\n", false},
        FormCase{"LetterInTheStamp", kHead + "15.0x.2010;12:00:00;1.0\r\n", false},
        FormCase{"BadRowAfterGoodOnes", kHead + "15.01.2010;12:00:00;1.0\r\n15.01.2010;12:10:00;2\r\n", false},
        FormCase{"LeapSecond", kHead + "31.12.2016;23:59:60;1.0\r\n", true},
        FormCase{"LastLineCutByTheFileEnd", kHead + "15.01.2010;12:00:00;1.0\r\n15.01.2010;12:0", true},
        FormCase{"LastLineCutBeforeItsLf", kHead + "15.01.2010;12:00:00;1.0\r", true},
        FormCase{"GarbageWithoutLineEnd", kHead + "15.01.2010;12:00:00;1.0\r\nSehr geehrte", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Good rows of exactly `upto` bytes (at least one row's), the last one's
// reading as long as it must be.
std::string rows_to(std::size_t upto) {
    // This row is 25 bytes long: 20 for the stamp with its separators, 3 for the reading and 2 for
    // the line end.
    const std::string row = "15.01.2010;12:00:00;1.0\r\n";
    std::string rows;
    while (upto - rows.size() >= 2 * row.size()) rows += row;
    // The loop leaves 25 to 49 bytes for this last row. Its fixed parts take 24, the stamp 20 and
    // ".0" with the line end 4, so 1 to 25 digits fill the rest: for upto = 60 one plain row is
    // followed by one of 35 bytes with 11 sevens. An upto of 24 would leave no digit and make a
    // bad row, and a smaller one would wrap the unsigned subtraction.
    rows += "15.01.2010;12:00:00;" + std::string(upto - rows.size() - 24, '7') + ".0\r\n";
    return rows;
}

// Fits kHead in its cell count and stamp and is bad only for the two decimals of its reading. It
// is 27 bytes long.
const std::string kBadRow = "28.03.2026;00:00:00;20,20\r\n";

// The window is counted from the end of the header's line. In the first case the rows before the
// bad one fill the window but for 27 bytes, so its LF is the window's last byte and it is judged.
// In the second they are one byte longer, its LF falls outside, and it is passed over like a line
// that the file's end cuts.
TEST(TableWindow, OnlyCompleteLinesWithinTheWindowAreJudged) {
    const struct {
        const char* what;
        std::string bytes;
        bool table;
    } cases[] = {
        {"a bad line ending on the window's last byte", kHead + rows_to(kRowWindow - kBadRow.size()) + kBadRow, false},
        {"a bad line cut by the window's end", kHead + rows_to(kRowWindow - kBadRow.size() + 1) + kBadRow, true},
        {"a bad line beyond the window", kHead + rows_to(kRowWindow) + kBadRow, true},
        {"a bad line far beyond the window", kHead + rows_to(3 * kRowWindow) + kBadRow, true},
        {"the window measured from a long header's end",
         "Datum;Zeit;" + std::string(200000, 'n') + "\r\n" + rows_to(kRowWindow - kBadRow.size()) + kBadRow, false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_table(c.bytes), c.table) << c.what;
}

// Part of a longer file: judge_head asks for the rest of the first line and
// of the window, and no more; a bad row refuses at once.
TEST(TableWindow, APartAsksForWhatItNeeds) {
    const std::string row = "15.01.2010;12:00:00;1.0\r\n";
    const struct {
        const char* what;
        std::string head;
        // The verdict expected when the bytes are only the start of the file. A header ending in
        // CR alone is no table as a whole file, but here the LF may still come, so more is asked
        // for.
        HeadVerdict::Kind kind;
        std::size_t wanted;  // with more; 0: more than the head
    } cases[] = {
        {"the window is not complete", kHead + row, HeadVerdict::more, kHead.size() + kRowWindow},
        {"the window is complete", kHead + rows_to(kRowWindow), HeadVerdict::table, 0},
        {"a bad row in hand", kHead + kBadRow + row, HeadVerdict::no_table, 0},
        {"a first line that goes on", "Datum;Zeit;" + std::string(100000, 'n'), HeadVerdict::more, 0},
        {"a first line between CR and LF", "Datum;Zeit;A\r", HeadVerdict::more, 0},
        {"no header from the first bytes", "28.03.2026;00:00:00;" + std::string(100000, '1'), HeadVerdict::no_table, 0},
    };
    for (const auto& c : cases) {
        // False says that the file goes on after these bytes. That is what permits the answer
        // more, and an unfinished line is then not taken for the file's last one.
        const HeadVerdict v = judge_head(c.head.data(), c.head.size(), false);
        EXPECT_EQ(v.kind, c.kind) << c.what;
        // The size in wanted is checked only with the verdict more.
        if (c.kind != HeadVerdict::more) continue;
        // A wanted size no larger than what is already in hand would have a caller read the same
        // bytes again without getting any further.
        EXPECT_GT(v.wanted, c.head.size()) << c.what;
        if (c.wanted != 0) {
            EXPECT_EQ(v.wanted, c.wanted) << c.what;
        }
        // However long the file is, the request stays within the longest first line plus one
        // window.
        EXPECT_LE(v.wanted, kHeaderLimit + kRowWindow) << c.what;
    }
}

// The limit includes the line end. "Datum;Zeit;" has 11 bytes, so with kHeaderLimit - 13 more the
// header is two bytes short of the limit, and CR LF brings the line to exactly the limit.
TEST(TableWindow, FirstLineEndsWithinTheLimit) {
    std::string header = "Datum;Zeit;" + std::string(kHeaderLimit - 13, 'n');
    ASSERT_EQ(header.size(), kHeaderLimit - 2);
    EXPECT_TRUE(is_table(header + "\r\n" + "15.01.2010;12:00:00;1.0\r\n"));
    // Without a line end the two spare bytes may belong to the header itself.
    EXPECT_TRUE(is_table(header + "nn")) << "the whole file, as long as the limit";
    // One name byte more puts the LF one byte past the limit, and the same good row no longer
    // helps.
    EXPECT_FALSE(is_table(header + "n\r\n" + "15.01.2010;12:00:00;1.0\r\n"));
    EXPECT_FALSE(is_table(header + "nnn"));
    // The header now fills the limit without a line end. Given as the start of a longer file it
    // has to be refused rather than answered with more, because no further byte could bring the
    // line end within the limit.
    header += "nn";
    const HeadVerdict v = judge_head(header.data(), header.size(), false);
    EXPECT_EQ(v.kind, HeadVerdict::no_table) << "a first line without end in the limit's bytes";
}

// Rows of the shape of the row before are passed by their shape: every byte
// that is no digit must still count. Each row below follows two rows of its
// own shape and comes before a good one; any one byte of it made another
// that has no place there (a letter, the bytes beside the digits, a digit's
// byte with the high bit set) makes the file no table (with every row
// parsed as well), any digit made another keeps it one.
TEST(RowShapes, EveryByteOfARowOfTheShapeBeforeCounts) {
    const struct {
        const char* what;
        std::string header;
        std::string row;
    } cases[] = {
        {"a short row", "Datum;Zeit;A;B;C\r\n", "15.01.2010;12:00:00;1.0;-22.5;\r\n"},
        {"a row of several words", "Datum;Zeit;A;B;C;D;E;F;G;H;I;J\r\n",
         "15.01.2010;12:00:00;41.1;33,0;-61.9;;10.5;inf;-1.1;19.1;1.2;nan\r\n"},
        {"a row longer than any shape kept", "Datum;Zeit;A;B\r\n",
         "15.01.2010;12:00:00;" + std::string(600, '4') + ".5;-0.1\r\n"},
    };
    for (const auto& c : cases) {
        // Two equal rows come first so that the changed row meets a shape that has already been
        // seen.
        const std::string before = c.header + c.row + c.row;
        for (std::size_t i = 0; i < c.row.size(); ++i) {
            // A fresh copy for each position, so that exactly one byte differs from the good row.
            // The exchanges below all write to that same byte and need no undoing.
            std::string row = c.row;
            // '/' and ':' are the neighbours of '0' and '9' in ASCII, which catches a digit range
            // that is off by one. 0xB5 is '5', 0x35, with the high bit set, which catches a test
            // that masks or loses that bit.
            for (const char bad : {'x', '/', ':', '\xB5'}) {
                // The time holds colons of its own. Putting ':' there would change nothing and the
                // file would rightly stay a table.
                if (c.row[i] == bad) continue;
                row[i] = bad;
                // The good row at the end matters when the LF is the byte exchanged: without it
                // the changed row would be a last line without an end, which is not judged, and
                // the file would count as a table.
                const std::string bytes = before + row + c.row;
                EXPECT_FALSE(is_table(bytes)) << c.what << ", byte " << i << " made " << bad;
                // judge_head_plain has to refuse the same bytes, so that a difference between the
                // two ways of judging shows up here.
                EXPECT_EQ(tabwerk::judge_head_plain(bytes.data(), bytes.size(), true).kind, HeadVerdict::no_table)
                    << c.what << ", byte " << i << " made " << bad;
            }
            if (c.row[i] >= '0' && c.row[i] <= '9') {
                // Always a different digit: 9 becomes 0 and any other becomes 9. The stamp is
                // included, so a date such as 95.01.2010 still counts: digits are judged by their
                // place, not by the range of the day or hour.
                row[i] = c.row[i] == '9' ? '0' : '9';
                EXPECT_TRUE(is_table(before + row + c.row)) << c.what << ", digit " << i;
            }
        }
    }
}

// A file served from memory; the reads of its head are recorded.
class MemoryFiles final : public platform::TableFiles {
public:
    std::string bytes;
    // What read_head returns. Setting it to unreadable or busy plays a failing file, although the
    // bytes are still copied.
    platform::Head answer = platform::Head::read;
    // The buffer size of each call in order, from which the tests take both the number of reads
    // and their largest size.
    std::vector<std::size_t> reads;

    // Keeps no position: every call starts again at the first byte. got is less than size only
    // when all of the bytes fitted into the buffer.
    platform::Head read_head(const char*, char* buffer, std::size_t size, std::size_t& got) override {
        reads.push_back(size);
        got = std::min(size, bytes.size());
        std::memcpy(buffer, bytes.data(), got);
        return answer;
    }
    // The calls from here on touch no file and give fixed answers. This is enough for
    // recognize_table, which gets its bytes through read_head, but not for replacing a table: no
    // folder opens and no file is made.
    platform::NameStatus inspect(const char*, bool) override { return {}; }
    bool read_link(const char*, std::string&) override { return false; }
    bool may_write(const char*) override { return false; }
    bool open_folder(const char*, platform::Folder&) override { return false; }
    void close_folder(platform::Folder&) override {}
    bool mount_root(const platform::Folder&, const char*) override { return false; }
    std::size_t name_max(const platform::Folder&) override { return 255; }
    std::uint64_t random() override { return 0; }
    void sweep(const platform::Folder&, const char*, std::size_t) override {}
    platform::Made create_unnamed(const platform::Folder&, bool, platform::Handle&) override {
        return platform::Made::failed;
    }
    platform::Made create(const platform::Folder&, const char*, bool, platform::Handle&) override {
        return platform::Made::failed;
    }
    platform::Made give_name(platform::Handle, const platform::Folder&, const char*) override {
        return platform::Made::failed;
    }
    bool still_named(platform::Handle, const platform::Folder&, const char*) override { return false; }
    bool keep_owner(platform::Handle, const platform::NameStatus&, const char*) override { return false; }
    bool write(platform::Handle, const char*, std::size_t) override { return false; }
    void write_back(platform::Handle, std::uint64_t, std::size_t) override {}
    bool set_times(platform::Handle, const platform::FileTime&) override { return false; }
    bool sync(platform::Handle) override { return false; }
    bool close(platform::Handle) override { return false; }
    bool replace(const platform::Folder&, const char*, const char*, const char*) override { return false; }
    bool renames_open_files() override { return true; }
    bool remove(const platform::Folder&, const char*) override { return false; }
    void sync_folder(const platform::Folder&) override {}
    std::FILE* open_direct(const char*) override { return nullptr; }
};

// Besides the verdict this bounds the work. A file with a first line of ordinary length has to be
// decided by a single read, however many rows follow, and a longer first line may take a few more.
TEST(RecognizeTable, ReadsTheFirstLineAndTheWindow) {
    const std::string row = "15.01.2010;12:00:00;1.0\r\n";
    const std::string long_header = "Datum;Zeit;" + std::string(300000, 'n') + "\r\n";
    const struct {
        const char* what;
        std::string bytes;
        Recognized result;
        std::size_t reads;  // at most
    } cases[] = {
        {"a short table", kHead + row, Recognized::table, 1},
        {"a table longer than the window", kHead + rows_to(4 * kRowWindow), Recognized::table, 1},
        {"a raw file", one_cell("20,20") + rows_to(4 * kRowWindow), Recognized::no_table, 1},
        {"a long header", long_header + rows_to(kRowWindow) + kBadRow, Recognized::table, 5},
        {"a long header and a bad row", long_header + kBadRow, Recognized::no_table, 5},
        {"a first line past the limit", "Datum;Zeit;" + std::string(kHeaderLimit, 'n') + "\r\n",
         Recognized::no_table, 10},
    };
    for (const auto& c : cases) {
        MemoryFiles files;
        files.bytes = c.bytes;
        EXPECT_EQ(tabwerk::recognize_table(files, "tab.csv"), c.result) << c.what;
        EXPECT_LE(files.reads.size(), c.reads) << c.what;
        // No single read may ask for more than the longest first line and one window, so the
        // buffer does not grow with the file.
        for (const std::size_t size : files.reads) EXPECT_LE(size, kHeaderLimit + kRowWindow) << c.what;
    }
}

// The bytes would pass as a table, a header alone being enough, so the results expected here can
// only come from the answer of read_head. Each failure keeps a result of its own and is not folded
// into no_table.
TEST(RecognizeTable, AFileThatCannotBeReadIsNoTable) {
    for (const auto& [answer, result] : {std::pair{platform::Head::unreadable, Recognized::unreadable},
                                         std::pair{platform::Head::busy, Recognized::busy}}) {
        MemoryFiles files;
        files.bytes = kHead;
        files.answer = answer;
        EXPECT_EQ(tabwerk::recognize_table(files, "tab.csv"), result);
    }
}

// --- Whatever the row writer writes is a table -----------------------------

using testsupport::StringSink;

// A name as the configuration gives it: up to 199 bytes, no ';' (it ends
// the name), no line end, NUL or Ctrl-Z (they end the line, the text or the
// file).
std::string random_name(std::mt19937_64& rng) {
    std::string name;
    // One name in four may be up to 199 bytes long, the others up to 8. Both ranges start at 0, so
    // empty names turn up as well.
    const std::size_t len = std::uniform_int_distribution<std::size_t>(0, 3)(rng) == 0
                                ? std::uniform_int_distribution<std::size_t>(0, 199)(rng)
                                : std::uniform_int_distribution<std::size_t>(0, 8)(rng);
    // A byte that is not allowed is drawn again rather than dropped, so the name reaches exactly
    // the length chosen.
    while (name.size() < len) {
        const char c = static_cast<char>(std::uniform_int_distribution<int>(1, 255)(rng));
        if (c != ';' && c != '\r' && c != '\n' && c != 26) name += c;
    }
    return name;
}

double random_reading(std::mt19937_64& rng) {
    // Values at the edges of a form with one decimal: -0.04 rounds to a zero that keeps its sign,
    // 999.95 lies where rounding can add a digit before the mark, and the largest double has 309
    // digits there.
    static const double kSpecial[] = {0.0,
                                      -0.0,
                                      0.05,
                                      -0.04,
                                      0.25,
                                      999.95,
                                      1e9,
                                      -1e9,
                                      1e20,
                                      std::numeric_limits<double>::max(),
                                      -std::numeric_limits<double>::max(),
                                      std::numeric_limits<double>::denorm_min(),
                                      -std::numeric_limits<double>::denorm_min(),
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::quiet_NaN(),
                                      -std::numeric_limits<double>::quiet_NaN()};
    // A quarter of the readings each from the special values, from any bit pattern, from an
    // ordinary range and from magnitudes spread between about 2^-40 and 2^80.
    switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
        case 0: return kSpecial[std::uniform_int_distribution<std::size_t>(0, std::size(kSpecial) - 1)(rng)];
        case 1: return std::bit_cast<double>(rng());  // any bits: NaNs with payloads, subnormals
        case 2: return std::uniform_real_distribution<double>(-1e4, 1e4)(rng);
        default: return std::ldexp(std::uniform_real_distribution<double>(-1, 1)(rng),
                                   std::uniform_int_distribution<int>(-40, 80)(rng));
    }
}

TEST(WriterAndRecognizer, EveryWrittenTableIsATable) {
    testsupport::ZoneScope zone("Europe/Berlin");
    if (!zone.active()) GTEST_SKIP() << zone.why();
    // The forms a cell takes, each of which must turn up.
    const char* const kForms[] = {";inf", ";-inf", ";nan", ";-nan", ";;", ";-0.0", ";0.0", ";-", ";-0,0", ";0,0",
                                  "\xEF\xBB\xBF"};
    // Collected over all rounds. A single table need not hold every form.
    bool seen[std::size(kForms)] = {};
    // The fixed seed makes a failing round come up again on the next run. The distributions are
    // left to the standard library, so another library may draw other tables.
    std::mt19937_64 rng(20270102);
    for (int round = 0; round < 150; ++round) {
        const std::size_t columns = std::uniform_int_distribution<std::size_t>(0, 12)(rng);
        tabwerk::ConversionState state;
        // The reading columns are numbered from 1 and entry 0 is no reading, which is why spalten
        // and the vectors are one larger than columns.
        state.spalten = static_cast<int>(columns) + 1;
        state.feld.assign(columns + 1, tabwerk::Spalte{});
        for (std::size_t i = 1; i <= columns; ++i) {
            const std::string name = random_name(rng);
            // Copies the bytes without a terminating NUL. The end of the name rests on what
            // Spalte{} left behind them.
            std::memcpy(state.feld[i].name, name.data(), name.size());
            state.feld[i].ausgabe = std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? 0 : 1;
        }
        state.werte.assign(columns + 1, 0.0);
        state.leer.assign(columns + 1, 0);
        // Every third table with decimal commas, some with UTF-8 names.
        const bool comma = round % 3 == 2;
        // True for rounds 2, 8, 14 and so on, when there is a column at all. These give the byte
        // order mark in kForms its chance to turn up.
        if (comma && columns > 0 && round % 2 == 0) {
            // The literal is split because the e after \x9F is a hex digit and would be read as
            // part of the escape.
            std::strcpy(state.feld[1].name, "Au\xC3\x9F" "en");
            // The draw above may have set ausgabe to 0 for this column.
            state.feld[1].ausgabe = 1;
        }
        // 44 is the character code of the comma.
        state.Dezimalzeichen = comma ? 44 : 0;
        StringSink sink;
        {
            tabwerk::TableWriter writer(sink, 4096);
            writer.header(state);
            const std::size_t rows = std::uniform_int_distribution<std::size_t>(0, 2000)(rng);
            // Starts at least a day before the largest signed 32-bit time, so the rows have room
            // to advance.
            std::int64_t t = std::uniform_int_distribution<std::int64_t>(0, 2147483647 - 86400)(rng);
            for (std::size_t r = 0; r < rows && t < 2147483647; ++r) {
                for (std::size_t i = 1; i <= columns; ++i) {
                    state.leer[i] = std::uniform_int_distribution<int>(0, 5)(rng) == 0 ? 1 : 0;
                    state.werte[i] = random_reading(rng);
                }
                // Rows of both functions alternate within one table, so the form of each is put
                // before the recognizer, also directly after a row of the other.
                if (r % 2 == 0) {
                    writer.row(t, state);
                } else {
                    writer.row_plain(t, state);
                }
                // A step of 0 gives two rows with the same stamp. Clamping to the largest 32-bit
                // time ends the loop at its next check.
                t = std::min<std::int64_t>(t + std::uniform_int_distribution<std::int64_t>(0, 4000)(rng), 2147483647);
            }
            // Finishing comes before sink.bytes is looked at, and its result tells whether the
            // writing succeeded.
            ASSERT_TRUE(writer.finish());
        }
        ASSERT_TRUE(is_table(sink.bytes)) << "round " << round << ":\n" << sink.bytes.substr(0, 2000);
        for (std::size_t f = 0; f < std::size(kForms); ++f) seen[f] = seen[f] || sink.bytes.find(kForms[f]) != std::string::npos;
        // Cut anywhere, as a run stopped while writing in place leaves it.
        const std::size_t cut = std::uniform_int_distribution<std::size_t>(0, sink.bytes.size())(rng);
        const std::size_t header_end = sink.bytes.find("\r\n") + 2;
        // Cuts inside the first line are left out, since a piece such as "Datum;Zei" is no table.
        // After it a cut leaves complete rows and at most one unfinished line, which is not
        // judged.
        if (cut >= header_end) {
            ASSERT_TRUE(is_table(sink.bytes.substr(0, cut))) << "round " << round << ", cut " << cut;
        }
    }
    // A form that never turned up would mean that the rounds above had proved nothing about it.
    for (std::size_t f = 0; f < std::size(kForms); ++f) EXPECT_TRUE(seen[f]) << kForms[f];
}

// Through the configuration and the record loop, gap rows included, with
// readings of every kind the raw file has.
TEST(WriterAndRecognizer, EveryConvertedTableIsATable) {
    testsupport::ZoneScope zone("Europe/Berlin");
    if (!zone.active()) GTEST_SKIP() << zone.why();
    static const char* const kReadings[] = {"1",      "-2.5",  "0.04", "-0.04", "1e999", "-1e999", "",
                                            "x",      "12,35", "7e300", "123456789012", " 5", "-0", "0.25"};
    std::mt19937_64 rng(42);
    for (int round = 0; round < 40; ++round) {
        // Together with the decimal comma below, which goes by round % 4, this gives all four
        // combinations of separator and decimal mark, ten rounds each.
        const bool semicolons = round % 2 == 1;
        const char sep = semicolons ? ';' : ',';
        const std::size_t columns = std::uniform_int_distribution<std::size_t>(1, 6)(rng);
        std::string config = "Kanal;Offset;Faktor;Ausgabe\nMinzeit=600\n";
        if (semicolons) config += "Separator=59\n";
        if (round % 4 >= 2) config += "Dezimalzeichen=44\n";
        for (std::size_t i = 0; i < columns; ++i) {
            std::string name = random_name(rng);
            if (!name.empty() && name[0] == '"') name.erase(0, 1);
            if (name.find('=') != std::string::npos) name.clear();  // a setting
            if (i == 0 && round % 4 == 3) name = "T\xC3\xA4";  // with the byte order mark
            // An offset of infinity makes an infinite reading NaN.
            const char* offset = i == 0 ? "1e999" : "0";
            // The factor alternates between 1 and -0,1, so every second column turns the sign of
            // its readings. The fourth column, where there is one, gets 0 as its last setting
            // while the others get 1.
            config += name + ";" + offset + ";" + (i % 2 == 0 ? "1" : "-0,1") + ";" + (i == 3 ? "0" : "1") + "\n";
        }
        std::string raw;
        int day = 25, minute = 0;  // over the change to summer time
        for (int line = 0; line < 200; ++line) {
            minute += std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? 61 : 1;  // a pause: a gap row
            char stamp[32];
            // minute runs on from midnight of the first day and is split up only here: 1501 gives
            // the day after, 01:01.
            std::snprintf(stamp, sizeof stamp, "%02d.03.2026%c%02d:%02d:00%c", day + minute / 1440, sep,
                          minute / 60 % 24, minute % 60, sep);
            raw += stamp;
            for (std::size_t i = 0; i < columns; ++i) {
                std::string reading = kReadings[std::uniform_int_distribution<std::size_t>(0, std::size(kReadings) - 1)(rng)];
                // In a file separated by commas "12,35" would fall apart into two fields and shift
                // the readings after it.
                if (!semicolons && reading.find(',') != std::string::npos) reading = "12.35";
                // A separator follows the last reading too, as in the logger's own files.
                raw += reading + sep;
            }
            raw += "\n";
        }
        // Declared before the reader that works on its handle, and so destroyed after it. The same
        // holds for the raw file below.
        testutil::MemFile cf(config);
        tabwerk::LineReader cin(cf.get());
        tabwerk::ConversionState state;
        tabwerk::read_config(cin, state);
        // Stops here if the configuration was not taken as meant. Otherwise the raw lines would be
        // split at the wrong character and the tables would say little.
        ASSERT_EQ(state.separator, sep);
        testutil::MemFile rf(raw);
        tabwerk::LineReader rin(rf.get(), std::size_t{1} << 16, tabwerk::ReadAhead::never,
                                semicolons ? tabwerk::Commas::to_points : tabwerk::Commas::kept);
        StringSink sink;
        {
            tabwerk::TableWriter writer(sink, 4096);
            writer.header(state);
            ASSERT_TRUE(tabwerk::record_loop(rin, state, writer));
            ASSERT_TRUE(writer.finish());
        }
        std::size_t lines = 0;
        for (const char c : sink.bytes) lines += c == '\n' ? 1 : 0;
        // The header and one row for each of the 200 raw lines make 201. Only rows added for the
        // pauses can bring more, so this shows that gap rows are among those judged.
        ASSERT_GT(lines, 201u) << "gap rows: round " << round;
        // The configuration is printed with the table's beginning, because the random names in it
        // are needed to understand a failure.
        EXPECT_TRUE(is_table(sink.bytes)) << "round " << round << ":\n" << config << sink.bytes.substr(0, 2000);
    }
}

}  // namespace
