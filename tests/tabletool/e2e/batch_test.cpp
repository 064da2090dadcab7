// Many raw files in one call: every table byte for byte and in its times the
// one a single run writes, the lines in the order of the files, and the
// checks that refuse a call before any table is touched.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "target_program.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

using Files = std::vector<std::pair<std::string, std::string>>;

// The example's logger: ';' between fields, decimal commas, a title line.
const std::string kSemicolonConfig =
    "Kanal;Offset;Faktor;Ausgabe\n\"Separator=59\";;;\nMinzeit=1800\nT_innen;0;1;1\nFeuchte;0;0,1;1\n";
// Sets no separator, so the default comma applies to the raw files, while the numbers in the
// configuration itself are written with decimal commas.
const std::string kCommaConfig = "Kanal;Offset;Faktor;Ausgabe\nA;0;1;1\nB;2,5;-2;1\n";

// A title line, then one record every ten minutes; 144 steps fill a day. lines counts steps, not
// records: the pause leaves out five of them.
std::string semicolon_day(int day, int lines) {
    std::string s = "Datum;Zeit;T_innen;Feuchte\n";
    for (int i = 0; i < lines; ++i) {
        char line[80];
        std::snprintf(line, sizeof line, "%02d.03.2026;%02d:%02d:00;20,%d;%d;\n", day, i / 6 % 24, i % 6 * 10, i % 10,
                      600 + i);
        s += line;
        // With the loop's own increment i goes from 7 to 13, from 01:10 to 02:10. These 3600
        // seconds exceed the Minzeit of 1800.
        if (i == 7) i += 5;  // a pause longer than Minzeit: a gap row
    }
    return s;
}

// One record per second and no title line. The date stays fixed, so beyond 86400 lines the clock
// starts again at 00:00:00 on the same day.
std::string comma_day(int day, int lines) {
    std::string s;
    for (int i = 0; i < lines; ++i) {
        char line[80];
        std::snprintf(line, sizeof line, "%02d.10.2026,%02d:%02d:%02d,%d.25,-%d,\n", day, i / 3600 % 24, i / 60 % 60,
                      i % 60, i, i % 7);
        s += line;
    }
    return s;
}

