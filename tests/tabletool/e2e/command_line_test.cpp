// Command line: argument positions, defaults and the messages of a run that
// cannot start.
#include <gtest/gtest.h>

#include <ostream>

#include "harness.h"
#include "target_program.h"

namespace e2e {
namespace {

// The title line counts as a column too, which is why the expected preludes speak of 2 columns for
// this one.
const std::string kConfig = "Kanal;Offset;Faktor;Ausgabe\nT1;0;1;1\n";
const std::string kRaw = "15.01.2010,12:00:00,4.25,\n";
// The table has ';' between fields and CRLF line ends whatever the raw file uses. 4.25 is an exact
// half at one decimal and is expected to round up to 4.3.
const std::string kTable = "Datum;Zeit;T1\r\n15.01.2010;12:00:00;4.3\r\n";
// A different configuration under the default name, to see which one is read.
const std::string kOtherConfig = "Kanal;Offset;Faktor;Ausgabe\nAnders;0;2;1\n";
// Factor 2 turns 4.25 into 8.5, so the value as well as the heading tells which configuration was
// read.
const std::string kOtherTable = "Datum;Zeit;Anders\r\n15.01.2010;12:00:00;8.5\r\n";

// Other tests build their expected output with listing(), so the helper itself is held against
// literal text here; otherwise they would only compare the program with an unchecked format.
TEST(CommandLine, ListingLineIsByteExact) {
    // "%4d %30s %15lf %15lf %3d\n", spelled out once by hand.
    EXPECT_EQ(listing(1, "T1", 0, 1, 1),
              "   1                             T1        0.000000        1.000000   1\n");
    const Conversion c = convert(kConfig, kRaw);
    EXPECT_EQ(c.out,
              "2 Spalten\n 2 gelesene Spalten\n"
              "   1                             T1        0.000000        1.000000   1\n"
              "Beginne mit konvertieren...\n");
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.table, kTable);
}

const std::string kUsage = "Benutzung:\ntabwerk <rohdatei> [configdatei] [zieldatei]\n";

// Every text of the program: ASCII and the single byte 0xF6, each line
// with its line end.
void expect_plain_lines(const std::string& text) {
    // Has to be an ASSERT, as back() on an empty string is undefined.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    for (const char c : text) {
        // Where char is signed, 0xF6 would be negative and would not equal the constant below.
        const auto b = static_cast<unsigned char>(c);
        EXPECT_TRUE(b == '\n' || (b >= 0x20 && b < 0x7F) || b == 0xF6) << "byte " << int(b);
    }
}

struct InfoCase {
    const char* name;
    std::vector<std::string> args;
    // Set for a word that asks for help only on Windows. Elsewhere the same word is a file name,
    // which the WordAsFile cases check.
    bool windows_only;
};

void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.name; }

class Info : public ::testing::TestWithParam<InfoCase> {};

TEST_P(Info, HelpAnswersWithoutTouchingFiles) {
    const InfoCase& c = GetParam();
    if (c.windows_only && !testsupport::target_windows()) GTEST_SKIP() << "/? is a Windows switch";
    // The sandbox stays empty, without even a configuration, so the answer must not depend on one.
    Sandbox box;
    const RunResult r = box.run(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.starts_with(kUsage)) << r.out;
    // The bare usage alone would pass the check above; the help has to go on well beyond it.
    EXPECT_GT(r.out.size(), kUsage.size() + 100) << r.out;
    expect_plain_lines(r.out);
    // The way to a raw file of that name as the system's shell writes it.
    const std::string way = testsupport::target_windows() ? ".\\--help" : "./--help";
    EXPECT_NE(r.out.find("als " + way + "."), std::string::npos) << r.out;
    // The call of many files and the decimal comma are described.
    EXPECT_NE(r.out.find("tabwerk [-c configdatei] [-o zielordner] [-j anzahl] [--] rohdatei...\n"), std::string::npos);
    EXPECT_NE(r.out.find("Dezimalzeichen=44"), std::string::npos);
    EXPECT_TRUE(box.names().empty());
}

