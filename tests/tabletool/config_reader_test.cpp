/*
 * Feeds configuration texts from memory through a LineReader to read_config and compares what ends
 * up in the ConversionState. The helper read() flattens the counts, settings and column slots into
 * a Result, so that a case is just a text and its expected Result. Two tables of cases cover
 * column definitions and settings lines; separate tests look at the state directly for long names,
 * long lines and the printed listing. Slot 0 normally holds the title line, which is why real
 * columns are looked up from slot 1.
 */
#include "config_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "case_name.h"
#include "conversion_state.h"
#include "mem_file.h"

namespace {

struct Result {
    // Can differ from stored in both directions: a line may be counted and then not stored, or
    // stored without having been counted.
    int counted;
    int stored;
    int separator;
    int minzeit;
    std::vector<std::string> slots;  // name|offset|faktor|ausgabe for every slot, 0 included
    // The default lets a case leave this out and thereby demand 0, that is, no decimal setting
    // left over from an earlier read.
    int decimal = 0;                 // Dezimalzeichen
};

// Reads text into state, a fresh one as a run has it.
Result read(const std::string& text, tabwerk::ConversionState& state) {
    testutil::MemFile f(text);
    tabwerk::LineReader in(f.get(), 3);  // tiny blocks: lines cross them
    // Cases without a decimal setting expect 0 afterwards, so they fail if read_config does not
    // clear this value first.
    state.Dezimalzeichen = 44;  // as a configuration read before left it
    const tabwerk::ConfigCounts c = tabwerk::read_config(in, state);
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(c.read_ok);
    EXPECT_EQ(state.spalten, c.stored);
    EXPECT_EQ(state.werte.size(), state.feld.size());
    Result r{c.counted, c.stored, state.separator, state.Minzeit, {}, state.Dezimalzeichen};
    for (const tabwerk::Spalte& s : state.feld) {
        std::ostringstream o;
        // Default stream format with six significant digits, so 0,1 from the text appears as 0.1
        // and a whole number without decimals.
        o << s.name << '|' << s.offset << '|' << s.faktor << '|' << s.ausgabe;
        r.slots.push_back(o.str());
    }
    return r;
}

Result read(const std::string& text) {
    // The state may end here because the Result holds copies of the names and numbers.
    tabwerk::ConversionState state;
    return read(text, state);
}

struct ConfigCase {
    const char* what;
    std::string text;
    Result expected;
};

// Serves as the test name as well, so two cases of one table must not lead to the same name.
std::string name(const ConfigCase& c) { return case_name::camel(c.what); }

void PrintTo(const ConfigCase& c, std::ostream* os) { *os << name(c); }

class ConfigCases : public testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigCases, Reads) {
    const ConfigCase& c = GetParam();
    const Result r = read(c.text);
    EXPECT_EQ(r.counted, c.expected.counted) << c.what;
    EXPECT_EQ(r.stored, c.expected.stored) << c.what;
    EXPECT_EQ(r.separator, c.expected.separator) << c.what;
    EXPECT_EQ(r.decimal, c.expected.decimal) << c.what;
    EXPECT_EQ(r.minzeit, c.expected.minzeit) << c.what;
    EXPECT_EQ(r.slots, c.expected.slots) << c.what;
}

// Has three ';' like a column line and therefore takes a slot itself; its words are no numbers and
// read as 0, giving "Kanal|0|0|0".
const std::string kTitle = "Kanal;Offset;Faktor;Ausgabe\n";

// Expected values are counted, stored, separator, Minzeit and slots; 44 is the comma. A line needs
// three ';' to be a column. "T2;0;1" with a line end has two, so the first count sees only the
// title (1), while the line end as third mark lets T2 be stored (2) with ausgabe 0. The case with
// a NUL gives its length of 10 because the literal would otherwise end at the NUL.
INSTANTIATE_TEST_SUITE_P(Definitions, ConfigCases, testing::Values(
    ConfigCase{"title and two columns", kTitle + "T1;0;1;1\n\"Druck\";1,5;0,1;0\n",
               {3, 3, 44, 0, {"Kanal|0|0|0", "T1|0|1|1", "Druck|1.5|0.1|0"}}},
    ConfigCase{"line end counts as a ';' in the second pass only", kTitle + "T2;0;1\n",
               {1, 2, 44, 0, {"Kanal|0|0|0", "T2|0|1|0"}}},
    ConfigCase{"last line without line end, two ';'", kTitle + "T2;0;1", {1, 1, 44, 0, {"Kanal|0|0|0"}}},
    ConfigCase{"last line without line end, three ';'", kTitle + "T2;0;1;1", {2, 2, 44, 0, {"Kanal|0|0|0", "T2|0|1|1"}}},
    ConfigCase{"no title line", "T1;0;1;1\n", {1, 1, 44, 0, {"T1|0|1|1"}}},
    ConfigCase{"quoted number cells are no numbers", kTitle + "T1;\"1,5\";\"0,1\";\"1\"\n",
               {2, 2, 44, 0, {"Kanal|0|0|0", "T1|0|0|0"}}},
    ConfigCase{"';' inside quotes ends the name cell", kTitle + "\"Temp; innen\";0;1;1\n",
               {2, 2, 44, 0, {"Kanal|0|0|0", "Temp|0|0|1"}}},
    ConfigCase{"comma and blanks stay in a name", kTitle + "Temp, innen ;0;1;1\n",
               {2, 2, 44, 0, {"Kanal|0|0|0", "Temp, innen |0|1|1"}}},
    ConfigCase{"leading blanks, signs, exponents", kTitle + "A; -2,5; 1e1 ;-3\n",
               {2, 2, 44, 0, {"Kanal|0|0|0", "A|-2.5|10|-3"}}},
    ConfigCase{"ausgabe beyond int is no number", kTitle + "A;1;2;99999999999\n",
               {2, 2, 44, 0, {"Kanal|0|0|0", "A|1|2|0"}}},
    ConfigCase{"';' in the first position is not counted", ";a;b\n", {0, 0, 44, 0, {}}},
    ConfigCase{"empty name, then an empty offset cell", ";;1;2;1\n", {1, 1, 44, 0, {"|0|1|2"}}},
    ConfigCase{"empty file", "", {0, 0, 44, 0, {}}},
    ConfigCase{"NUL ends the line and its line end", kTitle + std::string("T2;0;1\0;;\n", 10),
               {1, 1, 44, 0, {"Kanal|0|0|0"}}}),
    [](const testing::TestParamInfo<ConfigCase>& info) { return name(info.param); });