struct FolderCase {
    const char* name;
    std::string config;
    Files raw;  // in the order of the arguments
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

// Taken once for the whole process, so the single runs and the batch runs start from raw files
// with identical times and their tables' times can be compared for equality.
const fs::file_time_type kRawTime = fs::file_time_type::clock::now() - std::chrono::hours(24 * 40);

void lay_out(const Sandbox& box, const FolderCase& c) {
    fs::create_directories(box.path("daten"));
    box.write("cfg.txt", c.config);
    for (std::size_t i = 0; i < c.raw.size(); ++i) {
        box.write("daten/" + c.raw[i].first, c.raw[i].second);
        // Has to follow the write, which sets the time itself. The 97 seconds between files make a
        // table with another file's time stand out.
        fs::last_write_time(box.path("daten/" + c.raw[i].first), kRawTime + std::chrono::seconds(97 * i));
    }
}

// Only the last extension is replaced: b.log.txt gives b.log.csv. Without a dot rfind returns
// npos, substr keeps the whole name and c gives c.csv. Expects a bare file name, since a dot in a
// folder name would be taken for the extension.
std::string table_of(const std::string& raw) { return raw.substr(0, raw.rfind('.')) + ".csv"; }

std::vector<std::string> batch_args(const FolderCase& c, const std::string& jobs) {
    std::vector<std::string> args = {"-c", "cfg.txt", "-j", jobs};
    for (const auto& f : c.raw) args.push_back("daten/" + f.first);
    return args;
}

// The sizes differ widely, so with eight jobs the files need not finish in the order given. 29
// March 2026 is the day Europe/Berlin changes to summer time, and its records include times from
// 02:10 to 02:50 that the clock skips. leer.txt has a title but no records.
const FolderCase kFolders[] = {
    {"ExampleFormat", kSemicolonConfig, {{"0301.txt", semicolon_day(1, 40)}, {"0302.txt", semicolon_day(2, 144)},
                                         {"0329.txt", semicolon_day(29, 144)}, {"leer.txt", "Datum;Zeit\n"}}},
    {"CommaFiles", kCommaConfig, {{"a.txt", comma_day(1, 500)}, {"b.log.txt", comma_day(2, 3)}, {"c", comma_day(3, 70)},
                                  {"d.dat", comma_day(25, 4000)}}},
};

class Folder : public testing::TestWithParam<FolderCase> {};

TEST_P(Folder, GivesTheTablesOfSingleRuns) {
    const FolderCase& c = GetParam();
    // Single runs, one after the other.
    Sandbox single;
    lay_out(single, c);
    std::string prelude_text;
    for (const auto& f : c.raw) {
        const RunResult r =
            single.run({"daten/" + f.first, "cfg.txt", "daten/" + table_of(f.first)}, "Europe/Berlin");
        ASSERT_EQ(r.status, 0) << r.out;
        // Each single run prints the same text, as the configuration is the same; the batch call
        // has to print it once, before its file lines.
        prelude_text = r.out;
    }
    std::string lines;
    for (const auto& f : c.raw) lines += "daten/" + f.first + " -> daten/" + table_of(f.first) + "\n";
    for (const char* jobs : {"1", "8"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        // A new folder for each number of jobs, so that tables left by the first call cannot
        // satisfy the checks of the second.
        Sandbox box;
        lay_out(box, c);
        const RunResult r = box.run(batch_args(c, jobs), "Europe/Berlin");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, prelude_text + lines + std::to_string(c.raw.size()) + " Tabellen geschrieben, 0 Fehler.\n");
        for (const auto& f : c.raw) {
            const std::string t = "daten/" + table_of(f.first);
            EXPECT_EQ(box.read(t), single.read(t)) << t;
            EXPECT_EQ(fs::last_write_time(box.path(t)), fs::last_write_time(single.path(t))) << t;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Batch, Folder, testing::ValuesIn(kFolders),
                         [](const testing::TestParamInfo<FolderCase>& i) { return std::string(i.param.name); });

// The usual prelude of kCommaConfig, as a single run prints it.
std::string comma_prelude() {
    return prelude(3, 3, listing(1, "A", 0, 1, 1) + listing(2, "B", 2.5, -2, 1));
}

TEST(Batch, AFailingFileStopsNoOther) {
    Sandbox box;
    box.write("cfg.txt", kCommaConfig);
    box.write("a.txt", comma_day(1, 10));
    box.write("c.txt", comma_day(3, 10));
    const RunResult r = box.run({"-c", "cfg.txt", "a.txt", "fehlt.txt", "c.txt"});
    // The program's status -1 arrives as its low byte, 255.
    EXPECT_EQ(r.status, 255);
    // The line naming the table comes before the error about its raw file. The literal is split
    // after \xF6 because the following f is a hex digit and would be read as part of the escape.
    EXPECT_EQ(r.out, comma_prelude() +
                         "a.txt -> a.csv\n"
                         "fehlt.txt -> fehlt.csv\n"
                         "Eingabedatei fehlt.txt konnte nicht ge\xF6" "ffnet werden!\n"
                         "c.txt -> c.csv\n"
                         "2 Tabellen geschrieben, 1 Fehler.\n");
    EXPECT_TRUE(box.exists("a.csv"));
    EXPECT_TRUE(box.exists("c.csv"));
    EXPECT_FALSE(box.exists("fehlt.csv"));
}

// The folder is listed once for all of its tables' sweeps: the leftovers of
// a killed run are removed for every table converted, and no other file.
TEST(Batch, LeftoversOfEveryTableAreRemoved) {
    if (testsupport::target_windows()) GTEST_SKIP() << "POSIX locks (the unit tests cover Windows)";
    Sandbox box;
    box.write("cfg.txt", kCommaConfig);
    box.write("a.txt", comma_day(1, 10));
    box.write("b.txt", comma_day(2, 10));
    // Both end in eight characters after the last '-'. In the names to be kept, one ending is
    // shorter and the other belongs to c.csv, a table this call does not write.
    const std::vector<std::string> gone = {".a.csv.tabwerk-k1lled00", ".b.csv.tabwerk-0000000z"};
    const std::vector<std::string> kept = {".a.csv.tabwerk-short", ".c.csv.tabwerk-k1lled00"};
    for (const std::string& name : gone) box.write(name, "Datum;Zeit;A;B\r\n");
    for (const std::string& name : kept) box.write(name, "x");
    const RunResult r = box.run({"-c", "cfg.txt", "-j", "2", "a.txt", "b.txt"});
    EXPECT_EQ(r.status, 0) << r.out;
    for (const std::string& name : gone) EXPECT_FALSE(box.exists(name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(box.exists(name)) << name;
}

TEST(Batch, OneTableAndTheConfigurationPassedOver) {
    Sandbox box;
    box.write("config.txt", kCommaConfig);
    box.write("a.txt", comma_day(1, 10));
    fs::create_directories(box.path("aus"));
    // Without -c the configuration is config.txt, which is also given as a raw file here, as a
    // pattern like *.txt would do. It counts neither as a table nor as an error, and the status
    // stays 0.
    const RunResult r = box.run({"-o", "aus", "a.txt", "config.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, comma_prelude() +
                         "a.txt -> aus" + std::string(testsupport::target_windows() ? "\\" : "/") + "a.csv\n"
                         "config.txt ist die Configdatei und wird \xFC" "bergangen.\n"
                         "1 Tabelle geschrieben, 0 Fehler.\n");
    EXPECT_TRUE(box.exists("aus/a.csv"));
    EXPECT_FALSE(box.exists("a.csv"));
    EXPECT_FALSE(box.exists("aus/config.csv"));
}

// Lines in the order of the files however long each takes.
TEST(Batch, LinesKeepTheOrderOfTheFiles) {
    Sandbox box;
    box.write("cfg.txt", kCommaConfig);
    std::vector<std::string> args = {"-c", "cfg.txt", "-j", "8"};
    std::string want = comma_prelude();
    for (int i = 0; i < 12; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        // The first file is by far the longest, so with eight jobs the short ones behind it are
        // likely to be done earlier. Their lines must still wait for it.
        box.write(name, comma_day(1, i == 0 ? 200000 : i == 5 ? 50000 : 5));
        args.push_back(name);
        want += name + " -> f" + std::to_string(i) + ".csv\n";
    }
    const RunResult r = box.run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, want + "12 Tabellen geschrieben, 0 Fehler.\n");
}

// Refused before any table is touched: the call's message, status -1, and
// every file as it was.
struct RefusedCase {
    const char* name;
    std::vector<std::string> args;
    std::string message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class Refused : public testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, BeforeAnyTableIsTouched) {
    const RefusedCase& c = GetParam();
    Sandbox box;
    box.write("cfg.txt", kCommaConfig);
    box.write("a.txt", comma_day(1, 10));
    box.write("a.dat", comma_day(2, 10));
    box.write("b.txt", comma_day(3, 10));
    // Stands where the table of b.txt would go. Its old content shows whether a refused call has
    // already written.
    box.write("b.csv", "Datum;Zeit;alt\r\n");
    box.write("x.csv", "Datum;Zeit;A;B\r\n01.10.2026;00:00:00;1.3;4.0\r\n");
    const std::vector<std::string> before = box.names();
    const RunResult r = box.run(c.args);
    EXPECT_EQ(r.status, 255);
    // The counts and the listing are still printed, but the refusal comes before the start line,
    // so kStart is cut from the end of the prelude.
    EXPECT_EQ(r.out, comma_prelude().substr(0, comma_prelude().size() - kStart.size()) + c.message);
    EXPECT_EQ(box.names(), before);
    // Comparing names alone would miss a table that was overwritten in place.
    EXPECT_EQ(box.read("b.csv"), "Datum;Zeit;alt\r\n");
}

// In the first three cases b.txt comes first and has a usable target at that point, so b.csv would
// be replaced if files were converted while the list is still being checked. ./b.txt is the same
// file under a second spelling, and the message uses that spelling. x.csv as a raw file would have
// itself as its table.
const RefusedCase kRefused[] = {
    {"TwoRawFilesOneTable", {"-c", "cfg.txt", "b.txt", "a.txt", "a.dat"},
     "Mehrere Rohdateien erg\xE4" "ben dieselbe Zieldatei a.csv!\n"},
    {"SameTableByTwoPaths", {"-c", "cfg.txt", "b.txt", "./b.txt"},
     "Mehrere Rohdateien erg\xE4" "ben dieselbe Zieldatei ./b.csv!\n"},
    {"TableIsARawFile", {"-c", "cfg.txt", "b.txt", "x.csv"}, "Zieldatei x.csv ist zugleich Eingabe- oder Configdatei!\n"},
    {"NoSuchOutputFolder", {"-c", "cfg.txt", "-o", "fehlt", "a.txt"}, "Zielordner fehlt nicht gefunden!\n"},
};

INSTANTIATE_TEST_SUITE_P(Batch, Refused, testing::ValuesIn(kRefused),
                         [](const testing::TestParamInfo<RefusedCase>& i) { return std::string(i.param.name); });

// a.txt leads to a.csv, which is the configuration of this very call; it has to come through
// unchanged.
TEST(Batch, TableThatIsTheConfigurationIsRefused) {
    Sandbox box;
    box.write("a.csv", kCommaConfig);
    box.write("a.txt", comma_day(1, 10));
    const RunResult r = box.run({"-c", "a.csv", "a.txt"});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("Zieldatei a.csv ist zugleich Eingabe- oder Configdatei!\n"), std::string::npos) << r.out;
    EXPECT_EQ(box.read("a.csv"), kCommaConfig);
}

const std::string kBatchUsage =
    "Benutzung:\ntabwerk <rohdatei> [configdatei] [zieldatei]\n"
    "tabwerk [-c configdatei] [-o zielordner] [-j anzahl] [--] rohdatei...\n";

// A count of 0, -c without a value, no raw file, an unknown switch and a count with trailing text.
// The folder is empty, so even the calls naming cfg.txt must give the usage and not a message
// about a file that cannot be found.
TEST(Batch, WordsThatAreNoCallGiveTheUsage) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"-j", "0", "a.txt"}, {"-c"}, {"-c", "cfg.txt"}, {"-c", "cfg.txt", "-x", "a.txt"}, {"-j", "2x", "a"}}) {
        Sandbox box;
        const RunResult r = box.run(args);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, kBatchUsage);
        EXPECT_EQ(box.names(), std::vector<std::string>{});
    }
}

