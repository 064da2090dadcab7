// Configuration file: counting, definition and setting lines, and how the
// column table shows in the listing and the output header.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "harness.h"

namespace e2e {
namespace {

using namespace std::string_literals;

// Runs the converter on small configuration files and compares its whole console text and output
// table with literal expectations. Each ConfigCase carries one configuration, one raw file and
// both expected texts; the test hands the two inputs to convert and checks what comes back.
// Counting lines and storing definitions follow different rules, which is why prelude takes two
// numbers that can differ for the same file. The second half varies the setting lines and finds
// the separator in force by whether two records written with it are recognised.
struct ConfigCase {
    // Becomes the last part of the test name, so it must be unique in its table and hold nothing
    // but letters, digits and underscores.
    const char* name;
    // A case with a NUL inside needs an s literal, since a plain one would stop at the first NUL.
    std::string config;
    // Empty where the configuration alone matters; the expected table is then just its header row.
    std::string raw;
    std::string out;    // the whole console text
    // Rows end in CR LF, and a column appears here if its fourth configuration cell is not 0, so 7
    // and -1 select it as well as 1.
    std::string table;  // the whole output table
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ConfigCase. Failures then show the case name instead of a dump of the struct.
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

class Config : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(Config, ListingAndTable) {
    const ConfigCase& c = GetParam();
    const Conversion r = convert(c.config, c.raw);
    // The two counts in this text can differ either way. "T2;0;1" with a line end is not counted
    // but is stored, so title, T1 and T2 give prelude(2, 3). A quoted Minzeit line with three
    // semicolons is counted but not stored, so title, setting and T1 give prelude(3, 2).
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, 0);
    // The table is an optional, so a run that leaves no out.csv fails here. A record needs one
    // separator more than there are stored slots: with the title alone, one slot,
    // "15.01.2010,12:00:00" gives no row, but "15.01.2010,13:00:00," with two separators does.
    EXPECT_EQ(r.table, c.table);
}

// Has three semicolons, so it is counted and takes slot 0. That is why the expected listings start
// at slot 1; without it the first definition lands in slot 0 and is not listed.
const std::string kTitle = "Kanal;Offset;Faktor;Ausgabe\n";
// Longer than the 199 bytes that are kept of a name, so the cut shows in both the listing and the
// header.
const std::string kLongName(250, 'N');

// Number cells stop at the first character that does not fit: 0x10 gives 0, as do inf, a quoted
// number and an integer too big for the last cell. A NUL or Ctrl-Z cuts the line but does not
// stand in for the third semicolon as a line end does. Quotes do not protect a semicolon: "Temp;
// innen";0;1;1 is split into Temp, then a cell without a number, then 0 and 1, which gives offset
// 0, faktor 0 and ausgabe 1.
INSTANTIATE_TEST_SUITE_P(
    Config, Config,
    ::testing::Values(
        ConfigCase{"QuotedNameAndDecimalCommas", kTitle + "T1;0;1;1\n\"Druck\";1,5;0,1;0\n",
                   "15.01.2010,12:00:00,7,9,\n",
                   prelude(3, 3, listing(1, "T1", 0, 1, 1) + listing(2, "Druck", 1.5, 0.1, 0)),
                   "Datum;Zeit;T1\r\n15.01.2010;12:00:00;7.0\r\n"},
        ConfigCase{"WantedColumnsInSlotOrder", kTitle + "T1;0;1;1\nDruck;0;1;0\nT3;0;1;1\n",
                   "15.01.2010,12:00:00,1,2,3,\n",
                   prelude(4, 4, listing(1, "T1", 0, 1, 1) + listing(2, "Druck", 0, 1, 0) + listing(3, "T3", 0, 1, 1)),
                   "Datum;Zeit;T1;T3\r\n15.01.2010;12:00:00;1.0;3.0\r\n"},
        ConfigCase{"NoWantedColumn", kTitle + "T1;0;1;0\n", "15.01.2010,12:00:00,1,\n",
                   prelude(2, 2, listing(1, "T1", 0, 1, 0)), "Datum;Zeit\r\n15.01.2010;12:00:00\r\n"},
        ConfigCase{"QuotedSettingIsCountedNotStored", kTitle + "\"Minzeit=600\";;;\nT1;0;1;1\n",
                   "15.01.2010,12:00:00,1,\n15.01.2010,12:30:00,2,\n",
                   prelude(3, 2, listing(1, "T1", 0, 1, 1)),
                   "Datum;Zeit;T1\r\n15.01.2010;12:00:00;1.0\r\n15.01.2010;12:20:00;1.0\r\n"
                   "15.01.2010;12:30:00;2.0\r\n"},
        ConfigCase{"LineEndCountsAsThirdSemicolon", kTitle + "T1;0;1;1\nT2;0;1\n", "",
                   prelude(2, 3, listing(1, "T1", 0, 1, 1) + listing(2, "T2", 0, 1, 0)), "Datum;Zeit;T1\r\n"},
        ConfigCase{"SettingLinesOnly", "Separator=59\nMinzeit=600\n", "15.01.2010;12:00:00\n15.01.2010;13:00:00\n",
                   prelude(0, 0, ""), "Datum;Zeit\r\n15.01.2010;12:00:00\r\n15.01.2010;12:50:00\r\n15.01.2010;13:00:00\r\n"},
        ConfigCase{"EmptyFile", "", "15.01.2010,12:00:00\n", prelude(0, 0, ""), "Datum;Zeit\r\n15.01.2010;12:00:00\r\n"},
        ConfigCase{"TitleOnlyNeedsThreeSeparators", kTitle, "15.01.2010,12:00:00\n15.01.2010,13:00:00,\n",
                   prelude(1, 1, ""), "Datum;Zeit\r\n15.01.2010;13:00:00\r\n"},
        ConfigCase{"LastLineTwoSemicolonsNoLineEnd", kTitle + "T1;0;1;1\nT2;0;1", "",
                   prelude(2, 2, listing(1, "T1", 0, 1, 1)), "Datum;Zeit;T1\r\n"},
        ConfigCase{"LastLineWithoutLineEndIsUsed", kTitle + "T1;0;1;1\nT2;0;1;1", "15.01.2010,12:00:00,1,2,\n",
                   prelude(3, 3, listing(1, "T1", 0, 1, 1) + listing(2, "T2", 0, 1, 1)),
                   "Datum;Zeit;T1;T2\r\n15.01.2010;12:00:00;1.0;2.0\r\n"},
        ConfigCase{"NoTitleLineFirstDefinitionIsSlotZero", "T1;0;1;1\nT2;0;2;1\n", "15.01.2010,12:00:00,5,7\n",
                   prelude(2, 2, listing(1, "T2", 0, 2, 1)), "Datum;Zeit;T2\r\n15.01.2010;12:00:00;10.0\r\n"},
        ConfigCase{"QuotedNumberCellsReadAsZero", kTitle + "T1;\"1,5\";\"0,1\";\"1\"\n", "",
                   prelude(2, 2, listing(1, "T1", 0, 0, 0)), "Datum;Zeit\r\n"},
        ConfigCase{"SemicolonInsideQuotesEndsTheName", kTitle + "\"Temp; innen\";0;1;1\n", "",
                   prelude(2, 2, listing(1, "Temp", 0, 0, 1)), "Datum;Zeit;Temp\r\n"},
        ConfigCase{"NameKeepsCommaAndBlank", kTitle + "Temp, innen;0;1;1\n", "15.01.2010,12:00:00,1,\n",
                   prelude(2, 2, listing(1, "Temp, innen", 0, 1, 1)),
                   "Datum;Zeit;Temp, innen\r\n15.01.2010;12:00:00;1.0\r\n"},
        ConfigCase{"LongNameIsNotPaddedOrCut", kTitle + "Eine_sehr_lange_Spaltenueberschrift_mit_40;0;1;1\n", "",
                   prelude(2, 2, listing(1, "Eine_sehr_lange_Spaltenueberschrift_mit_40", 0, 1, 1)),
                   "Datum;Zeit;Eine_sehr_lange_Spaltenueberschrift_mit_40\r\n"},
        ConfigCase{"NameOver199BytesIsCut", kTitle + kLongName + ";0;1;1\n", "",
                   prelude(2, 2, listing(1, kLongName.substr(0, 199), 0, 1, 1)),
                   "Datum;Zeit;" + kLongName.substr(0, 199) + "\r\n"},
        ConfigCase{"LineOver2000BytesIsReadWhole", kTitle + "T1;" + std::string(2500, ' ') + "2;3;1\n",
                   "15.01.2010,12:00:00,5,\n", prelude(2, 2, listing(1, "T1", 2, 3, 1)),
                   "Datum;Zeit;T1\r\n15.01.2010;12:00:00;9.0\r\n"},
        ConfigCase{"EqualsSignMakesASettingLine", kTitle + "T=1;0;1;1\nT2;0;1;1\n", "",
                   prelude(3, 2, listing(1, "T2", 0, 1, 1)), "Datum;Zeit;T2\r\n"},
        ConfigCase{"LeadingSemicolonIsNotCounted", kTitle + ";;;\n", "",
                   prelude(1, 2, listing(1, "", 0, 0, 0)), "Datum;Zeit\r\n"},
        ConfigCase{"NumberCells",
                   kTitle + "A;-2,5;+1e2;  7\nB;0x10;,5;99999999999\nC;5.;1E-1;-1\nD;inf;nan;x\n", "",
                   prelude(5, 5,
                           listing(1, "A", -2.5, 100, 7) + listing(2, "B", 0, 0.5, 0) + listing(3, "C", 5, 0.1, -1) +
                               listing(4, "D", 0, 0, 0)),
                   "Datum;Zeit;A;C\r\n"},
        ConfigCase{"ListingRoundsTwice", kTitle + "A;0,1234565;123456789012345678901;1\n", "",
                   prelude(2, 2,
                           "   1                              A        0.123457 "
                           "123456789012345680000.000000   1\n"),
                   "Datum;Zeit;A\r\n"},
        ConfigCase{"ListingOfInfinities", kTitle + "A;1e999;-1e999;0\n", "",
                   prelude(2, 2, "   1                              A             inf            -inf   0\n"),
                   "Datum;Zeit\r\n"},
        ConfigCase{"NulEndsTheLine", kTitle + "T1;0;1\0;;;\nT2;0;1;1\0;;;\n"s, "",
                   prelude(2, 2, listing(1, "T2", 0, 1, 1)), "Datum;Zeit;T2\r\n"},
        ConfigCase{"VeryLongLineIsReadWhole", kTitle + "T1;" + std::string(300000, ' ') + "2;3;1\n",
                   "15.01.2010,12:00:00,5,\n", prelude(2, 2, listing(1, "T1", 2, 3, 1)),
                   "Datum;Zeit;T1\r\n15.01.2010;12:00:00;9.0\r\n"},
        ConfigCase{"CtrlZEndsTheLastLine", kTitle + "T1;0;1;1\nT2;0;1\x1A;;;\n", "",
                   prelude(2, 2, listing(1, "T1", 0, 1, 1)), "Datum;Zeit;T1\r\n"},
        ConfigCase{"CtrlZEndsTheFile", kTitle + "T1;0;1;1\n\x1AT2;0;1;1\n", "", prelude(2, 2, listing(1, "T1", 0, 1, 1)),
                   "Datum;Zeit;T1\r\n"},
        ConfigCase{"CrLfLineEnds", "Kanal;Offset;Faktor;Ausgabe\r\nT1;0;1;1\r\nT2;0;1\r\n", "",
                   prelude(2, 3, listing(1, "T1", 0, 1, 1) + listing(2, "T2", 0, 1, 0)), "Datum;Zeit;T1\r\n"},
        ConfigCase{"BareCrDoesNotEndALine", kTitle + "T1;0;1;1\rT2;0;1;1\n", "",
                   prelude(2, 2, listing(1, "T1", 0, 1, 1)), "Datum;Zeit;T1\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The two settings, seen through the raw data they apply to. Every case has
// one column T1 and gets the same two records in the separator it expects.
struct SettingCase {
    const char* name;
    // Complete lines with their line ends, placed between the title and T1; empty leaves the
    // default in force.
    std::string settings;
    char separator;  // the separator the settings must leave in force
};

void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

class Settings : public ::testing::TestWithParam<SettingCase> {};

// If another separator were in force, the two records would contain none of it and the table would
// end after its header.
TEST_P(Settings, SeparatorInForce) {
    const SettingCase& c = GetParam();
    const std::string s(1, c.separator);
    // The separator after the reading is required: title and T1 fill two slots, so a record needs
    // three.
    const std::string raw = "15.01.2010" + s + "12:00:00" + s + "1" + s + "\n15.01.2010" + s + "12:30:00" + s + "2" +
                            s + "\n";
    const Conversion r = convert(kTitle + c.settings + "T1;0;1;1\n", raw);
    EXPECT_EQ(r.status, 0);
    // The records are 30 minutes apart, and no gap row is expected because no case sets Minzeit.
    EXPECT_EQ(r.table, std::string("Datum;Zeit;T1\r\n15.01.2010;12:00:00;1.0\r\n15.01.2010;12:30:00;2.0\r\n"));
}

// The large numbers would expose a cut to fewer bits: 315 is 256 + 59 and 4294967355 is 2^32 + 59,
// so either would turn into ';'. Instead the previous setting stays, or the default ',' if there
// was none. The value is a character code from 1 to 255; blanks, a tab or a sign may precede it
// and text may follow, but the key must match exactly.
INSTANTIATE_TEST_SUITE_P(
    Config, Settings,
    ::testing::Values(SettingCase{"Default", "", ','}, SettingCase{"Semicolon", "Separator=59\n", ';'},
                      SettingCase{"Tab", "Separator=9\n", '\t'}, SettingCase{"Quoted", "\"Separator=59\";;;\n", ';'},
                      SettingCase{"BlankBeforeValue", "Separator= 59\n", ';'},
                      SettingCase{"TabAndSignBeforeValue", "Separator=\t+59\n", ';'},
                      SettingCase{"TextAfterValue", "Separator=59abc\n", ';'},
                      SettingCase{"BlankInKeyIgnored", "Separator = 59\n", ','},
                      SettingCase{"LowerCaseKeyIgnored", "separator=59\n", ','},
                      SettingCase{"NoNumberKeepsPrevious", "Separator=59\nSeparator=x\n", ';'},
                      SettingCase{"Zero", "Separator=0\n", ','}, SettingCase{"Negative", "Separator=-59\n", ','},
                      SettingCase{"LowByteComma", "Separator=300\n", ','},
                      SettingCase{"LowByteZero", "Separator=256\n", ','},
                      SettingCase{"OutOfRangeKeepsPrevious", "Separator=59\nSeparator=315\n", ';'},
                      SettingCase{"TooBigForInt", "Separator=4294967355\n", ','},
                      SettingCase{"Highest", "Separator=255\n", '\xFF'}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
