// Dezimalzeichen=44: the readings with a decimal comma for a German
// spreadsheet, and the byte order mark before a header of UTF-8 names.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "harness.h"

namespace e2e {
namespace {

// Checks that the setting Dezimalzeichen=44 changes the decimal mark of the readings and nothing
// else in the rows. One configuration is converted with and without the setting, and the two
// tables are compared both with a literal and with each other through with_commas. Two
// parameterised suites then cover which values of the setting count and when the table starts with
// the byte order mark held here. One more test converts twice into the same output, so that the
// second run meets a table that already has the mark.
const std::string kBom = "\xEF\xBB\xBF";

// Gap rows, negative readings and zero, infinity and NaN, an empty cell,
// and a column that is not written.
const std::string kColumns =
    "Kanal;Offset;Faktor;Ausgabe\nMinzeit=600\nT1;0;1;1\nT2;0;-0,1;1\nAus;0;1;0\nT3;1e999;1;1\n";
// T2 has faktor -0.1, so 0.4 becomes -0.04 and prints as -0.0, while -0 becomes 0.0. T3 has an
// infinite offset: 5 gives -inf, and 1e999 gives infinity minus infinity, printed as -nan. The
// fourth reading belongs to the unwanted column Aus.
const std::string kRaw =
    "15.01.2010,12:00:00,20.2,0.4,7,5,\n"
    "15.01.2010,12:00:10,-3.25,-0,7,1e999,\n"
    "15.01.2010,12:30:00,,123456.78,7,-1e999,\n"
    "16.01.2010,00:00:00,1e999,-1e999,7,x,\n";

// The table with '.' and every reading's '.' made a ',': the stamps
// (DD.MM.YYYY) keep theirs.
std::string with_commas(const std::string& table) {
    // Each line of the table must end in a line feed, the last one too, because the position after
    // it is where the next line starts.
    std::string out;
    std::size_t at = 0;
    while (at < table.size()) {
        const std::size_t end = table.find('\n', at) + 1;
        std::string line = table.substr(at, end - at);
        // The header starts at 0 and is copied unchanged, since a point there would belong to a
        // column name.
        if (at > 0)
            for (std::size_t i = 19; i < line.size(); ++i)
                if (line[i] == '.') line[i] = ',';
        // "15.01.2010;12:00:00" takes indexes 0 to 18, so the replacement starts at the semicolon
        // after the time and leaves the points of the date alone.
        out += line;
        at = end;
    }
    return out;
}

TEST(DecimalComma, TableDiffersOnlyInTheReadingsMarks) {
    const Conversion point = convert(kColumns, kRaw);
    const Conversion comma = convert("Dezimalzeichen=44\n" + kColumns, kRaw);
    ASSERT_EQ(point.status, 0);
    ASSERT_EQ(comma.status, 0);
    // Both tables are dereferenced below, so a missing one has to end the test here.
    ASSERT_TRUE(point.table.has_value());
    ASSERT_TRUE(comma.table.has_value());
    // The rows at 12:20:00 and 23:50:00 are gap rows, 600 seconds before the next record. The
    // second one falls on the previous day because that record is at midnight.
    EXPECT_EQ(*comma.table,
              "Datum;Zeit;T1;T2;T3\r\n"
              "15.01.2010;12:00:00;20,2;-0,0;-inf\r\n"
              "15.01.2010;12:00:10;-3,3;0,0;-nan\r\n"
              "15.01.2010;12:20:00;-3,3;0,0;-nan\r\n"
              "15.01.2010;12:30:00;;-12345,7;-inf\r\n"
              "15.01.2010;23:50:00;;-12345,7;-inf\r\n"
              "16.01.2010;00:00:00;inf;inf;\r\n");
    EXPECT_EQ(*comma.table, with_commas(*point.table));
    // Rules out that the setting had no effect on a table without any mark to replace.
    EXPECT_NE(*comma.table, *point.table);
    // The counts and the listing do not change.
    EXPECT_EQ(comma.out, point.out);
}

TEST(DecimalComma, TableWithItIsReplacedOnTheNextRun) {
    Sandbox box;
    // The literal is split after \x9F because a hex escape takes in every hex digit that follows,
    // and the e of "en" is one.
    box.write("cfg.txt", "Dezimalzeichen=44\nKanal;Offset;Faktor;Ausgabe\nTemp au\xC3\x9F" "en;0;1;1\n");
    box.write("roh.txt", "15.01.2010,12:00:00,20.2,\n");
    const std::string want = kBom + "Datum;Zeit;Temp au\xC3\x9F" "en\r\n15.01.2010;12:00:00;20,2\r\n";
    // This run has to succeed, or the second one would not meet an existing table with the mark.
    ASSERT_EQ(box.run({"roh.txt", "cfg.txt", "out.csv"}).status, 0);
    ASSERT_EQ(box.read("out.csv"), want);
    box.write("roh.txt", "15.01.2010,12:00:00,-1.5,\n");
    const RunResult again = box.run({"roh.txt", "cfg.txt", "out.csv"});
    EXPECT_EQ(again.status, 0) << again.out;
    // The mark must appear once, with the new reading behind it, so the old table is replaced and
    // not extended.
    EXPECT_EQ(box.read("out.csv"), kBom + "Datum;Zeit;Temp au\xC3\x9F" "en\r\n15.01.2010;12:00:00;-1,5\r\n");
}

struct KeyCase {
    const char* name;
    // Without its last line end, which the test adds; it may hold two settings joined by a line
    // feed.
    std::string line;
    bool comma;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class DecimalKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DecimalKey, ChoosesTheMark) {
    const KeyCase& c = GetParam();
    // -20.25 is an exact tie that rounds away from zero, so both marks show the same digits. The
    // raw file keeps its point and its comma separators whatever the setting says.
    const Conversion r = convert("Kanal;Offset;Faktor;Ausgabe\n" + c.line + "\nT1;0;1;1\n", "15.01.2010,12:00:00,-20.25,\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.table, std::string("Datum;Zeit;T1\r\n15.01.2010;12:00:00;") + (c.comma ? "-20,3" : "-20.3") + "\r\n");
}

// The value is a character code, so a literal comma after the equals sign has no effect. Of the
// codes tried, 44 alone gives a comma; 59 leaves the point. 4294967340 is 2^32 + 44 and would pass
// as 44 if it were cut to 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Values, DecimalKey,
    ::testing::Values(KeyCase{"Comma", "Dezimalzeichen=44", true},
                      KeyCase{"BlanksAndSign", "Dezimalzeichen= +44", true},
                      KeyCase{"TrailingTextAsForTheOthers", "Dezimalzeichen=44;x", true},
                      KeyCase{"QuotedKey", "\"Dezimalzeichen=44", true},
                      KeyCase{"CrLfLine", "Dezimalzeichen=44\r", true},
                      KeyCase{"LastOneCounts", "Dezimalzeichen=44\nDezimalzeichen=46", false},
                      KeyCase{"CommaCharacter", "Dezimalzeichen=,", false},
                      KeyCase{"Point", "Dezimalzeichen=46", false},
                      KeyCase{"SemicolonCode", "Dezimalzeichen=59", false},
                      KeyCase{"Zero", "Dezimalzeichen=0", false},
                      KeyCase{"Negative", "Dezimalzeichen=-44", false},
                      KeyCase{"Empty", "Dezimalzeichen=", false},
                      KeyCase{"TooLargeForInt", "Dezimalzeichen=4294967340", false},
                      KeyCase{"KeyInLowerCase", "dezimalzeichen=44", false},
                      KeyCase{"BlankBeforeEquals", "Dezimalzeichen =44", false},
                      KeyCase{"SeparatorIsNotIt", "Separator=44", false}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

struct CharsetCase {
    const char* name;
    // Empty stands for the decimal point; the test picks the expected row by this.
    std::string setting;
    std::string column_name;
    bool bom;
};

void PrintTo(const CharsetCase& c, std::ostream* os) { *os << c.name; }

class DecimalCharset : public ::testing::TestWithParam<CharsetCase> {};

// The mark is expected when both conditions hold: a decimal comma and a column name with UTF-8
// characters beyond ASCII.
TEST_P(DecimalCharset, MarksUtf8NamesOnlyWithTheComma) {
    const CharsetCase& c = GetParam();
    const Conversion r = convert(c.setting + "Kanal;Offset;Faktor;Ausgabe\n" + c.column_name + ";0;1;1\nT2;0;1;1\n",
                                 "15.01.2010,12:00:00,1,2,\n");
    EXPECT_EQ(r.status, 0);
    const char* const row = c.setting.empty() ? "15.01.2010;12:00:00;1.0;2.0\r\n" : "15.01.2010;12:00:00;1,0;2,0\r\n";
    // The name must come out byte for byte as it went in, in either charset.
    EXPECT_EQ(r.table, (c.bom ? kBom : "") + "Datum;Zeit;" + c.column_name + ";T2\r\n" + row);
}

// In the Windows-1252 names \xDF is followed by a plain e, which is not valid UTF-8, so they get
// no mark. The ASCII name gets none either, although it is valid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Configurations, DecimalCharset,
    ::testing::Values(CharsetCase{"Utf8WithComma", "Dezimalzeichen=44\n", "Temp au\xC3\x9F" "en \xC2\xB0" "C", true},
                      CharsetCase{"Windows1252WithComma", "Dezimalzeichen=44\n", "Temp au\xDF" "en \xB0" "C", false},
                      CharsetCase{"AsciiWithComma", "Dezimalzeichen=44\n", "Temp", false},
                      CharsetCase{"Utf8WithPoint", "", "Temp au\xC3\x9F" "en \xC2\xB0" "C", false},
                      CharsetCase{"Windows1252WithPoint", "", "Temp au\xDF" "en \xB0" "C", false}),
    [](const ::testing::TestParamInfo<CharsetCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
