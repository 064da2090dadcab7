// The output name: only a table is replaced, whole or not at all; which way
// each kind of name takes; a failure leaves the previous table as it was.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "harness.h"
#include "target_program.h"

namespace e2e {
namespace {

// Offset 0 and factor 1 pass a reading through unchanged, so the raw cell "1" comes out as "1.0"
// in kTable, with ';' for ',' and CRLF for LF. kConfig, kRaw, kTable and kPrelude describe one and
// the same run: a change to one has to be carried into the others.
const std::string kConfig = "Kanal;Offset;Faktor;Ausgabe\nT1;0;1;1\n";
const std::string kRaw = "15.01.2010,12:00:00,1,\n15.01.2010,12:10:00,2,\n";
const std::string kTable = "Datum;Zeit;T1\r\n15.01.2010;12:00:00;1.0\r\n15.01.2010;12:10:00;2.0\r\n";
// What a run with kConfig prints before any message. The tests compare the whole output, so a
// failure is expected as kPrelude plus exactly one message, and success as kPrelude alone.
const std::string kPrelude = prelude(2, 2, listing(1, "T1", 0, 1, 1));
// The raw file's time, which a new table takes.
constexpr time_t kRawTime = 1234567890;

// The message texts are compared byte for byte, line end included, with the name as it was given
// on the command line.
std::string not_a_table(const std::string& name) {
    return "Zieldatei " + name + " ist keine Tabelle und bleibt erhalten!\n";
}
std::string not_readable(const std::string& name) {
    return "Zieldatei " + name + " ist nicht lesbar und bleibt erhalten!\n";
}
std::string cannot_create(const std::string& name) { return "Zieldatei " + name + " konnte nicht angelegt werden!\n"; }

// The two times get different fractions of a second, so that expect_kept also notices a time that
// was put back in whole seconds only. The ASSERT leaves just this function; the calling test goes
// on, with the failure recorded.
void set_times(const std::string& path, time_t atime, time_t mtime) {
    const struct timespec t[2] = {{atime, 250000000}, {mtime, 750000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), t, 0), 0) << path;
}

// Bytes and times of a file, to show it was left as it was.
struct Kept {
    std::string bytes;
    struct timespec atime, mtime;
    // Tells a file left alone from a copy with the same bytes and times, which would have another
    // inode.
    ino_t inode;
};

// Read without touching the access time (the owner may, and tests own them).
Kept keep(const std::string& path) {
    Kept k{};
    int fd = open(path.c_str(), O_RDONLY | O_NOATIME);
    // O_NOATIME is refused to a user who is neither the owner nor privileged; the plain open then
    // still gets the contents.
    if (fd < 0) fd = open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0) << path;
    if (fd < 0) return k;
    // The times are taken before the first read, so that even after the plain open above they are
    // those the file had until now.
    struct stat st {};
    EXPECT_EQ(fstat(fd, &st), 0) << path;
    k.atime = st.st_atim;
    k.mtime = st.st_mtim;
    k.inode = st.st_ino;
    char buf[4096];
    // The count goes into append because a file under test may hold NUL bytes, as the cases
    // NulFirst and Utf16 do.
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) k.bytes.append(buf, static_cast<std::size_t>(n));
    close(fd);
    return k;
}

// with_atime false: an input, which the run reads.
void expect_kept(const Kept& before, const std::string& path, bool with_atime = true) {
    // The second snapshot is taken the same way as the first, through keep, so that looking at the
    // file does not itself make a difference between the two.
    const Kept now = keep(path);
    EXPECT_EQ(now.bytes, before.bytes) << path;
    EXPECT_EQ(now.mtime.tv_sec, before.mtime.tv_sec) << path;
    EXPECT_EQ(now.mtime.tv_nsec, before.mtime.tv_nsec) << path;
    // Wine reads files as the host does, and the host's file system sets
    // the access time.
    if (with_atime && !testsupport::target_windows()) {
        EXPECT_EQ(now.atime.tv_sec, before.atime.tv_sec) << path;
        EXPECT_EQ(now.atime.tv_nsec, before.atime.tv_nsec) << path;
    }
    // Equal bytes are not enough: a run that wrote a copy and renamed it over the file would be
    // noticed here.
    EXPECT_EQ(now.inode, before.inode) << path;
}

// A sandbox with cfg.txt and roh.txt, the raw file dated kRawTime.
struct Box : Sandbox {
    Box() {
        write("cfg.txt", kConfig);
        write("roh.txt", kRaw);
        // Last, since writing the file sets its time to now. Tests then look for kRawTime on the
        // table, a time that a freshly written file would not have by itself.
        set_times(path("roh.txt"), kRawTime, kRawTime);
    }
};

// The names a sandbox should hold after a run, sorted for the comparison with names(): {"out.csv"}
// becomes cfg.txt, out.csv, roh.txt. Names with a leading dot count as well, so a temporary file
// left behind makes the comparison fail.
std::vector<std::string> with_inputs(std::vector<std::string> names) {
    names.push_back("cfg.txt");
    names.push_back("roh.txt");
    std::sort(names.begin(), names.end());
    return names;
}

// --- What counts as a table -------------------------------------------------

struct ExistingCase {
    // Becomes the last part of the test's name, where GoogleTest takes only letters, digits and
    // underscores, and no name twice.
    const char* name;
    std::string bytes;
    bool replaced;
};
// Without it GoogleTest would print the bytes of the struct in a failure. It is found by the type
// of its argument and so has to stay in the namespace of ExistingCase.
void PrintTo(const ExistingCase& c, std::ostream* os) { *os << c.name; }

class ExistingOutput : public ::testing::TestWithParam<ExistingCase> {};

// Puts the given bytes under the output's name and runs a normal conversion over them. The only
// thing that differs between the cases is what the old file holds, so the outcome depends on that
// alone.
TEST_P(ExistingOutput, OnlyATableIsReplaced) {
    const ExistingCase& c = GetParam();
    Box box;
    box.write("out.csv", c.bytes);
    // Old times that differ from kRawTime: a replaced table must show 1234567890 afterwards, a
    // kept file still 1100000000.
    set_times(box.path("out.csv"), 1000000000, 1100000000);
    const Kept before = keep(box.path("out.csv"));
    const RunResult r = box.run({"roh.txt", "cfg.txt", "out.csv"});
    if (c.replaced) {
        EXPECT_EQ(r.out, kPrelude);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(box.read("out.csv"), kTable);
        EXPECT_EQ(box.stat_of("out.csv").st_mtim.tv_sec, kRawTime);
    } else {
        EXPECT_EQ(r.out, kPrelude + not_a_table("out.csv"));
        EXPECT_EQ(r.status, 255);
        expect_kept(before, box.path("out.csv"));
    }
    // Holds for both outcomes: neither a replacement nor a refusal may leave a further file in the
    // folder.
    EXPECT_EQ(box.names(), with_inputs({"out.csv"}));
}

