// The conversion of console text for screens: Windows-1252 bytes for a UTF-8
// terminal (valid UTF-8 kept) and for a Windows console (UTF-16).
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

#include "console.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace {

// The bytes are std::string, not const char*, because a case may hold a NUL.
struct Utf8Case {
    const char* name;
    std::string in;
    std::string out;
};

// GoogleTest finds this by argument-dependent lookup and shows a failing case by its name instead
// of the struct's bytes.
void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class Utf8Terminal : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Terminal, ConvertsWhatIsNotUtf8) {
    const Utf8Case& c = GetParam();
    EXPECT_EQ(console::utf8_for_terminal(c.in.data(), c.in.size()), c.out);
}

// Literals are split after a hex escape when a hex digit follows, since \xF6ffnet would be read as
// one escape. In BothInOneLine, E4 needs continuation bytes and C3 is none, so E4 alone becomes C3
// A4; the pair C3 B6 is valid and stays; the last F6 becomes C3 B6.
INSTANTIATE_TEST_SUITE_P(
    Screen, Utf8Terminal,
    ::testing::Values(
        Utf8Case{"AsciiAsItIs", "Beginne mit konvertieren...\n", "Beginne mit konvertieren...\n"},
        Utf8Case{"ProgramsOwnUmlaut", "ge\xF6" "ffnet", "ge\xC3\xB6" "ffnet"},
        Utf8Case{"SpreadsheetNames", "Au\xDF" "en;L\xFC" "fter", "Au\xC3\x9F" "en;L\xC3\xBC" "fter"},
        Utf8Case{"Utf8NameKept", "L\xC3\xBC" "fter.txt", "L\xC3\xBC" "fter.txt"},
        Utf8Case{"BothInOneLine", "\xE4\xC3\xB6\xF6", "\xC3\xA4\xC3\xB6\xC3\xB6"},
        Utf8Case{"EuroAndQuotes", "\x80\x84\x93\x96\x99\x9F", "\xE2\x82\xAC\xE2\x80\x9E\xE2\x80\x9C\xE2\x80\x93\xE2\x84\xA2\xC5\xB8"},
        Utf8Case{"UnassignedBecomeControls", "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        Utf8Case{"FourByteKept", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        Utf8Case{"OverlongIsNotUtf8", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        Utf8Case{"OverlongThreeBytes", "\xE0\x80\xAF", "\xC3\xA0\xE2\x82\xAC\xC2\xAF"},
        Utf8Case{"SurrogateIsNotUtf8", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        Utf8Case{"BeyondU10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},
        Utf8Case{"CutOffAtTheEnd", "ab\xC3", "ab\xC3\x83"},
        Utf8Case{"LeadWithoutContinuation", "\xC3x", "\xC3\x83x"},
        Utf8Case{"NulAndControlsAsTheyAre", std::string("a\0\x1b\x7f", 4), std::string("a\0\x1b\x7f", 4)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Screen, WindowsConsoleGetsUtf16WithCrLf) {
    // The bytes after the line break take both routes: 0x80 and 0x9F map to characters beyond
    // Latin-1, 0x81 and 0xFF keep their value.
    const std::string in = "ge\xF6" "ffnet!\n\x80\x81\x9F\xFF";
    EXPECT_EQ(console::utf16_for_console(in.data(), in.size()), u"ge\u00F6ffnet!\r\n\u20AC\u0081\u0178\u00FF");
}

// One table for both sides: ASCII and Latin-1 as themselves, 0x80 to 0x9F
// each a character of its own.
TEST(Screen, Windows1252IsOneToOne) {
    std::set<char32_t> seen;
    // An int counter, since an unsigned char would wrap from 255 to 0 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
        const char32_t c = console::windows_1252(static_cast<unsigned char>(b));
        if (b < 0x80 || b >= 0xA0) {
            EXPECT_EQ(c, static_cast<char32_t>(b)) << b;
        }
        // Below 0x10000 a character fits one UTF-16 unit, without a surrogate pair.
        EXPECT_LT(c, 0x10000u) << b;
        seen.insert(c);
    }
    // Two bytes sharing a character would collapse in the set and leave fewer than 256.
    EXPECT_EQ(seen.size(), 256u);
}

// Windows' own conversion is the reference where it exists.
TEST(Screen, Windows1252AsWindowsConvertsIt) {
#ifdef _WIN32
    // Starts at 1; byte 0 is checked by Windows1252IsOneToOne.
    for (int b = 1; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        wchar_t wide[2] = {};
        // The length is given as 1, so no terminator is converted and the count is one unit.
        ASSERT_EQ(MultiByteToWideChar(1252, 0, &byte, 1, wide, 2), 1) << b;
        EXPECT_EQ(static_cast<char32_t>(wide[0]), console::windows_1252(static_cast<unsigned char>(b))) << b;
    }
#else
    GTEST_SKIP() << "MultiByteToWideChar is Windows' own";
#endif
}

}  // namespace
