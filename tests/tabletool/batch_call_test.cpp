/*
 * Checks how command-line words become a batch call, how a raw file's name becomes its table's
 * name, and how wildcard words are expanded. The first two are driven by tables of cases: each row
 * runs as a test of its own, named after its first field. To cover a new input, add a row; the
 * test bodies stay as they are. The wildcard test has one form for Windows and another for other
 * systems, since the expected result differs.
 */
#include "batch_call.h"
#include "wildcards.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include "temp_dir.h"

#include <ostream>
#include <utility>
#include <string>
#include <vector>

namespace tabwerk {
namespace {

// Builds what main would receive: the program name in front and a null pointer behind, which the
// count leaves out, so {"-j"} arrives as argc 2. The pointers lead into the local copy of the
// words and are valid only during this call.
BatchWords read(std::vector<std::string> words, BatchCall& out) {
    words.insert(words.begin(), "tabwerk");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return read_batch_call(static_cast<int>(words.size()), argv.data(), out);
}

// The fields after want are compared only when want is BatchWords::ok. A jobs value of 0 there
// means that the words set no number of jobs.
struct CallCase {
    const char* name;
    std::vector<std::string> words;
    BatchWords want;
    std::string config;
    std::string output_dir;
    int jobs;
    std::vector<std::string> raw_files;
};

// For rows whose result is not ok: the blank fields are placeholders that AreRead never compares.
// With ok they would count as real expectations, among them an empty config name and no raw files.
CallCase without_values(const char* name, std::vector<std::string> words, BatchWords want) {
    return {name, std::move(words), want, "", "", 0, {}};
}

// GoogleTest finds this overload through the namespace of its argument and prints the row's name
// in messages instead of a dump of the object's bytes.
void PrintTo(const CallCase& c, std::ostream* os) { *os << c.name; }

class Words : public testing::TestWithParam<CallCase> {};

TEST_P(Words, AreRead) {
    const CallCase& c = GetParam();
    BatchCall got;
    // ASSERT rather than EXPECT: after a wrong result the fields below would only add misleading
    // failures.
    ASSERT_EQ(read(c.words, got), c.want);
    if (c.want != BatchWords::ok) return;
    EXPECT_EQ(got.config, c.config);
    EXPECT_EQ(got.output_dir, c.output_dir);
    EXPECT_EQ(got.jobs, c.jobs);
    EXPECT_EQ(got.raw_files, c.raw_files);
}

// The first word decides: with an option such as -c or -j in front the call is a batch, while a
// file name, --help or -- in front leaves it to the single run, even if -c follows later. Without
// -c the config is config.txt. Jobs run from 1 to 256 in plain decimal digits, so 256 passes while
// 0, 257, +2 and 0x10 give the usage.
const CallCase kCalls[] = {
    // The single run's command lines stay its own.
    without_values("SingleRun", {"roh.txt", "cfg.txt", "out.csv"}, BatchWords::not_batch),
    without_values("SingleRunWithOptionLater", {"roh.txt", "-c", "cfg.txt"}, BatchWords::not_batch),
    without_values("HelpIsSingle", {"--help"}, BatchWords::not_batch),
    without_values("DashDashFirstIsSingle", {"--", "roh.txt"}, BatchWords::not_batch),
    without_values("NoArguments", {}, BatchWords::not_batch),
    // The batch call.
    {"ConfigShort", {"-c", "k.txt", "a.txt", "b.txt"}, BatchWords::ok, "k.txt", "", 0, {"a.txt", "b.txt"}},
    {"ConfigLong", {"--config", "k.txt", "a.txt"}, BatchWords::ok, "k.txt", "", 0, {"a.txt"}},
    {"AllOptions", {"-c", "k", "-o", "aus", "-j", "8", "a"}, BatchWords::ok, "k", "aus", 8, {"a"}},
    {"LongOptions", {"--output-dir", "aus", "--jobs", "256", "a"}, BatchWords::ok, "config.txt", "aus", 256, {"a"}},
    {"OptionBetweenFiles", {"-j", "2", "a", "-o", "aus", "b"}, BatchWords::ok, "config.txt", "aus", 2, {"a", "b"}},
    {"DashDashEndsOptions", {"-j", "1", "--", "-x", "--", "-c"}, BatchWords::ok, "config.txt", "", 1, {"-x", "--", "-c"}},
    {"LoneDashIsAFile", {"-j", "1", "-"}, BatchWords::ok, "config.txt", "", 1, {"-"}},
    {"ValueMayStartWithDash", {"-o", "-aus", "a"}, BatchWords::ok, "config.txt", "-aus", 0, {"a"}},
    {"LaterValueWins", {"-j", "2", "-j", "3", "a"}, BatchWords::ok, "config.txt", "", 3, {"a"}},
    // The usage.
    without_values("NoRawFile", {"-c", "k.txt"}, BatchWords::usage),
    without_values("NoRawFileAfterDashDash", {"-j", "4", "--"}, BatchWords::usage),
    without_values("MissingValue", {"-j"}, BatchWords::usage),
    without_values("MissingValueAtEnd", {"-c", "k", "a", "-o"}, BatchWords::usage),
    without_values("UnknownOption", {"-c", "k", "-x", "a"}, BatchWords::usage),
    without_values("UnknownLongOption", {"-c", "k", "--jobs=2", "a"}, BatchWords::usage),
    without_values("JobsZero", {"-j", "0", "a"}, BatchWords::usage),
    without_values("Jobs257", {"-j", "257", "a"}, BatchWords::usage),
    without_values("JobsHuge", {"-j", "99999999999999999999", "a"}, BatchWords::usage),
    without_values("JobsNegative", {"-j", "-1", "a"}, BatchWords::usage),
    without_values("JobsPlus", {"-j", "+2", "a"}, BatchWords::usage),
    without_values("JobsHex", {"-j", "0x10", "a"}, BatchWords::usage),
    without_values("JobsBlank", {"-j", " 2", "a"}, BatchWords::usage),
    without_values("JobsEmpty", {"-j", "", "a"}, BatchWords::usage),
    without_values("JobsFraction", {"-j", "2.0", "a"}, BatchWords::usage),
};

// GoogleTest requires names that are unique within the table and made of letters, digits and
// underscores. A row can be run alone by its full name, such as BatchCall/Words.AreRead/JobsZero.
INSTANTIATE_TEST_SUITE_P(BatchCall, Words, testing::ValuesIn(kCalls),
                         [](const testing::TestParamInfo<CallCase>& i) { return std::string(i.param.name); });

// An empty output_dir asks for the table beside its raw file; otherwise the raw file's own folder
// is dropped.
struct NameCase {
    const char* name;
    const char* raw_file;
    const char* output_dir;
    const char* want;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class TableName : public testing::TestWithParam<NameCase> {};

TEST_P(TableName, ReplacesTheLastExtension) {
    const NameCase& c = GetParam();
    EXPECT_EQ(table_name_for(c.raw_file, c.output_dir), c.want);
}

#ifdef _WIN32
// A macro, not a constant, because the rows join it to neighbouring literals at compile time:
// "aus" SEP "a.csv" becomes aus/a.csv or aus\a.csv.
#define SEP "\\"
#else
#define SEP "/"
#endif

// Only the last dot of the last path part starts an extension, and not when it leads the name:
// a.b.txt gives a.b.csv, .log gives .log.csv, and daten.2026/messung just gains .csv. A separator
// already ending the output folder is kept, not doubled.
const NameCase kNames[] = {
    {"OneExtension", "a.txt", "", "a.csv"},
    {"TwoExtensions", "a.b.txt", "", "a.b.csv"},
    {"NoExtension", "messung", "", "messung.csv"},
    {"HiddenName", ".log", "", ".log.csv"},
    {"CsvStaysCsv", "a.csv", "", "a.csv"},
    {"TrailingDot", "a.", "", "a.csv"},
    {"BesideItsRawFile", "daten/2026-12-01.txt", "", "daten/2026-12-01.csv"},
    {"DotInFolderOnly", "daten.2026/messung", "", "daten.2026/messung.csv"},
    {"AbsolutePath", "/var/log/t.dat", "", "/var/log/t.csv"},
    {"IntoFolder", "daten/a.txt", "aus", "aus" SEP "a.csv"},
    {"IntoFolderWithSeparator", "daten/a.txt", "aus/", "aus/a.csv"},
    {"IntoRoot", "a.txt", "/", "/a.csv"},
#ifdef _WIN32
    {"BackslashFolder", "daten\\a.txt", "", "daten\\a.csv"},
    {"DriveRelative", "c:a.txt", "", "c:a.csv"},
    {"IntoFolderWithBackslash", "a.txt", "d:\\aus\\", "d:\\aus\\a.csv"},
#endif
};

INSTANTIATE_TEST_SUITE_P(BatchCall, TableName, testing::ValuesIn(kNames),
                         [](const testing::TestParamInfo<NameCase>& i) { return std::string(i.param.name); });

#ifdef _WIN32
// cmd.exe hands the pattern on: tabwerk expands it, sorted without regard to
// case, and leaves a pattern that matches nothing for the open to refuse.
TEST(Wildcards, AreExpandedSortedWithoutCase) {
    testsupport::TempDir dir;
    for (const char* f : {"b.txt", "A.txt", "c.dat", "mit blank.txt"}) dir.write(f, "x");
    // This folder matches *.txt too but is missing from want: only files are expanded.
    CreateDirectoryA((dir.path() + "\\ordner.txt").c_str(), nullptr);
    const std::string d = dir.path() + "\\";
    const std::vector<std::string> got = expand_wildcards({d + "*.txt", "plain.txt", d + "*.none", d + "?.dat"});
    // Sorting stays within one pattern's matches, and the words keep their order, so c.dat comes
    // last. plain.txt passes through although no such file was written.
    const std::vector<std::string> want = {d + "A.txt", d + "b.txt", d + "mit blank.txt", "plain.txt", d + "*.none",
                                           d + "c.dat"};
    EXPECT_EQ(got, want);
}
#else
// A POSIX shell expands patterns before the program starts, so a * or ? that still arrives belongs
// to a file's real name and must come back unchanged.
TEST(Wildcards, ReachUsOnlyAsPartsOfNames) {
    const std::vector<std::string> words = {"*.txt", "a?.txt", "b.txt"};
    EXPECT_EQ(expand_wildcards(words), words);
}
#endif

}  // namespace
}  // namespace tabwerk
