// Console text on a terminal: converted for a UTF-8 terminal, the bytes for
// any other; the table is the same either way.
#include <gtest/gtest.h>

#include <ostream>
#include <utility>

#include "harness.h"
#include "target_program.h"

namespace e2e {
namespace {

// A spreadsheet's export in Windows-1252, and a raw file whose name is UTF-8.
const std::string kConfig = "Kanal;Offset;Faktor;Ausgabe\nAu\xDF" "en;0;1;1\nL\xC3\xBC" "fter;0;1;1\n";
const std::string kRaw = "15.01.2010,12:00:00,1,2,\n";
const std::string kRawName = "r\xC3\xB6h.txt";

std::string bytes_out(const std::string& raw_name) {
    return prelude(3, 3, listing(1, "Au\xDF" "en", 0, 1, 1) + listing(2, "L\xC3\xBC" "fter", 0, 1, 1)) +
           (raw_name == kRawName ? ""
                                 : "Eingabedatei " + raw_name + " konnte nicht ge\xF6" "ffnet werden!\n");
}

// The listing pads by bytes, as before; the Windows-1252 name keeps its
// place on the screen, the UTF-8 one stands one column further right.
std::string utf8_out(const std::string& raw_name) {
    std::string s = bytes_out(raw_name);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"Au\xDF", "Au\xC3\x9F"}, {"ge\xF6", "ge\xC3\xB6"}}) {
        if (const auto at = s.find(from); at != std::string::npos) s.replace(at, from.size(), to);
    }
    return s;
}

// Windows-1252 umlauts as a UTF-8 terminal shows them.
std::string console_utf8(std::string s) {
    for (std::size_t at; (at = s.find('\xFC')) != std::string::npos;) s.replace(at, 1, "\xC3\xBC");
    return s;
}

struct TerminalCase {
    const char* name;
    const char* lc_all;
    bool utf8;
};

void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.name; }

class OnTerminal : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(OnTerminal, MessagesAndTable) {
    if (testsupport::target_windows()) GTEST_SKIP() << "a terminal under wine is a console of wine's drawing";
    const TerminalCase& c = GetParam();
    for (const std::string& raw_name : {kRawName, std::string("fehlt.txt")}) {
        SCOPED_TRACE(raw_name);
        Sandbox box;
        box.write("cfg.txt", kConfig);
        box.write(kRawName, kRaw);
        const RunResult r = box.run_on_terminal({raw_name, "cfg.txt", "out.csv"}, c.lc_all);
        // A complete run closes on a terminal with its counts.
        const std::string closing =
            raw_name == kRawName ? "1 Zeile geschrieben, davon 0 L\xFC" "ckenzeilen; 0 Zeilen \xFC" "bersprungen.\n"
                                 : "";
        EXPECT_EQ(r.out, c.utf8 ? utf8_out(raw_name) + console_utf8(closing) : bytes_out(raw_name) + closing);
        EXPECT_EQ(r.status, raw_name == kRawName ? 0 : 255);
        if (raw_name == kRawName) {
            EXPECT_EQ(box.read("out.csv"), "Datum;Zeit;Au\xDF" "en;L\xC3\xBC" "fter\r\n15.01.2010;12:00:00;1.0;2.0\r\n");
        }
        // A pipe gets the bytes whatever the locale says.
        EXPECT_EQ(box.run({raw_name, "cfg.txt", "out.csv"}).out, bytes_out(raw_name));
    }
}

INSTANTIATE_TEST_SUITE_P(Screen, OnTerminal,
                         ::testing::Values(TerminalCase{"CUtf8", "C.UTF-8", true}, TerminalCase{"C", "C", false},
                                           TerminalCase{"Posix", "POSIX", false},
                                           TerminalCase{"MissingUtf8Locale", "xx_XX.UTF-8", true},
                                           TerminalCase{"MissingLatin1Locale", "xx_XX.ISO-8859-1", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Screen, HelpOnUtf8Terminal) {
    if (testsupport::target_windows()) GTEST_SKIP() << "a terminal under wine is a console of wine's drawing";
    Sandbox box;
    const std::string bytes = box.run({"--help"}).out;
    const RunResult r = box.run_on_terminal({"--help"}, "C.UTF-8");
    ASSERT_NE(bytes.find('\xF6'), std::string::npos);
    std::string want = bytes;
    want.replace(want.find('\xF6'), 1, "\xC3\xB6");
    EXPECT_EQ(r.out, want);
    EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace e2e
