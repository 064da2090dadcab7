// Files: the output table never replaces an input, failures to create,
// write or read, and the output table's file times.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "harness.h"

namespace e2e {
namespace {

// Checks how the converter treats the files themselves: refusing an output that is one of the
// inputs, reporting failures to create, write or read, and setting the times of the finished
// table. Most tests write this configuration and the raw data below into a fresh Sandbox, change
// one thing about the files and run the program there. The console text is the shared prelude
// followed by one error line, except where the configuration cannot be read. Failures are expected
// to exit with 255.
const std::string kConfig = "Kanal;Offset;Faktor;Ausgabe\nT1;0;1;1\n";
const std::string kRaw = "15.01.2010,12:00:00,1,\n15.01.2010,12:10:00,2,\n";
// Title and T1 are both counted and stored, hence 2 and 2. It ends with the start message, so an
// error line after it means the configuration had already been read and listed.
const std::string kPrelude = prelude(2, 2, listing(1, "T1", 0, 1, 1));

struct SameCase {
    const char* name;
    // Empty means no link is made and the output name reaches the input directly.
    const char* link_kind;  // "", "symlink" or "hardlink"
    const char* target;     // the input the output name leads to
    const char* output;     // the output name given on the command line
};

void PrintTo(const SameCase& c, std::ostream* os) { *os << c.name; }

class OutputIsInput : public ::testing::TestWithParam<SameCase> {};

TEST_P(OutputIsInput, RefusedAndInputsUnchanged) {
    const SameCase& c = GetParam();
    Sandbox box;
    box.write("cfg.txt", kConfig);
    box.write("roh.txt", kRaw);
    const std::string kind = c.link_kind;
    if (kind == "symlink") {
        // A symlink stores its target as text and resolves it from its own directory, so the bare
        // file name is right here, while link() below needs full paths for both.
        ASSERT_EQ(symlink(c.target, box.path(c.output).c_str()), 0);
    } else if (kind == "hardlink") {
        ASSERT_EQ(link(box.path(c.target).c_str(), box.path(c.output).c_str()), 0);
    }
    const RunResult r = box.run({"roh.txt", "cfg.txt", c.output});
    // The message repeats the name as typed, not the file it leads to.
    EXPECT_EQ(r.out, kPrelude + "Zieldatei " + c.output + " ist zugleich Eingabe- oder Configdatei!\n");
    EXPECT_EQ(r.status, 255);
    // The refusal has to come before the output is opened for writing, as truncating it would
    // already empty the input.
    EXPECT_EQ(box.read("cfg.txt"), kConfig);
    EXPECT_EQ(box.read("roh.txt"), kRaw);
}

// "./roh.txt" and the links have names that differ from the input's, so comparing names alone
// would miss them. A hard link does not even have a target path to follow.
INSTANTIATE_TEST_SUITE_P(Files, OutputIsInput,
                         ::testing::Values(SameCase{"RawFile", "", "roh.txt", "roh.txt"},
                                           SameCase{"ConfigFile", "", "cfg.txt", "cfg.txt"},
                                           SameCase{"RawUnderOtherName", "", "roh.txt", "./roh.txt"},
                                           SameCase{"SymlinkToRaw", "symlink", "roh.txt", "link.csv"},
                                           SameCase{"SymlinkToConfig", "symlink", "cfg.txt", "link.csv"},
                                           SameCase{"HardLinkToRaw", "hardlink", "roh.txt", "hard.csv"},
                                           SameCase{"HardLinkToConfig", "hardlink", "cfg.txt", "hard.csv"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Files, OutputThatCannotBeCreated) {
    // The first name is an existing directory, the second lies in a directory that does not exist.
    for (const std::string output : {"ordner", "fehlt/out.csv"}) {
        Sandbox box;
        box.write("cfg.txt", kConfig);
        box.write("roh.txt", kRaw);
        ASSERT_EQ(mkdir(box.path("ordner").c_str(), 0700), 0);
        const RunResult r = box.run({"roh.txt", "cfg.txt", output});
        EXPECT_EQ(r.out, kPrelude + "Zieldatei " + output + " konnte nicht angelegt werden!\n") << output;
        EXPECT_EQ(r.status, 255) << output;
        // The failed run must leave nothing behind, such as a partly written file.
        EXPECT_EQ(box.names(), (std::vector<std::string>{"cfg.txt", "ordner", "roh.txt"})) << output;
    }
}

TEST(Files, WriteFailureIsReported) {
    Sandbox box;
    box.write("cfg.txt", kConfig);
    box.write("roh.txt", kRaw);
    // On Linux this device can be opened, but writes to it fail as on a full disk. A table this
    // small can stay in a buffer until it is flushed, so the error may show up no earlier than
    // that.
    const RunResult r = box.run({"roh.txt", "cfg.txt", "/dev/full"});
    EXPECT_EQ(r.out, kPrelude + "Fehler beim Schreiben von /dev/full!\n");
    EXPECT_EQ(r.status, 255);
}

// Linux lets a directory be opened for reading and fails at the read itself, so this reaches the
// read error and not a failed open.
TEST(Files, FolderAsConfigIsAReadError) {
    Sandbox box;
    box.write("roh.txt", kRaw);
    ASSERT_EQ(mkdir(box.path("cfgdir").c_str(), 0700), 0);
    const RunResult r = box.run({"roh.txt", "cfgdir", "out.csv"});
    const std::string message = "Lesefehler in cfgdir!\n";
    // Guards the unsigned subtraction below, which would wrap if the text were shorter than the
    // message.
    ASSERT_GE(r.out.size(), message.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - message.size()), message);
    // Without the start message, the run stopped before the conversion.
    EXPECT_EQ(r.out.find(kStart), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 255);
    EXPECT_FALSE(box.exists("out.csv"));
}

TEST(Files, FolderAsRawFileIsAReadError) {
    Sandbox box;
    box.write("cfg.txt", kConfig);
    ASSERT_EQ(mkdir(box.path("rohdir").c_str(), 0700), 0);
    const RunResult r = box.run({"rohdir", "cfg.txt", "out.csv"});
    EXPECT_EQ(r.out, kPrelude + "Lesefehler in rohdir!\n");
    EXPECT_EQ(r.status, 255);
}

void set_times(const Sandbox& box, const std::string& name, time_t atime, time_t mtime) {
    // The order is access time, then modification time. The fractions differ, but the tests
    // compare whole seconds.
    const struct timespec t[2] = {{atime, 250000000}, {mtime, 750000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, box.path(name).c_str(), t, 0), 0);
}

TEST(Files, OutputTakesRawFileModificationTime) {
    for (const bool existed : {false, true}) {
        Sandbox box;
        box.write("cfg.txt", kConfig);
        box.write("roh.txt", kRaw);
        // The access time differs from the modification time and the configuration has a third
        // value, so taking the wrong one would show.
        set_times(box, "roh.txt", 1300000000, 1234567890);
        set_times(box, "cfg.txt", 1100000000, 1100000000);
        if (existed) box.write("temp.csv", "Datum;Zeit;alt\r\n");
        // No output name is given, so the table goes to temp.csv.
        const RunResult r = box.run({"roh.txt", "cfg.txt"});
        ASSERT_EQ(r.status, 0);
        // Taken before the table is read below, because reading a file can update its access time.
        const struct stat out = box.stat_of("temp.csv");
        EXPECT_EQ(out.st_mtim.tv_sec, 1234567890) << "existed " << existed;
        EXPECT_EQ(out.st_atim.tv_sec, 1234567890) << "existed " << existed;
        EXPECT_EQ(box.stat_of("roh.txt").st_mtim.tv_sec, 1234567890);
        EXPECT_EQ(box.read("temp.csv"),
                  std::string("Datum;Zeit;T1\r\n15.01.2010;12:00:00;1.0\r\n15.01.2010;12:10:00;2.0\r\n"));
    }
}

TEST(Files, RawFileTimeIsTakenThroughASymlink) {
    Sandbox box;
    box.write("cfg.txt", kConfig);
    box.write("roh.txt", kRaw);
    set_times(box, "roh.txt", 1234567890, 1234567890);
    ASSERT_EQ(symlink("roh.txt", box.path("link.txt").c_str()), 0);
    const struct timespec own[2] = {{1000000000, 0}, {1000000000, 0}};
    // Gives the link itself a time of its own; without this flag the call would change roh.txt.
    ASSERT_EQ(utimensat(AT_FDCWD, box.path("link.txt").c_str(), own, AT_SYMLINK_NOFOLLOW), 0);
    const RunResult r = box.run({"link.txt", "cfg.txt", "out.csv"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(box.stat_of("out.csv").st_mtim.tv_sec, 1234567890);
    EXPECT_EQ(box.stat_of("out.csv").st_atim.tv_sec, 1234567890);
}

}  // namespace
}  // namespace e2e