// Some literals are split after the byte order mark because a hex escape takes in all hex digits
// that follow, and the D of "Datum" is one. Bytes with a NUL inside are given with their length, 1
// + 10 + 2 = 13 for NulFirst, since a string made from a plain pointer ends at the first NUL.
// Empty cells are fine within the header's columns, as in EveryValueForm with 8 cells under 8
// names; in TrailingSeparator the row has one cell more than the header.
INSTANTIATE_TEST_SUITE_P(
    Replace, ExistingOutput,
    ::testing::Values(
        ExistingCase{"Empty", "", true},
        ExistingCase{"Table", "Datum;Zeit;A;B\r\n01.01.2000;00:00:00;1.0;2.0\r\n", true},
        ExistingCase{"HeaderAlone", "Datum;Zeit", true},
        ExistingCase{"HeaderLineAlone", "Datum;Zeit;A;B\r\n", true},
        ExistingCase{"NoColumns", "Datum;Zeit\r\n01.01.2000;00:00:00\r\n", true},
        ExistingCase{"EveryValueForm",
                     "Datum;Zeit;A;B;C;D;E;F;G;H\r\n01.01.2000;00:00:00;-12.5;-0.0;inf;-inf;nan;-nan;;1,0\r\n"
                     "01.01.2000;00:10:00;1234567.8;0.0;;;;;;-0,1\r\n",
                     true},
        ExistingCase{"Utf8Export", "\xEF\xBB\xBF" "Datum;Zeit;T1\r\n15.01.2010;12:00:00;1,0\r\n", true},
        ExistingCase{"CutLastRow", kTable + "15.01.2010;12:2", true},
        // The header of a table, but line ends or readings as no table has.
        ExistingCase{"SavedWithLfEnds", "Datum;Zeit;T1\n15.01.2010;12:00:00;1.0\n", false},
        ExistingCase{"Utf8ExportLf", "\xEF\xBB\xBF" "Datum;Zeit\n", false},
        // examples/rohdaten.txt
        ExistingCase{"LoggerFile",
                     "Datum;Zeit;T_innen;T_aussen;Feuchte;Druck;Spannung;Strom;Service\r\n"
                     "28.03.2026;00:00:00;20,20;0,11;660;1013,20;12650;2,500;0;\r\n",
                     false},
        ExistingCase{"TwoDecimals", "Datum;Zeit;T1\r\n15.01.2010;12:00:00;1.00\r\n", false},
        ExistingCase{"TrailingSeparator", "Datum;Zeit;T1\r\n15.01.2010;12:00:00;1.0;\r\n", false},
        ExistingCase{"DayFile", "15.01.2010,12:00:00,1,\n15.01.2010,12:10:00,2,\n", false},
        ExistingCase{"OtherCase", "datum;zeit;T1\r\n", false},
        ExistingCase{"LongerWord", "Datum;Zeitpunkt;T1\r\n", false},
        ExistingCase{"CutHeader", "Datum;Zei", false},
        ExistingCase{"ByteOrderMarkAlone", "\xEF\xBB\xBF", false},
        ExistingCase{"TwoByteOrderMarks", "\xEF\xBB\xBF\xEF\xBB\xBF" "Datum;Zeit\r\n", false},
        ExistingCase{"LeadingBlank", " Datum;Zeit\r\n", false},
        ExistingCase{"TabAfterHeader", "Datum;Zeit\tT1\r\n", false},
        ExistingCase{"NulFirst", std::string("\0Datum;Zeit\r\n", 13), false},
        ExistingCase{"Utf16", std::string("\xFF\xFE" "D\0a\0", 6), false},
        ExistingCase{"Letter", "Sehr geehrte Damen und Herren,\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

// `tabwerk *.txt` in a logger's folder: config.txt is taken for the raw
// file, the first day file for the configuration, the second for the table.
// Day files of the logger of examples/rohdaten.txt begin as a table does.
TEST(Replace, ShellGlobOfDayFilesChangesNoFile) {
    // The second kind is the harder one: its first line could be that of a table, and only the
    // readings, such as "20,20" with two decimals, tell that it is none.
    const struct {
        const char* what;
        std::string day;
        std::string prelude;  // before the message
    } kinds[] = {
        {"',' between the cells", "15.01.2010,12:00:00,1,2,\n15.01.2010,12:10:00,3,4,\n", prelude(0, 0, "")},
        {"the table's header, ';' between the cells",
         "Datum;Zeit;T_innen;T_aussen;Feuchte;Druck;Spannung;Strom;Service\r\n"
         "28.03.2026;00:00:00;20,20;0,11;660;1013,20;12650;2,500;0;\r\n"
         "28.03.2026;00:10:00;20,25;-0,06;664;1013,22;12653;2,679;1;\r\n",
         ""},
    };
    for (const auto& kind : kinds) {
        // With 3 files the table's name is the last argument; with 4 there is tag002.txt after it,
        // and the refusal must be the same. The loop below makes files - 1 day files, since
        // config.txt is the first of them.
        for (const int files : {3, 4}) {
            SCOPED_TRACE(std::string(kind.what) + ", " + std::to_string(files) + " files");
            Sandbox box;
            box.write("config.txt", "Kanal;Offset;Faktor;Ausgabe\nT1;0;1;1\nT2;0;1;1\n");
            std::vector<std::string> args = {"config.txt"};
            for (int i = 0; i + 1 < files; ++i) {
                const std::string name = "tag00" + std::to_string(i) + ".txt";
                // Each file its own bytes, in the file's line ends.
                box.write(name, kind.day + std::to_string(i) + (kind.day.ends_with("\r\n") ? "\r\n" : "\n"));
                // Different seconds for each file, so that a mixed-up file would also show in its
                // time.
                set_times(box.path(name), 1000000000 + i, 1000000000 + i);
                args.push_back(name);
            }
            // Listed once before the run and used twice: as the expected listing afterwards, and
            // as the index that pairs each snapshot in before with its file.
            const std::vector<std::string> names = box.names();
            std::vector<Kept> before;
            for (const std::string& n : names) before.push_back(keep(box.path(n)));
            const RunResult r = box.run(args);
            if (!kind.prelude.empty()) {
                EXPECT_EQ(r.out, kind.prelude + not_a_table("tag001.txt"));
            } else {
                // The day file taken for the configuration lists its lines.
                const std::string tail = "Beginne mit konvertieren...\n" + not_a_table("tag001.txt");
                // The strict comparison of sizes asks for something before the tail, namely the
                // listing of the lines, whose exact text is not checked here.
                EXPECT_TRUE(r.out.size() > tail.size() && r.out.ends_with(tail)) << r.out;
            }
            EXPECT_EQ(r.status, 255);
            EXPECT_EQ(box.names(), names);
            // config.txt and tag000.txt are read as raw file and configuration, so their access
            // times may move; for the others even that time has to stay.
            for (std::size_t i = 0; i < names.size(); ++i)
                expect_kept(before[i], box.path(names[i]), names[i] != "config.txt" && names[i] != "tag000.txt");
        }
    }
}

// --- A failure leaves the previous table -------------------------------------

TEST(Replace, ReadErrorLeavesThePreviousTable) {
    Box box;
    // A folder can be opened for reading on POSIX, but reading from it fails. That gives a read
    // error which comes after the output has already been prepared, without the need for a broken
    // disk.
    ASSERT_EQ(mkdir(box.path("rohdir").c_str(), 0700), 0);
    // A third row makes the old table differ from anything this run could write, so that a change
    // cannot go unnoticed.
    box.write("out.csv", kTable + "15.01.2010;12:20:00;3.0\r\n");
    set_times(box.path("out.csv"), 1000000000, 1100000000);
    const Kept before = keep(box.path("out.csv"));
    const RunResult r = box.run({"rohdir", "cfg.txt", "out.csv"});
    EXPECT_EQ(r.out, kPrelude + "Lesefehler in rohdir!\n");
    EXPECT_EQ(r.status, 255);
    expect_kept(before, box.path("out.csv"));
    EXPECT_EQ(box.names(), with_inputs({"out.csv", "rohdir"}));
}

// The output is checked and created before the raw file is first read.
TEST(Replace, OutputIsCheckedBeforeTheRawFileIsRead) {
    // The raw file is a folder in each case, so a run that read it first would report "Lesefehler
    // in rohdir!" as in the test above. Getting the message about the output instead shows the
    // order.
    struct Case {
        const char* output;
        std::string message;
    } cases[] = {
        {"fehlt/x.csv", cannot_create("fehlt/x.csv")},
        {"rohdir", "Zieldatei rohdir ist zugleich Eingabe- oder Configdatei!\n"},
        {"brief.txt", not_a_table("brief.txt")},
    };
    for (const Case& c : cases) {
        Box box;
        ASSERT_EQ(mkdir(box.path("rohdir").c_str(), 0700), 0);
        box.write("brief.txt", "Hallo\n");
        const RunResult r = box.run({"rohdir", "cfg.txt", c.output});
        EXPECT_EQ(r.out, kPrelude + c.message) << c.output;
        EXPECT_EQ(r.status, 255);
        // The check goes over the whole sandbox, so a folder "fehlt" made on the way would be
        // noticed too.
        EXPECT_EQ(box.names(), with_inputs({"brief.txt", "rohdir"})) << c.output;
    }
}

// --- Kinds of names (POSIX) --------------------------------------------------

TEST(Replace, SymbolicLinkStaysALink) {
    if (testsupport::target_windows()) GTEST_SKIP() << "links are left to the system on Windows";
    struct Case {
        const char* what;
        // Given in the order in which they are made. A link may point to a name that does not
        // exist yet, so out.csv can be made before zwei.csv.
        std::vector<std::pair<std::string, std::string>> links;  // name, contents ("/" first: in the sandbox)
        bool table_exists;
        const char* table;  // the file the links lead to
    };
    // In the third case "tab.csv" is meant from the folder of the link weiter.csv, that is
    // ziel/tab.csv; taken from the working folder it would give a new tab.csv in the sandbox. The
    // dangling case has no table yet: the run has to create ziel/neu.csv through the link.
    const Case cases[] = {
        {"to a table in a subfolder", {{"out.csv", "ziel/tab.csv"}}, true, "ziel/tab.csv"},
        {"through a chain", {{"out.csv", "zwei.csv"}, {"zwei.csv", "ziel/tab.csv"}}, true, "ziel/tab.csv"},
        {"through a link in the link's folder", {{"out.csv", "ziel/weiter.csv"}, {"ziel/weiter.csv", "tab.csv"}},
         true, "ziel/tab.csv"},
        {"absolute", {{"out.csv", "/ziel/tab.csv"}}, true, "ziel/tab.csv"},
        {"dangling", {{"out.csv", "ziel/neu.csv"}}, false, "ziel/neu.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Box box;
        ASSERT_EQ(mkdir(box.path("ziel").c_str(), 0755), 0);
        if (c.table_exists) box.write(c.table, "Datum;Zeit;alt\r\n");
        for (const auto& [name, to] : c.links) {
            // The sandbox's place is known only at run time, so "/ziel/tab.csv" stands for its
            // full path: the slash is cut off and path() puts the folder before the rest.
            const std::string contents = to[0] == '/' ? box.path(to.substr(1)) : to;
            ASSERT_EQ(symlink(contents.c_str(), box.path(name).c_str()), 0);
        }
        const RunResult r = box.run({"roh.txt", "cfg.txt", "out.csv"});
        EXPECT_EQ(r.out, kPrelude);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(box.read(c.table), kTable);
        EXPECT_EQ(box.stat_of(c.table).st_mtim.tv_sec, kRawTime);
        for (const auto& [name, to] : c.links) {
            struct stat st {};
            // lstat looks at the link itself; stat would follow it and report the table, and a
            // link replaced by a regular file would pass.
            ASSERT_EQ(lstat(box.path(name).c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
        }
        // A temporary file has to be in the table's own file system to be renamed, so it is looked
        // for where the links lead and not only beside out.csv. Its name starts with a dot; the
        // iterator itself leaves out "." and "..".
        for (const auto& e : std::filesystem::directory_iterator(box.path("ziel")))
            EXPECT_NE(e.path().filename().string()[0], '.') << "left behind: " << e.path();
    }
}

TEST(Replace, LinkToANonTableLeavesIt) {
    if (testsupport::target_windows()) GTEST_SKIP() << "links are left to the system on Windows";
    Box box;
    box.write("brief.txt", "Hallo\n");
    // The message has to name out.csv, as the user typed it, although the contents that decide are
    // those of brief.txt.
    ASSERT_EQ(symlink("brief.txt", box.path("out.csv").c_str()), 0);
    const Kept before = keep(box.path("brief.txt"));
    const RunResult r = box.run({"roh.txt", "cfg.txt", "out.csv"});
    EXPECT_EQ(r.out, kPrelude + not_a_table("out.csv"));
    EXPECT_EQ(r.status, 255);
    expect_kept(before, box.path("brief.txt"));
}

// A rename would give out.csv a new inode and leave auch.csv with the old table. Writing into the
// existing file is what keeps both names on the same contents, hence the checks of the inode and
// of the link count 2.
TEST(Replace, HardLinkedTableIsWrittenInPlace) {
    Box box;
    box.write("out.csv", "Datum;Zeit;alt\r\n");
    ASSERT_EQ(link(box.path("out.csv").c_str(), box.path("auch.csv").c_str()), 0);
    const ino_t inode = box.stat_of("out.csv").st_ino;
    const RunResult r = box.run({"roh.txt", "cfg.txt", "out.csv"});
    EXPECT_EQ(r.out, kPrelude);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(box.read("out.csv"), kTable);
    EXPECT_EQ(box.read("auch.csv"), kTable);
    if (!testsupport::target_windows()) {
        EXPECT_EQ(box.stat_of("out.csv").st_ino, inode);
        EXPECT_EQ(box.stat_of("auch.csv").st_nlink, 2u);
    }
    EXPECT_EQ(box.names(), with_inputs({"auch.csv", "out.csv"}));
}

TEST(Replace, NamesThatAreNoRegularFileAreWrittenDirectly) {
    if (testsupport::target_windows()) GTEST_SKIP() << "no devices or FIFOs by these names on Windows";
    {
        Box box;
        // The table goes into the same stream as the messages, so this also checks their order:
        // the prelude has to be written out before the first byte of the table.
        const RunResult r = box.run({"roh.txt", "cfg.txt", "/dev/stdout"});
        EXPECT_EQ(r.out, kPrelude + kTable);
        EXPECT_EQ(r.status, 0);
    }
    {
        Box box;
        const RunResult r = box.run({"roh.txt", "cfg.txt", "/dev/null"});
        EXPECT_EQ(r.out, kPrelude);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(box.names(), with_inputs({}));
    }
    {
        Box box;
        // Opening a FIFO for writing waits for a reader, so the reader has to run in a thread of
        // its own before the tool is started. It ends when the writing side is closed.
        ASSERT_EQ(mkfifo(box.path("rohr").c_str(), 0600), 0);
        std::string got;
        std::thread reader([&] {
            std::ifstream f(box.path("rohr"), std::ios::binary);
            std::ostringstream s;
            s << f.rdbuf();
            got = s.str();
        });
        const RunResult r = box.run({"roh.txt", "cfg.txt", "rohr"});
        // Only after the join may got be read, since the thread writes it last.
        reader.join();
        EXPECT_EQ(r.out, kPrelude);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(got, kTable);
        struct stat st {};
        ASSERT_EQ(lstat(box.path("rohr").c_str(), &st), 0);
        // The FIFO must still be one: a rename over it would have left a regular file there and
        // the reader without data.
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        EXPECT_EQ(box.names(), with_inputs({"rohr"}));
    }
}

// --- Permissions and owner ---------------------------------------------------

TEST(Replace, PermissionsOfTheTableAreKept) {
    if (testsupport::target_windows()) GTEST_SKIP() << "POSIX permission bits";
    // Modes that a new file would not get from a common umask, so that they can only come from the
    // old table: 0604, for example, gives others more than the group.
    for (const mode_t mode : {0640u, 0604u, 0600u, 0444u}) {
        Box box;
        box.write("out.csv", "Datum;Zeit\r\n");
        ASSERT_EQ(chmod(box.path("out.csv").c_str(), mode), 0);
        const RunResult r = box.run({"roh.txt", "cfg.txt", "out.csv"});
        // Root may write a read-only file, so for root the case 0444 goes on to the checks below
        // and the new table has to be 0444 as well.
        if (mode == 0444u && geteuid() != 0) {
            // Read-only, as fopen leaves it.
            EXPECT_EQ(r.out, kPrelude + cannot_create("out.csv"));
            continue;
        }
        EXPECT_EQ(r.status, 0) << std::oct << mode;
        EXPECT_EQ(box.read("out.csv"), kTable);
        // 07777 cuts off the file type and leaves the permission bits with set-user-id,
        // set-group-id and sticky.
        EXPECT_EQ(box.stat_of("out.csv").st_mode & 07777, mode) << std::oct << mode;
    }
}

TEST(Replace, NewTableHasThePermissionsOfFopen) {
    if (testsupport::target_windows()) GTEST_SKIP() << "POSIX permission bits";
    // fopen asks for 0666 and the umask takes its bits away: 0666 with mask 027 gives 0640, with
    // 077 gives 0600. A temporary file made with narrower rights, as mkstemp does with 0600, would
    // fail here for the other masks.
    for (const int mask : {022, 027, 077, 0}) {
        Box box;
        const RunResult r = box.run_with({"roh.txt", "cfg.txt", "out.csv"}, {.umask = mask});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(box.stat_of("out.csv").st_mode & 07777, static_cast<mode_t>(0666 & ~mask)) << std::oct << mask;
    }
}

TEST(Replace, OwnerOfTheTableIsKept) {
    if (testsupport::target_windows()) GTEST_SKIP() << "POSIX owners";
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file another owner";
    Box box;
    box.write("out.csv", "Datum;Zeit\r\n");
    // The tool runs as root, so a file it creates belongs to root at first; the ids 65534 on the
    // result show that the owner was carried over.
    ASSERT_EQ(chown(box.path("out.csv").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(box.path("out.csv").c_str(), 0660), 0);
    const RunResult r = box.run({"roh.txt", "cfg.txt", "out.csv"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(box.read("out.csv"), kTable);
    const struct stat st = box.stat_of("out.csv");
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
}

// Runs as nobody (CI runs as root, and root reads any file): folders and
// tables that this user may or may not read or write.
TEST(Replace, UnprivilegedUser) {
    if (testsupport::target_windows()) GTEST_SKIP() << "POSIX permissions";
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run tabwerk as nobody";
    constexpr uid_t kNobody = 65534;
    constexpr gid_t kNogroup = 65534;
    // Renaming needs rights on the folder only, so a read-only table in nobody's own folder could
    // be replaced; the tool still has to refuse it as fopen would. Where no temporary file can be
    // made (folder 0555), or where the new file could not get the old owner (nobody cannot give a
    // file to root), the table is written in place and same_inode is true. For a table that is not
    // replaced, expect_kept checks the inode.
    struct Case {
        const char* what;
        bool folder_writable;  // the folder belongs to nobody, else to root 0555
        bool table_exists;
        mode_t table_mode;
        uid_t table_owner;
        std::string message;      // after the prelude
        bool replaced;            // the new table is there
        bool same_inode;          // written in place
    } cases[] = {
        {"read-only folder, writable table", false, true, 0666, 0, "", true, true},
        {"read-only folder, no table", false, false, 0, 0, cannot_create("out.csv"), false, false},
        {"read-only table", true, true, 0444, kNobody, cannot_create("out.csv"), false, true},
        {"unreadable table", true, true, 0222, kNobody, not_readable("out.csv"), false, true},
        {"write-only table", true, true, 0200, kNobody, not_readable("out.csv"), false, true},
        {"another owner's group-writable table", true, true, 0664, 0, "", true, true},
        {"own table", true, true, 0640, kNobody, "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Box box;
        const std::string dir = box.path("");
        // nobody has to pass through the folder above the sandbox and read both inputs; otherwise
        // the run would fail there and not at the right under test.
        ASSERT_EQ(chmod(box.path("..").c_str(), 0755), 0);
        ASSERT_EQ(chmod(box.path("cfg.txt").c_str(), 0644), 0);
        ASSERT_EQ(chmod(box.path("roh.txt").c_str(), 0644), 0);
        if (c.table_exists) {
            box.write("out.csv", "Datum;Zeit;alt\r\n");
            // The owner first, then the mode: a chown may clear bits of the mode, so the mode is
            // set last.
            ASSERT_EQ(chown(box.path("out.csv").c_str(), c.table_owner, kNogroup), 0);
            ASSERT_EQ(chmod(box.path("out.csv").c_str(), c.table_mode), 0);
        }
        if (c.folder_writable) {
            ASSERT_EQ(chown(dir.c_str(), kNobody, kNogroup), 0);
            ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
        } else {
            ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
        }
        // Taken as root, which can read even the tables with mode 0222 and 0200.
        const Kept before = c.table_exists ? keep(box.path("out.csv")) : Kept{};
        const RunResult r =
            box.run_with({"roh.txt", "cfg.txt", "out.csv"}, {.uid = static_cast<int>(kNobody), .gid = static_cast<int>(kNogroup)});
        EXPECT_EQ(r.out, kPrelude + c.message);
        EXPECT_EQ(r.status, c.message.empty() ? 0 : 255);
        if (c.replaced) {
            EXPECT_EQ(box.read("out.csv"), kTable);
            // Compares two truths: the inode must be the same where the table is to be written in
            // place, and must differ where it is to be replaced.
            EXPECT_EQ(box.stat_of("out.csv").st_ino == before.inode, c.same_inode);
            EXPECT_EQ(box.stat_of("out.csv").st_uid, c.table_owner);
        } else if (c.table_exists) {
            expect_kept(before, box.path("out.csv"));
        }
        EXPECT_EQ(box.names(), with_inputs(c.table_exists || c.replaced ? std::vector<std::string>{"out.csv"}
                                                                        : std::vector<std::string>{}));
        chmod(dir.c_str(), 0755);
    }
}

// --- Leftovers, mounts, long names, runs side by side ------------------------

// A run that was killed or lost its power may leave its temporary file; the
// next run on that table removes exactly those that nobody holds.
TEST(Replace, LeftoverTemporaryFilesOfThisTableAreRemoved) {
    if (testsupport::target_windows()) GTEST_SKIP() << "POSIX locks (the unit tests cover Windows)";
    Box box;
    box.write("out.csv", "Datum;Zeit;alt\r\n");
    // A leftover has the form ".", the table's name, ".tabwerk-" and eight characters from 0-9 and
    // a-z. This one ends in the middle of a row, the next one is empty; both have to go.
    box.write(".out.csv.tabwerk-k1lled00", "Datum;Zeit;T1\r\n15.01.2010;12:00");
    box.write(".out.csv.tabwerk-0000000z", "");
    // A run still writing: its file is locked.
    box.write(".out.csv.tabwerk-runn1ng0", "Datum;Zeit;T1\r\n");
    // The lock belongs to this open file, not to the process, so the tool's own attempt to lock
    // the leftover meets it. It lasts until held is closed, which is why that happens only after
    // the run.
    const int held = open(box.path(".out.csv.tabwerk-runn1ng0").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    // Names of another form, another table's, or no regular file: kept.
    const std::vector<std::string> kept = {
        ".out.csv.tabwerk-short", ".out.csv.tabwerk-UPPER000", ".out.csv.tabwerk-toolong00", "out.csv.tabwerk-k1lled00",
        ".other.csv.tabwerk-k1lled00", ".out.csv.k1lled0000", ".out.csv.tabwerk-f0lder00", ".out.csv.tabwerk-l1nk0000"};
    // The last two names have the right form and are kept only because of what they are: one is a
    // folder, the other a link. The other names fail by their form, for instance five characters,
    // capitals or nine characters.
    for (const std::string& name : kept) {
        if (name == ".out.csv.tabwerk-f0lder00") {
            ASSERT_EQ(mkdir(box.path(name).c_str(), 0700), 0);
        } else if (name == ".out.csv.tabwerk-l1nk0000") {
            ASSERT_EQ(symlink("roh.txt", box.path(name).c_str()), 0);
        } else {
            box.write(name, "x");
        }
    }
    std::vector<std::string> expected = kept;
    expected.push_back(".out.csv.tabwerk-runn1ng0");
    expected.push_back("out.csv");
    // The tool runs as root here and could remove the file, so it is kept by its owner and not for
    // want of rights.
    if (geteuid() == 0) {
        // Another user's file is that user's to clear.
        box.write(".out.csv.tabwerk-n0b0dy00", "x");
        ASSERT_EQ(chown(box.path(".out.csv.tabwerk-n0b0dy00").c_str(), 65534, 65534), 0);
        expected.push_back(".out.csv.tabwerk-n0b0dy00");
    }
    const RunResult r = box.run({"roh.txt", "cfg.txt", "out.csv"});
    close(held);
    EXPECT_EQ(r.out, kPrelude);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(box.read("out.csv"), kTable);
    EXPECT_EQ(box.names(), with_inputs(expected));
    // The locked file must be untouched and not merely present: emptied or rewritten, it would
    // spoil the run that holds it.
    EXPECT_EQ(box.read(".out.csv.tabwerk-runn1ng0"), "Datum;Zeit;T1\r\n");
}

// A file bind-mounted over the table's name (a container's -v t.csv:...):
// no rename can replace it, so it is written in place, never refused after
// the conversion.
TEST(Replace, BindMountedTableIsWrittenInPlace) {
    if (testsupport::target_windows()) GTEST_SKIP() << "POSIX mounts";
    Box box;
    box.write("out.csv", "Datum;Zeit;alt\r\n");
    box.write("host.csv", "Datum;Zeit;alt\r\n");
    // From here on out.csv shows the file host.csv. A rename onto a mount point fails with EBUSY
    // on Linux, so the new bytes have to go into the file that is mounted there.
    if (mount(box.path("host.csv").c_str(), box.path("out.csv").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount a file (needs root): " << std::strerror(errno);
    const RunResult r = box.run({"roh.txt", "cfg.txt", "out.csv"});
    // Read while the mount is still there. After the umount the name shows the sandbox's own file
    // again, which must still hold the old table, while host.csv has the new one.
    const std::optional<std::string> seen = box.read("out.csv");
    umount(box.path("out.csv").c_str());
    EXPECT_EQ(r.out, kPrelude);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(seen, kTable);
    EXPECT_EQ(box.read("host.csv"), kTable);
    EXPECT_EQ(box.read("out.csv"), "Datum;Zeit;alt\r\n");
    EXPECT_EQ(box.names(), with_inputs({"host.csv", "out.csv"}));
}

// A name as long as the system takes (PATH_MAX - 1 bytes): the temporary
// file's longer path is never spelt out.
TEST(Replace, NameAtTheSystemsPathLimit) {
    if (testsupport::target_windows()) GTEST_SKIP() << "the limit of POSIX paths";
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "table existed" : "new table");
        Box box;
        // The limit counts the closing NUL, so the longest name has limit - 1 bytes: 4095 where
        // the limit is 4096.
        const long limit = pathconf(box.path("").c_str(), _PC_PATH_MAX);
        ASSERT_GT(limit, 300);
        // The sandbox's own path would make it longer: every call is
        // relative to the sandbox here.
        const int dir = open(box.path("").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(dir, 0);
        std::string name;
        // Each round adds 201 bytes, as long as at least 9 are left for the file's own name. With
        // a limit of 4096 the loop stops after 20 folders at 4020 bytes, and the name below gets
        // 4095 - 4020 = 75 bytes: 71 times 't' and ".csv". The name has 209 bytes at most, so the
        // 18 more of a temporary name still fit into a component of 255.
        while (name.size() + 200 + 1 + 8 < static_cast<std::size_t>(limit) - 1) {
            name += std::string(200, 'd') + "/";
            ASSERT_EQ(mkdirat(dir, name.c_str(), 0700), 0) << std::strerror(errno);
        }
        name += std::string(static_cast<std::size_t>(limit) - 1 - name.size() - 4, 't') + ".csv";
        ASSERT_EQ(name.size(), static_cast<std::size_t>(limit) - 1);
        if (existed) {
            const int fd = openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            // 16 is the length of the header line: 10 for "Datum;Zeit", 4 for ";alt" and 2 for the
            // line end.
            ASSERT_EQ(::write(fd, "Datum;Zeit;alt\r\n", 16), 16);
            close(fd);
        }
        const RunResult r = box.run({"roh.txt", "cfg.txt", name});
        EXPECT_EQ(r.out, kPrelude);
        EXPECT_EQ(r.status, 0);
        const int fd = openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // One read is enough, since kTable is far shorter than 4096 bytes; more in the file would
        // show as a difference. A failed read gives -1, which max turns into an empty string.
        std::string bytes(4096, '\0');
        bytes.resize(static_cast<std::size_t>(std::max<ssize_t>(0, read(fd, bytes.data(), bytes.size()))));
        struct stat st {};
        EXPECT_EQ(fstat(fd, &st), 0);
        close(fd);
        EXPECT_EQ(bytes, kTable);
        EXPECT_EQ(st.st_mtime, kRawTime);
        // Nothing else beside the table.
        const std::string folder = name.substr(0, name.rfind('/'));
        const int sub = openat(dir, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(sub, 0);
        // From here the descriptor sub belongs to the directory stream, and closedir closes both.
        DIR* const entries = fdopendir(sub);
        ASSERT_NE(entries, nullptr);
        // Skips "." and ".." but counts other names with a leading dot, since a temporary file's
        // name starts with one. Only the table may be left, so the count has to be 1.
        int files = 0;
        while (const dirent* e = readdir(entries)) files += e->d_name[0] != '.' || (e->d_name[1] != '\0' && e->d_name[1] != '.');
        closedir(entries);
        EXPECT_EQ(files, 1);
        // Taken down from the inside, since the sandbox's paths to it would
        // be too long: the table, then each folder from its parent.
        std::vector<int> parents = {dir};
        // parts[i] is the name of a folder and parents[i] the open folder it lies in, so parents[i
        // + 1] is parts[i] itself. parents has one entry more, with the sandbox at index 0.
        std::vector<std::string> parts;
        for (std::size_t from = 0, to; (to = name.find('/', from)) != std::string::npos; from = to + 1) {
            parts.push_back(name.substr(from, to - from));
            parents.push_back(openat(parents.back(), parts.back().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            ASSERT_GE(parents.back(), 0);
        }
        EXPECT_EQ(unlinkat(parents.back(), name.substr(name.rfind('/') + 1).c_str(), 0), 0);
        // From the deepest folder up, because a folder can be removed only when it is empty. The
        // test before the decrement lets the unsigned index reach 0 without wrapping; parents[0]
        // is dir and is closed after the loop.
        for (std::size_t i = parts.size(); i-- > 0;) {
            close(parents[i + 1]);
            EXPECT_EQ(unlinkat(parents[i], parts[i].c_str(), AT_REMOVEDIR), 0);
        }
        close(dir);
    }
}

// Two conversions into one table at once: one complete table stays, and no
// temporary file. On Windows a table that the other run has open cannot be
// replaced: a run that meets it gives up, and where both do, the old table
// stays whole.
TEST(Replace, TwoRunsOnOneTableLeaveOneCompleteTable) {
    Box box;
    std::string raw;
    // Enough rows to give the two runs time to overlap. The readings go from 0 to 999 and start
    // again, so a lost or doubled piece of the table changes its bytes.
    for (int i = 0; i < 100000; ++i) raw += "15.01.2010,12:00:00," + std::to_string(i % 1000) + ",\n";
    box.write("gross.txt", raw);
    // A run on its own gives the table that the runs side by side are measured against.
    const RunResult single = box.run({"gross.txt", "cfg.txt", "einzeln.csv"});
    ASSERT_EQ(single.status, 0);
    const std::optional<std::string> table = box.read("einzeln.csv");
    for (int round = 0; round < 5; ++round) {
        // The old table is put back before each round; otherwise the result of the round before
        // would pass for that of this one.
        box.write("out.csv", "Datum;Zeit;alt\r\n");
        RunResult a, b;
        // Each thread writes its own result, and both are read only after the join.
        std::thread other([&] { a = box.run({"gross.txt", "cfg.txt", "out.csv"}); });
        b = box.run({"gross.txt", "cfg.txt", "out.csv"});
        other.join();
        for (const RunResult* r : {&a, &b}) {
            if (testsupport::target_windows() && r->status != 0) {
                EXPECT_EQ(r->out, kPrelude + cannot_create("out.csv"));
                EXPECT_EQ(r->status, 255);
            } else {
                EXPECT_EQ(r->out, kPrelude);
                EXPECT_EQ(r->status, 0);
            }
        }
        // Reached on Windows only, since elsewhere the loop above asks for status 0 from both
        // runs.
        if (a.status != 0 && b.status != 0) {
            EXPECT_EQ(box.read("out.csv"), "Datum;Zeit;alt\r\n");
        } else {
            EXPECT_EQ(box.read("out.csv"), table);
        }
        EXPECT_EQ(box.names(), with_inputs({"einzeln.csv", "gross.txt", "out.csv"}));
    }
}

// --- A full file system ------------------------------------------------------

// A small tmpfs of its own; skipped where it cannot be mounted (not root).
class SmallFileSystem {
public:
    // Declare it after the Box in a test: objects go in reverse order, so the file system is
    // unmounted before the sandbox that holds its folder is cleared away. Files for it have to be
    // written after the mount, which hides what was in the folder before.
    SmallFileSystem(const Box& box, const char* options) : path_(box.path("voll")) {
        mkdir(path_.c_str(), 0755);
        mounted_ = mount("tabwerk-test", path_.c_str(), "tmpfs", 0, options) == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) umount(path_.c_str());
    }
    bool mounted() const { return mounted_; }

private:
    std::string path_;
    bool mounted_;
};

TEST(Replace, FullFileSystemLeavesThePreviousTable) {
    // The first case fails while rows are written: 20000 rows of 25 bytes are about 500 kB,
    // against 64 kB of room. In the second there is room enough, but the folder itself and the old
    // table take both inodes, so the temporary file cannot be created at all. The messages differ
    // accordingly.
    struct Case {
        const char* what;
        const char* options;
        std::string message;
    } cases[] = {
        {"no room for the rows", "size=64k", "Fehler beim Schreiben von voll/out.csv!\n"},
        {"no room for the temporary file", "size=1m,nr_inodes=2", cannot_create("voll/out.csv")},
    };
    std::string raw;
    for (int i = 0; i < 20000; ++i) raw += "15.01.2010,12:00:00,1,\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Box box;
        // The raw file lies outside the small file system, so that only the output runs out of
        // room.
        box.write("roh.txt", raw);
        const SmallFileSystem fs(box, c.options);
        if (!fs.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs (needs root): " << std::strerror(errno);
        box.write("voll/out.csv", kTable);
        set_times(box.path("voll/out.csv"), 1000000000, 1100000000);
        const Kept before = keep(box.path("voll/out.csv"));
        const RunResult r = box.run({"roh.txt", "cfg.txt", "voll/out.csv"});
        EXPECT_EQ(r.out, kPrelude + c.message);
        EXPECT_EQ(r.status, 255);
        expect_kept(before, box.path("voll/out.csv"));
        // Read from the folder itself, dot names included: a temporary file written only in part
        // has to be removed again when the run fails.
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(box.path("voll")))
            left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"out.csv"});
    }
}

// --- ACL and extended attributes (POSIX) -------------------------------------

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
// The attribute under which Linux shows the access ACL of a file. A file whose rights are fully
// said by its permission bits has none.
constexpr char kAccessAcl[] = "system.posix_acl_access";

// The user. and system. attributes of a file (its ACL among them), name and
// exact value.
std::map<std::string, std::string> attributes_of(const std::string& path) {
    std::map<std::string, std::string> m;
    // 65536 bytes is the most that Linux gives for the list of names as well as for one value, so
    // no second call with a larger buffer is needed.
    std::string names(65536, '\0');
    const ssize_t n = listxattr(path.c_str(), names.data(), names.size());
    EXPECT_GE(n, 0) << path << ": " << std::strerror(errno);
    // The names stand one after the other, each closed by a NUL. For "user.a" and "user.b" n is
    // 14: the first NUL is at 6, so the next name starts at 7; the second is at 13, and at becomes
    // 14, which ends the loop.
    for (std::size_t at = 0; n > 0 && at < static_cast<std::size_t>(n); at = names.find('\0', at) + 1) {
        const std::string name = names.c_str() + at;
        // Attributes in other name spaces, such as security labels, are the system's own matter
        // and would make the comparison depend on the machine.
        if (name.rfind("user.", 0) != 0 && name.rfind("system.", 0) != 0) continue;
        std::string value(65536, '\0');
        const ssize_t v = getxattr(path.c_str(), name.c_str(), value.data(), value.size());
        EXPECT_GE(v, 0) << path << ": " << name;
        // Cut to the length returned rather than at a NUL, since values may hold any bytes.
        value.resize(v > 0 ? static_cast<std::size_t>(v) : 0);
        m[name] = value;
    }
    return m;
}

// The status is left to the caller: set_with and acl_of take a failure as a failed test,
// no_acls_in as a reason to skip.
testsupport::ChildResult tool(const std::string& program, const std::vector<std::string>& args) {
    return testsupport::run_child(program, args, {.new_session = false});
}

// Runs setfacl or setfattr; fails the test when it fails.
void set_with(const std::string& program, const std::vector<std::string>& args) {
    const testsupport::ChildResult r = tool(program, args);
    EXPECT_EQ(r.status, 0) << program << ": " << r.err;
}

// The ACL as getfacl shows it (ids, no header), effective rights included.
std::string acl_of(const std::string& path) {
    const testsupport::ChildResult r = tool("/usr/bin/getfacl", {"-n", "-p", "-c", path});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

// Why a test of ACLs and attributes cannot run in folder; empty when it can.
std::string no_acls_in(const std::string& folder) {
    if (testsupport::target_windows()) return "POSIX ACLs and extended attributes";
    for (const char* t : {"/usr/bin/setfacl", "/usr/bin/getfacl", "/usr/bin/setfattr"})
        if (access(t, X_OK) != 0) return std::string(t) + " is not installed (.ci/run installs acl and attr)";
    // Whether the file system takes attributes and ACLs is found out by trying both on a file. It
    // is removed again on either result, so that it does not turn up when a test compares names().
    const std::string probe = folder + "/.probe";
    std::ofstream(probe).put('x');
    std::string why;
    if (setxattr(probe.c_str(), "user.probe", "1", 1, 0) != 0)
        why = "no user. attributes in " + folder + " (TMPDIR elsewhere?): " + std::strerror(errno);
    else if (tool("/usr/bin/setfacl", {"-m", "u:1:r--", probe}).status != 0)
        why = "no ACLs in " + folder;
    unlink(probe.c_str());
    return why;
}

struct AclRun {
    const char* name;
    bool as_nobody;  // else root
};

void PrintTo(const AclRun& c, std::ostream* os) { *os << c.name; }

// Run once as root and once as nobody, because the two have different rights to set an owner and
// attributes on the new file; the result has to be the same.
class KeptAcl : public ::testing::TestWithParam<AclRun> {};

// A named user's entry, the group's write masked off, and a user. attribute
// with any bytes: all of it as before, and the group no wider than the mask
// said (0660 with mask r-- shows 0640).
TEST_P(KeptAcl, AclAndAttributesOfTheTableAreKept) {
    const AclRun& c = GetParam();
    Box box;
    if (const std::string why = no_acls_in(box.path("")); !why.empty()) GTEST_SKIP() << why;
    if (c.as_nobody && geteuid() != 0) GTEST_SKIP() << "needs root to run tabwerk as nobody";
    box.write("out.csv", "Datum;Zeit;alt\r\n");
    const std::string table = box.path("out.csv");
    ASSERT_EQ(chown(table.c_str(), kNobody, kNogroup), 0);
    // Before setfacl, because on a file that has an ACL with a mask chmod changes the mask and not
    // the group's entry.
    ASSERT_EQ(chmod(table.c_str(), 0660), 0);
    set_with("/usr/bin/setfacl", {"-m", "u:1:r--,g::rw-,m::r--", table});
    // The nine bytes "Logger", NUL, 0xff and a line feed: a copy that treats the value as text
    // would cut it at the NUL.
    set_with("/usr/bin/setfattr", {"-n", "user.quelle", "-v", "0x4c6f6767657200ff0a", table});
    if (c.as_nobody) {
        ASSERT_EQ(chmod(box.path("..").c_str(), 0755), 0);
        ASSERT_EQ(chmod(box.path("cfg.txt").c_str(), 0644), 0);
        ASSERT_EQ(chmod(box.path("roh.txt").c_str(), 0644), 0);
        // The folder has to belong to nobody, otherwise no temporary file could be made in it and
        // the table would be written in place, which is not the way under test.
        ASSERT_EQ(chown(box.path("").c_str(), kNobody, kNogroup), 0);
    }
    const std::map<std::string, std::string> before = attributes_of(table);
    // These checks are about the preparation: without the ACL and the attribute in place
    // beforehand, the comparison after the run would show nothing.
    ASSERT_EQ(before.count(kAccessAcl), 1u);
    ASSERT_EQ(before.at("user.quelle"), std::string("Logger\0\xff\n", 9));
    const std::string acl = acl_of(table);
    const struct stat old = box.stat_of("out.csv");
    ASSERT_EQ(old.st_mode & 07777, 0640u);
    const RunResult r = c.as_nobody ? box.run_with({"roh.txt", "cfg.txt", "out.csv"},
                                                   {.uid = static_cast<int>(kNobody), .gid = static_cast<int>(kNogroup)})
                                    : box.run({"roh.txt", "cfg.txt", "out.csv"});
    EXPECT_EQ(r.out, kPrelude);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(box.read("out.csv"), kTable);
    const struct stat now = box.stat_of("out.csv");
    // A new inode is what gives the later checks their meaning: the attributes are on another file
    // and so must have been carried over, not merely left alone.
    EXPECT_NE(now.st_ino, old.st_ino) << "written in place, not replaced";
    EXPECT_EQ(now.st_mode & 07777, 0640u);
    EXPECT_EQ(now.st_uid, kNobody);
    EXPECT_EQ(now.st_gid, kNogroup);
    EXPECT_EQ(attributes_of(table), before);
    EXPECT_EQ(acl_of(table), acl);
    EXPECT_EQ(box.names(), with_inputs({"out.csv"}));
}

INSTANTIATE_TEST_SUITE_P(Replace, KeptAcl,
                         ::testing::Values(AclRun{"AsRoot", false}, AclRun{"AsNobody", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder's default ACL would give the new file entries of its own (user
// 1 and everyone rwx, masked by the permission bits): the replaced table
// has exactly the access of the old one, with or without an ACL.
TEST(Replace, DefaultAclOfTheFolderWidensNoAccess) {
    // The first case has plain permission bits only, the second an ACL that denies user 1
    // everything. Both have the mode 0640, so the bits alone would not tell them apart.
    for (const char* own : {"", "u:1:---,g::r--"}) {
        SCOPED_TRACE(*own != '\0' ? own : "no ACL of its own");
        Box box;
        if (const std::string why = no_acls_in(box.path("")); !why.empty()) GTEST_SKIP() << why;
        box.write("out.csv", "Datum;Zeit;alt\r\n");
        const std::string table = box.path("out.csv");
        ASSERT_EQ(chmod(table.c_str(), 0640), 0);
        if (*own != '\0') set_with("/usr/bin/setfacl", {"-m", own, table});
        // A default ACL acts on files created in the folder from now on, so out.csv, written
        // before, is not changed by it, but a temporary file would be.
        set_with("/usr/bin/setfacl", {"-d", "-m", "u:1:rwx,g::rwx,o::rwx", box.path("")});
        const std::map<std::string, std::string> before = attributes_of(table);
        // Without an ACL of its own the table must have none after the run either: entries that
        // the new file takes over from the folder have to be gone, not just masked.
        ASSERT_EQ(before.count(kAccessAcl), *own != '\0' ? 1u : 0u);
        const std::string acl = acl_of(table);
        const ino_t inode = box.stat_of("out.csv").st_ino;
        const RunResult r = box.run({"roh.txt", "cfg.txt", "out.csv"});
        EXPECT_EQ(r.out, kPrelude);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(box.read("out.csv"), kTable);
        EXPECT_NE(box.stat_of("out.csv").st_ino, inode) << "written in place, not replaced";
        EXPECT_EQ(box.stat_of("out.csv").st_mode & 07777, 0640u);
        EXPECT_EQ(attributes_of(table), before);
        EXPECT_EQ(acl_of(table), acl);
    }
}

// A tmpfs counts user. attributes against its inode space: with room for
// the temporary file but not for a second copy of the table's attribute,
// the table is written in place and keeps it.
TEST(Replace, AttributeTheNewFileCannotTakeWritesInPlace) {
    Box box;
    if (const std::string why = no_acls_in(box.path("")); !why.empty()) GTEST_SKIP() << why;
    const SmallFileSystem fs(box, "size=1m,nr_inodes=4");
    if (!fs.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs (needs root): " << std::strerror(errno);
    box.write("voll/out.csv", "Datum;Zeit;alt\r\n");
    const std::string table = box.path("voll/out.csv");
    const std::string value(700, 'w');
    // Asked of the tmpfs itself, since no_acls_in has tried only the sandbox's folder, which is on
    // another file system.
    if (setxattr(table.c_str(), "user.gross", value.data(), value.size(), 0) != 0)
        GTEST_SKIP() << "tmpfs takes no user. attributes here: " << std::strerror(errno);
    const std::map<std::string, std::string> before = attributes_of(table);
    const ino_t inode = box.stat_of("voll/out.csv").st_ino;
    const RunResult r = box.run({"roh.txt", "cfg.txt", "voll/out.csv"});
    EXPECT_EQ(r.out, kPrelude);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(box.read("voll/out.csv"), kTable);
    // The same inode is the proof of writing in place; a replaced table would have a new one,
    // whatever its contents.
    EXPECT_EQ(box.stat_of("voll/out.csv").st_ino, inode) << "replaced without its attribute";
    EXPECT_EQ(attributes_of(table), before);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(box.path("voll")))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"out.csv"});
}

// --- The order of the system calls, seen by strace (native) ------------------

TEST(Replace, CallOrderSeenByStrace) {
    // More than one word in the command means that the program is started through another one,
    // whose own calls would fill the trace.
    if (testsupport::target_command(testsupport::tabwerk_program()).size() != 1) GTEST_SKIP() << "native only";
    if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed (.ci/run installs it)";
    Box box;
    box.write("out.csv", "Datum;Zeit;alt\r\n");
    // Outside the sandbox, so that the trace does not lie in the folder that the tool opens and
    // works in.
    const std::string trace = box.path("../trace.txt");
    const testsupport::ChildResult r = testsupport::run_child(
        "/usr/bin/strace",
        {"-f", "-o", trace, "-e",
         "trace=open,openat,read,write,fsync,fdatasync,sync_file_range,utimensat,rename,renameat,renameat2,unlink,"
         "unlinkat,link,linkat,flock,close",
         testsupport::tabwerk_program(), "roh.txt", "cfg.txt", "out.csv"},
        // The leak checker does not work under ptrace.
        {.cwd = box.path(""), .env = {"TZ=UTC", "ASAN_OPTIONS=detect_leaks=0"}, .new_session = false});
    // Tells a strace that may not trace, which says so under its own name and skips the test, from
    // a failure of the tool, which fails it.
    if (r.status != 0 && r.err.rfind("strace: ", 0) == 0) GTEST_SKIP() << "strace cannot trace here: " << r.err;
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(box.read("out.csv"), kTable);
    std::ifstream f(trace);
    std::vector<std::string> lines;
    for (std::string line; std::getline(f, line);) lines.push_back(line);
    // Index of the first line from `from` on that matches, or lines.size().
    const auto find = [&lines](const std::string& pattern, std::size_t from = 0) {
        // regex_search and not regex_match, since with -f a line starts with the process id. A
        // pattern that is not found gives lines.size(), so "less than n" below means "found", and
        // a search that starts there finds nothing either.
        const std::regex re(pattern);
        for (std::size_t i = from; i < lines.size(); ++i)
            if (std::regex_search(lines[i], re)) return i;
        return lines.size();
    };
    // The result of a call: from a line that ends in ") = 3" it takes "3". The numbers of the
    // descriptors go into the later patterns that way.
    const auto value = [&lines](std::size_t i) { return lines[i].substr(lines[i].rfind("= ") + 2); };
    const std::size_t n = lines.size();
    const std::size_t raw = find(R"(open(at)?\(.*"roh\.txt", O_RDONLY)");
    ASSERT_LT(raw, n);
    // The folder is opened once; the temporary file is made in it, without
    // a name where the system allows that, else by a name of its own.
    const std::size_t folder = find(R"(open(at)?\(AT_FDCWD, "\.", O_RDONLY[^)]*O_DIRECTORY)", raw);
    ASSERT_LT(folder, n) << "the table's folder is not opened";
    const std::string dfd = value(folder);
    // The raw string has the delimiter "re" because the pattern itself contains a bracket followed
    // by a quote, which would end a plain one. The two ways are told apart by O_TMPFILE, with "."
    // as the name, and by O_CREAT with O_EXCL.
    const std::size_t temp =
        find("openat\\(" + dfd + R"re(, "(\.|\.out\.csv\.tabwerk-[0-9a-z]{8})", O_WRONLY\|(O_CREAT\|O_EXCL|.*O_TMPFILE))re",
             folder);
    ASSERT_LT(temp, n) << "no temporary file made in the folder";
    const bool unnamed = lines[temp].find("O_TMPFILE") != std::string::npos;
    // The system may give a number out again after a close, so the searches with these start at
    // the line where the file was opened.
    const std::string rfd = value(raw), tfd = value(temp);
    // The lock is what tells a file in use from a leftover. Until it is held, another run on the
    // same table could take the new file for one and remove it, so the very next call has to be
    // the lock.
    EXPECT_EQ(find("flock\\(" + tfd + ", LOCK_EX", temp), temp + 1) << "not locked at once";
    const std::size_t first_read = find("read\\(" + rfd + ",", raw);
    // Moves on from one match to the next and keeps the last. Without any write it stays n, and
    // the comparison with times below fails.
    const std::size_t last_write = [&] {
        std::size_t last = n;
        for (std::size_t i = temp; (i = find("write\\(" + tfd + ",", i)) < n; ++i) last = i;
        return last;
    }();
    const std::size_t times = find("utimensat\\(" + tfd + ", NULL", temp);
    const std::size_t sync = find("f(data)?sync\\(" + tfd + "\\)", temp);
    // Linked by the descriptor itself, or through /proc where that is refused.
    const std::string linked = "linkat\\((" + tfd + ", \"\"|AT_FDCWD, \"/proc/self/fd/" + tfd + "\"), " + dfd +
                               R"(, "\.out\.csv\.tabwerk-[0-9a-z]{8}", (AT_EMPTY_PATH|AT_SYMLINK_FOLLOW)\) = 0)";
    // A file that had a name from the start needs no link, and sync stands in for that step: the
    // comparison of sync with named then holds by itself, and that of named with rename asks for
    // the sync before the rename.
    const std::size_t named = unnamed ? find(linked, temp) : sync;
    const std::size_t rename =
        find("renameat2?\\(" + dfd + R"(, "\.out\.csv\.tabwerk-[0-9a-z]{8}", )" + dfd + R"(, "out\.csv")");
    const std::size_t closed = find("close\\(" + tfd + "\\)", temp);
    const std::size_t folder_sync = find("fsync\\(" + dfd + "\\)", rename);
    EXPECT_LT(temp, first_read) << "the raw file is read before the table is open";
    EXPECT_LT(find("sync_file_range\\(" + tfd + ",", temp), n) << "no early write-back";
    // From here the order is checked link by link: rows, then the time, then the sync of the file,
    // then its name. Renamed before the sync, the table's name could lead to an incomplete file
    // after a loss of power. The sync of the folder comes last, because it is the rename that it
    // makes lasting.
    EXPECT_LT(last_write, times);
    EXPECT_LT(times, sync);
    EXPECT_LE(sync, named);
    EXPECT_LT(named, rename);
    EXPECT_LT(rename, closed) << "the lock is let go before the file has the table's name";
    EXPECT_LT(rename, folder_sync);
    EXPECT_LT(folder_sync, n);
    // The pattern also matches unlinkat. After the rename the temporary name no longer exists, so
    // there is nothing to clear away.
    EXPECT_EQ(find("unlink"), n) << "nothing is removed after a complete run";
}

// --- A table held open by another program (Windows) --------------------------

// The Windows build's second program, which holds a file open.
std::string hold_open_program() {
#ifdef TARGET_FROM_ENVIRONMENT
    return testsupport::target_build() + "/tests/tabletool/hold_open.exe";
#else
    return "hold_open.exe";
#endif
}

// Runs hold_open on name in the sandbox until the object goes.
class Holder {
public:
    // Starts the program with its input and output on pipes and waits until it prints "offen", so
    // that the file is surely held when the constructor returns. On a failure holding() is false,
    // and the test has to ask for it.
    Holder(const Box& box, const std::string& name, const char* share) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        std::vector<std::string> argv_text = testsupport::target_command(hold_open_program());
        argv_text.push_back(name);
        argv_text.push_back(share);
        // Pointers into argv_text, so nothing may be added to that vector once they are taken. The
        // list is built before the fork, which leaves the child only plain system calls.
        std::vector<char*> argv;
        for (std::string& a : argv_text) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string dir = box.path("");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            // If the child kept its copy of the writing end, its own input would not end when the
            // parent closes to_, and the destructor would wait for it without end.
            close(in[1]);
            close(out[0]);
            if (chdir(dir.c_str()) != 0) _exit(126);
            execv(argv[0], argv.data());
            // Reached only when execv fails. _exit leaves out the clean-up of the test program, of
            // which the child is a copy.
            _exit(127);
        }
        // The parent lets go of the child's ends. With out[1] still open here, the read loop below
        // would not see the end of the output if the child died before it printed anything.
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        std::string got;
        char c;
        while (got.find("offen") == std::string::npos && read(out[0], &c, 1) == 1) got += c;
        close(out[0]);
        holding_ = got.find("offen") != std::string::npos;
    }
    ~Holder() {
        // First the close, which ends the program's input and is its sign to leave, then the wait;
        // the other way round both would wait for each other. After waitpid the process is gone
        // and the table is no longer held.
        if (to_ >= 0) close(to_);
        if (pid_ > 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    bool holding() const { return holding_; }

private:
    pid_t pid_ = -1;
    int to_ = -1;
    bool holding_ = false;
};

// Held open without sharing, the table cannot even be looked at; shared for
// reading and writing but not for deleting, the rename is refused. Either
// way the table stays and no temporary file is left.
TEST(Replace, TableHeldOpenByAnotherProgramStays) {
    if (!testsupport::target_windows()) GTEST_SKIP() << "a lock that keeps others out is a Windows one";
    // The two modes stop the run at different moments, one at the look at the old table and the
    // other at the rename, but message and status are the same.
    for (const char* share : {"none", "read-write"}) {
        SCOPED_TRACE(share);
        Box box;
        box.write("out.csv", kTable + "15.01.2010;12:20:00;3.0\r\n");
        set_times(box.path("out.csv"), 1000000000, 1100000000);
        const Kept before = keep(box.path("out.csv"));
        RunResult r;
        {
            // The braces end the holder's life before the checks, so that the table is free again
            // when it is read for the comparison.
            const Holder holder(box, "out.csv", share);
            ASSERT_TRUE(holder.holding());
            r = box.run({"roh.txt", "cfg.txt", "out.csv"});
        }
        EXPECT_EQ(r.out, kPrelude + cannot_create("out.csv"));
        EXPECT_EQ(r.status, 255);
        expect_kept(before, box.path("out.csv"));
        EXPECT_EQ(box.names(), with_inputs({"out.csv"}));
    }
}

}  // namespace
}  // namespace e2e