INSTANTIATE_TEST_SUITE_P(CommandLine, Info,
                         ::testing::Values(InfoCase{"LongHelp", {"--help"}, false}, InfoCase{"ShortHelp", {"-h"}, false},
                                           InfoCase{"WindowsHelp", {"/?"}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, VersionIsTheProjectVersion) {
    Sandbox box;
    const RunResult r = box.run({"--version"});
    // TABWERK_VERSION has to be a string literal, as it is joined with its neighbours at compile
    // time.
    EXPECT_EQ(r.out, "tabwerk " TABWERK_VERSION "\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(box.names().empty());
}

TEST(CommandLine, HelpAndShortHelpAgree) {
    Sandbox box;
    EXPECT_EQ(box.run({"--help"}).out, box.run({"-h"}).out);
}

// Anything but the word alone is a command line as before: the words are
// file names.
struct WordAsFileCase {
    const char* name;
    std::vector<std::string> args;
    std::string out;
    int status;
};

void PrintTo(const WordAsFileCase& c, std::ostream* os) { *os << c.name; }

class WordAsFile : public ::testing::TestWithParam<WordAsFileCase> {};

TEST_P(WordAsFile, IsTakenAsAName) {
    const WordAsFileCase& c = GetParam();
    Sandbox box;
    box.write("cfg.txt", kConfig);
    // Real raw files with the names of the switches, so that a run that takes the word as a name
    // has something to convert.
    box.write("--help", kRaw);
    box.write("--version", kRaw);
    std::vector<std::string> args = c.args;
    // /? asks for help on Windows; there -? stands for another switch-like word.
    if (testsupport::target_windows() && args == std::vector<std::string>{"/?"}) args = {"-?"};
    const RunResult r = box.run(args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, c.status);
}

// The full output of a conversion that worked; the cases that use it show that no help or version
// text is mixed in.
const std::string kConverted = prelude(2, 2, listing(1, "T1", 0, 1, 1));

// The configuration is looked for before the raw file: roh.txt and --hilfe do not exist in the
// sandbox either, yet the message names the configuration. Since the sandbox has cfg.txt but no
// config.txt, a single word always ends with that message here.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, WordAsFile,
    ::testing::Values(
        WordAsFileCase{"DotSlashHelpIsTheRawFile", {"./--help", "cfg.txt", "out.csv"}, kConverted, 0},
        WordAsFileCase{"HelpWithConfigIsTheRawFile", {"--help", "cfg.txt", "out.csv"}, kConverted, 0},
        WordAsFileCase{"VersionWithConfigIsTheRawFile", {"--version", "cfg.txt"}, kConverted, 0},
        WordAsFileCase{"ShortHelpAsConfigIsLookedFor", {"roh.txt", "-h"}, "Configdatei -h nicht gefunden!\n", 255},
        WordAsFileCase{"OtherDashWordIsARawFile", {"--hilfe"}, "Configdatei config.txt nicht gefunden!\n", 255},
        WordAsFileCase{"SlashQuestionOnPosixIsARawFile", {"/?"},
                       "Configdatei config.txt nicht gefunden!\n", 255}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, NoArgumentPrintsUsage) {
    Sandbox box;
    // The default configuration is present, so the missing argument is the only reason to stop.
    // The check of the names shows that no temp.csv was started.
    box.write("config.txt", kConfig);
    const RunResult r = box.run({});
    EXPECT_EQ(r.out, kUsage);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(box.names(), std::vector<std::string>{"config.txt"});
}

// The sandbox holds two configurations that give different tables, so the output file and the
// configuration used can be told apart for each form of the call.
struct ArgCase {
    const char* name;
    std::vector<std::string> args;
    const char* output;  // where the table must appear
    const char* config;  // which configuration must have been used
};

void PrintTo(const ArgCase& c, std::ostream* os) { *os << c.name; }

class Arguments : public ::testing::TestWithParam<ArgCase> {};

TEST_P(Arguments, ReadAndWriteTheNamedFiles) {
    const ArgCase& c = GetParam();
    Sandbox box;
    box.write("roh.txt", kRaw);
    box.write("config.txt", kOtherConfig);
    box.write("meine.cfg", kConfig);
    const RunResult r = box.run(c.args);
    // Decides both expected texts below: column Anders with factor 2 for the default
    // configuration, T1 with factor 1 for the named one.
    const bool other = std::string(c.config) == "config.txt";
    EXPECT_EQ(r.out, prelude(2, 2, listing(1, other ? "Anders" : "T1", 0, other ? 2 : 1, 1)));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(box.read(c.output), other ? kOtherTable : kTable);
    // Of the two possible targets, the one not expected must be absent, for instance temp.csv when
    // a third argument names the table.
    for (const std::string n : {"temp.csv", "ziel.csv"}) {
        if (n != c.output) {
            EXPECT_FALSE(box.exists(n)) << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, Arguments,
    ::testing::Values(ArgCase{"RawOnlyUsesBothDefaults", {"roh.txt"}, "temp.csv", "config.txt"},
                      ArgCase{"TwoNamesWriteTempCsv", {"roh.txt", "meine.cfg"}, "temp.csv", "meine.cfg"},
                      ArgCase{"ThreeNames", {"roh.txt", "meine.cfg", "ziel.csv"}, "ziel.csv", "meine.cfg"},
                      ArgCase{"FourthIgnored", {"roh.txt", "meine.cfg", "ziel.csv", "mehr.csv"}, "ziel.csv",
                              "meine.cfg"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, ExistingOutputIsReplaced) {
    Sandbox box;
    box.write("roh.txt", kRaw);
    box.write("cfg.txt", kConfig);
    // A longer table before: nothing of it is left.
    box.write("out.csv", "Datum;Zeit;" + std::string(5000, 'a') + "\r\n");
    // All three names are given, so neither default is involved. The whole content is compared,
    // and a tail of the old 5000 characters would show.
    const RunResult r = box.run({"roh.txt", "cfg.txt", "out.csv"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(box.read("out.csv"), kTable);
}

struct MissingCase {
    const char* name;
    std::vector<std::string> args;
    // The complete output, so a case also fixes what must not be printed, such as a listing before
    // a missing configuration.
    std::string out;
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class MissingFile : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingFile, ReportsAndCreatesNoTable) {
    const MissingCase& c = GetParam();
    Sandbox box;
    box.write("cfg.txt", kConfig);
    box.write("roh.txt", kRaw);
    const RunResult r = box.run(c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, 255);
    // The exact list of names also rules out an empty table or a temporary file left behind by a
    // run that stopped.
    EXPECT_EQ(box.names(), (std::vector<std::string>{"cfg.txt", "roh.txt"}));
}

// A missing configuration gives its message alone, as there is nothing to list yet. A missing raw
// file is noticed only after the counts, the listing and the start line. That message names just
// the raw file, so its text is the same with out.csv and with the default target.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, MissingFile,
    ::testing::Values(
        MissingCase{"DefaultConfig", {"roh.txt"}, "Configdatei config.txt nicht gefunden!\n"},
        MissingCase{"NamedConfig", {"roh.txt", "fehlt.cfg", "out.csv"}, "Configdatei fehlt.cfg nicht gefunden!\n"},
        MissingCase{"RawAfterCountsAndListing",
                    {"fehlt.txt", "cfg.txt", "out.csv"},
                    prelude(2, 2, listing(1, "T1", 0, 1, 1)) +
                        "Eingabedatei fehlt.txt konnte nicht ge\xF6"
                        "ffnet werden!\n"},
        MissingCase{"RawWithDefaultOutput",
                    {"fehlt.txt", "cfg.txt"},
                    prelude(2, 2, listing(1, "T1", 0, 1, 1)) +
                        "Eingabedatei fehlt.txt konnte nicht ge\xF6"
                        "ffnet werden!\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