// Unusable values are treated differently: a separator outside its range keeps the earlier 59, but
// a negative Minzeit becomes 0. 4294967296 is 2 to the power of 32 and would turn into 0 if cut to
// 32 bits; the expected 600 shows it is dropped instead. "T1;0;1;1;x=1" has enough ';' to be
// counted, yet its '=' makes it a setting, hence 2 counted and 1 stored.
INSTANTIATE_TEST_SUITE_P(Settings, ConfigCases, testing::Values(
    ConfigCase{"separator", "Separator=59\n", {0, 0, 59, 0, {}}},
    ConfigCase{"blank before '=' is part of the key", "Separator = 59\n", {0, 0, 44, 0, {}}},
    ConfigCase{"quoted setting counted by the first pass", "\"Minzeit=600\";;;\n", {1, 0, 44, 600, {}}},
    ConfigCase{"leading blanks and sign", "Minzeit= +90\nSeparator=\t9;x\n", {0, 0, 9, 90, {}}},
    ConfigCase{"value without number keeps the setting", "Separator=59\nSeparator=x\nMinzeit=a\n",
               {0, 0, 59, 0, {}}},
    ConfigCase{"separator outside 1..255 is ignored", "Separator=59\nSeparator=0\nSeparator=300\nSeparator=-1\n",
               {0, 0, 59, 0, {}}},
    ConfigCase{"negative Minzeit counts as 0", "Minzeit=600\nMinzeit=-5\n", {0, 0, 44, 0, {}}},
    ConfigCase{"setting too large for int is ignored", "Minzeit=600\nMinzeit=4294967296\n", {0, 0, 44, 600, {}}},
    ConfigCase{"a '=' anywhere makes a setting line", kTitle + "T1;0;1;1;x=1\n",
               {2, 1, 44, 0, {"Kanal|0|0|0"}}},
    ConfigCase{"other keys ignored", "Trenner=59\n", {0, 0, 44, 0, {}}},
    ConfigCase{"decimal comma", "Dezimalzeichen=44\n", {0, 0, 44, 0, {}, 44}},
    ConfigCase{"decimal code read as the others", "\"Dezimalzeichen= +44x\n", {0, 0, 44, 0, {}, 44}},
    ConfigCase{"decimal code of another mark is kept as read", "Dezimalzeichen=46\n", {0, 0, 44, 0, {}, 46}},
    ConfigCase{"decimal mark as a character is no code", "Dezimalzeichen=,\n", {0, 0, 44, 0, {}, 0}},
    ConfigCase{"decimal value without number keeps the setting", "Dezimalzeichen=44\nDezimalzeichen=,\n",
               {0, 0, 44, 0, {}, 44}},
    ConfigCase{"decimal setting does not touch the separator", "Separator=59\nDezimalzeichen=44\n",
               {0, 0, 59, 0, {}, 44}}),
    [](const testing::TestParamInfo<ConfigCase>& info) { return name(info.param); });

TEST(ConfigReader, CutsLongNamesTo199Bytes) {
    const std::string name(300, 'n');
    tabwerk::ConversionState state;
    read(kTitle + name + ";0;1;1\n", state);
    // Ends the test before feld[1] is touched if the second slot is not there.
    ASSERT_EQ(state.spalten, 2);
    EXPECT_EQ(std::string(state.feld[1].name), name.substr(0, 199));
}

TEST(ConfigReader, ReadsLinesLongerThan2000Bytes) {
    // The blanks stand in front of the offset, so the value 1,5 lies beyond byte 3000 and is found
    // only if the line is kept whole.
    const std::string pad(3000, ' ');
    tabwerk::ConversionState state;
    read(kTitle + "Lang;" + pad + "1,5;2;1\n", state);
    ASSERT_EQ(state.spalten, 2);
    EXPECT_EQ(state.feld[1].offset, 1.5);
    EXPECT_EQ(state.feld[1].faktor, 2);
    EXPECT_EQ(state.spalten, 2);  // the rest of the long line is no second line
}

TEST(ConfigReader, ListsColumnsFromSlotOne) {
    tabwerk::ConversionState state;
    // The widths of the listing are minimums: 1e20 needs 28 characters and pushes the rest of its
    // row to the right. 0,0000005 shows as 0.000000 with six decimals.
    read(kTitle + "T1;0;1;1\n\"Druck\";1,5;-0,1;0\nX;1e20;0,0000005;-12\n", state);
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    tabwerk::print_listing(state, out);
    EXPECT_EQ(testutil::slurp(out),
              "   1                             T1        0.000000        1.000000   1\n"
              "   2                          Druck        1.500000       -0.100000   0\n"
              "   3                              X 100000000000000000000.000000        0.000000 -12\n");
    std::fclose(out);
}

}  // namespace