// cmd.exe hands the wildcards on: tabwerk expands them itself.
TEST(Batch, WildcardsOnWindows) {
    if (!testsupport::target_windows()) GTEST_SKIP() << "a POSIX shell expands wildcards itself";
    Sandbox box;
    box.write("cfg.txt", kCommaConfig);
    fs::create_directories(box.path("daten"));
    box.write("daten/B tag.txt", comma_day(2, 10));
    box.write("daten/a.txt", comma_day(1, 10));
    box.write("daten/c.dat", comma_day(3, 10));
    // Matches are ordered without regard to case: by byte values "B tag.txt" would come before
    // "a.txt". A pattern without a match stays in the list as a name and becomes an ordinary error
    // for that one file, which gives status 255 while the other two tables are written.
    const RunResult r = box.run({"-c", "cfg.txt", "daten\\*.txt", "daten\\*.none"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, comma_prelude() +
                         "daten\\a.txt -> daten\\a.csv\n"
                         "daten\\B tag.txt -> daten\\B tag.csv\n"
                         "daten\\*.none -> daten\\*.csv\n"
                         "Eingabedatei daten\\*.none konnte nicht ge\xF6" "ffnet werden!\n"
                         "2 Tabellen geschrieben, 1 Fehler.\n");
    EXPECT_TRUE(box.exists("daten/a.csv"));
    EXPECT_TRUE(box.exists("daten/B tag.csv"));
}

}  // namespace
}  // namespace e2e
