// Replacing the table through a platform layer that fails on request and
// records the order of its calls: every failure leaves the previous table
// and no temporary file; the data reaches the device before the rename, the
// folder after it.
#include "table_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace {

using tabwerk::TableEnd;
using tabwerk::TableFile;
using tabwerk::TableStart;
using tabwerk::TableWay;
namespace platform = tabwerk::platform;

// The system's calls, with a log and failures put in by name.
class Faulty final : public platform::TableFiles {
public:
    std::vector<std::string> calls;
    std::set<std::string> failing;  // "write", "sync", "close", "replace", "keep_owner", "create:failed",
                                    // "read_head:unreadable", ...
    int taken_names = 0;            // create answers "exists" this many times first
    int head_reads = 0;
    std::size_t name_limit = 255;
    std::vector<std::string> created;  // names tried, in the folder
    std::vector<std::string> swept;    // prefixes swept
    bool unnamed = false;              // the system's unnamed files are used
    std::vector<std::string> kept_from;  // keep_owner's original

    platform::NameStatus inspect(const char* path, bool follow) override { return real_.inspect(path, follow); }
    bool read_link(const char* path, std::string& target) override { return real_.read_link(path, target); }
    platform::Head read_head(const char* path, char* buffer, std::size_t size, std::size_t& got) override {
        ++head_reads;  // not in calls: the order of the writing calls is what they show
        if (failing.count("read_head:unreadable")) return platform::Head::unreadable;
        if (failing.count("read_head:busy")) return platform::Head::busy;
        return real_.read_head(path, buffer, size, got);
    }
    bool may_write(const char* path) override { return real_.may_write(path); }
    bool open_folder(const char* path, platform::Folder& out) override { return real_.open_folder(path, out); }
    void close_folder(platform::Folder& folder) override { real_.close_folder(folder); }
    bool mount_root(const platform::Folder& folder, const char* name) override {
        return failing.count("mount_root") != 0 || real_.mount_root(folder, name);
    }
    std::size_t name_max(const platform::Folder&) override { return name_limit; }
    std::uint64_t random() override { return real_.random(); }
    void sweep(const platform::Folder& folder, const char* prefix, std::size_t random_chars) override {
        swept.push_back(prefix);
        real_.sweep(folder, prefix, random_chars);
    }
    platform::Made create_unnamed(const platform::Folder& folder, bool fresh, platform::Handle& out) override {
        if (!unnamed) return platform::Made::refused;
        log("create");
        return real_.create_unnamed(folder, fresh, out);
    }
    platform::Made create(const platform::Folder& folder, const char* name, bool fresh,
                          platform::Handle& out) override {
        log("create");
        created.push_back(name);
        if (taken_names > 0) {
            --taken_names;
            return platform::Made::exists;
        }
        if (failing.count("create:failed")) return platform::Made::failed;
        if (failing.count("create:refused")) return platform::Made::refused;
        return real_.create(folder, name, fresh, out);
    }
    platform::Made give_name(platform::Handle file, const platform::Folder& folder, const char* name) override {
        log("give_name");
        created.push_back(name);
        if (taken_names > 0) {
            --taken_names;
            return platform::Made::exists;
        }
        return real_.give_name(file, folder, name);
    }
    bool still_named(platform::Handle file, const platform::Folder& folder, const char* name) override {
        return log("still_named") && real_.still_named(file, folder, name);
    }
    bool keep_owner(platform::Handle file, const platform::NameStatus& like, const char* original) override {
        kept_from.push_back(original);
        return log("keep_owner") && real_.keep_owner(file, like, original);
    }
    bool write(platform::Handle file, const char* data, std::size_t n) override {
        return log("write") && real_.write(file, data, n);
    }
    void write_back(platform::Handle file, std::uint64_t offset, std::size_t n) override {
        log("write_back");
        real_.write_back(file, offset, n);
    }
    bool set_times(platform::Handle file, const platform::FileTime& time) override {
        return log("set_times") && real_.set_times(file, time);
    }
    bool sync(platform::Handle file) override { return log("sync") && real_.sync(file); }
    bool close(platform::Handle file) override {
        // A failing close still closes.
        const bool closed = real_.close(file);
        return log("close") && closed;
    }
    bool replace(const platform::Folder& folder, const char* from, const char* to, const char* spare) override {
        return log("replace") && real_.replace(folder, from, to, spare);
    }
    bool renames_open_files() override { return real_.renames_open_files(); }
    bool remove(const platform::Folder& folder, const char* name) override {
        log("remove");
        return real_.remove(folder, name);
    }
    void sync_folder(const platform::Folder& folder) override {
        log("sync_folder");
        real_.sync_folder(folder);
    }
    std::FILE* open_direct(const char* path) override {
        log("open_direct");
        return real_.open_direct(path);
    }

private:
    // Records the call; false when it is to fail.
    bool log(const char* name) {
        // Logged before the failure is looked up, so a failing call also appears in the expected
        // order.
        calls.push_back(name);
        return failing.count(name) == 0;
    }
    platform::TableFiles& real_ = platform::system_table_files();
};

// Both texts start with "Datum;Zeit;", as a table does, and differ after it, so a test can tell
// which of them is in the file.
const std::string kOld = "Datum;Zeit;alt\r\n01.01.2000;00:00:00;1.0\r\n";
const std::string kNew = "Datum;Zeit;neu\r\n";
const platform::FileTime kTime{1234567890, 0};

// Sorted, since directory_iterator gives no fixed order. Names with a leading dot are listed too,
// so a temporary file left behind would be seen.
std::vector<std::string> names_in(const testsupport::TempDir& dir) {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

// calls as this system makes them: one that renames no open file closes it
// before the rename.
std::vector<std::string> in_system_order(std::vector<std::string> calls) {
    if (platform::system_table_files().renames_open_files()) return calls;
    const auto rename = std::find(calls.begin(), calls.end(), "replace");
    const auto close = std::find(rename, calls.end(), "close");
    if (close != calls.end()) std::rotate(rename, close, close + 1);
    return calls;
}

// Whether this system gives unnamed files in dir.
bool has_unnamed_files(const testsupport::TempDir& dir) {
    platform::TableFiles& real = platform::system_table_files();
    platform::Folder folder;
    if (!real.open_folder((dir.path() + "/").c_str(), folder)) return false;
    platform::Handle h = -1;
    const bool ok = real.create_unnamed(folder, true, h) == platform::Made::ok;
    if (ok) real.close(h);
    real.close_folder(folder);
    return ok;
}

// The calls of a replacement, in order (blocks are written one each here).
// The file is closed, and its lock let go, only once it has the table's name.
const std::vector<std::string> kReplaceExisting = {"create",    "keep_owner",  "write",   "write_back", "set_times",
                                                   "sync",      "still_named", "replace", "close",      "sync_folder"};

TEST(TableFile, DataIsOnTheDeviceBeforeTheRenameAndTheFolderAfter) {
    for (const bool unnamed : {false, true}) {
        for (const bool existed : {false, true}) {
            SCOPED_TRACE(std::string(unnamed ? "unnamed" : "named") + (existed ? ", table existed" : ""));
            testsupport::TempDir dir;
            if (unnamed && !has_unnamed_files(dir)) {
                std::printf("no unnamed temporary files on this system\n");
                continue;
            }
            if (existed) dir.write("tab.csv", kOld);
            Faulty files;
            files.unnamed = unnamed;
            {
                TableFile table(files);
                ASSERT_EQ(table.open(dir.file("tab.csv").c_str()), TableStart::ready);
                EXPECT_EQ(table.way(), TableWay::replace);
                // Nothing by a name of its own while it is written.
                if (unnamed) {
                    EXPECT_EQ(names_in(dir).size(), existed ? 1u : 0u);
                }
                EXPECT_TRUE(table.sink().write(kNew.data(), kNew.size()));
                EXPECT_EQ(table.finish(&kTime), TableEnd::done);
            }
            std::vector<std::string> expected = kReplaceExisting;
            if (unnamed) expected[6] = "give_name";
            if (!existed) expected.erase(expected.begin() + 1);
            EXPECT_EQ(files.calls, in_system_order(expected));
            EXPECT_EQ(dir.read("tab.csv"), kNew);
            EXPECT_EQ(names_in(dir), std::vector<std::string>{"tab.csv"});
        }
    }
}

struct FailureCase {
    const char* name;
    std::set<std::string> failing;
    TableStart start;          // what open gives
    TableEnd end;              // what finish gives, when open succeeded
    // The whole log, from create to the end of the table's life, clean-up included.
    std::vector<std::string> calls;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class TableFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(TableFailure, LeavesThePreviousTableAndNoTemporaryFile) {
    const FailureCase& c = GetParam();
    testsupport::TempDir dir;
    dir.write("tab.csv", kOld);
    Faulty files;
    files.failing = c.failing;
    {
        TableFile table(files);
        const TableStart start = table.open(dir.file("tab.csv").c_str());
        ASSERT_EQ(start, c.start);
        if (start == TableStart::ready) {
            if (table.sink().write(kNew.data(), kNew.size())) {
                EXPECT_EQ(table.finish(&kTime), c.end);
            } else {
                EXPECT_EQ(c.end, TableEnd::write_failed);
                table.abandon();
            }
        }
    }
    EXPECT_EQ(files.calls, in_system_order(c.calls));
    EXPECT_EQ(dir.read("tab.csv"), kOld);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"tab.csv"});
}

INSTANTIATE_TEST_SUITE_P(
    TableFile, TableFailure,
    ::testing::Values(
        FailureCase{"WriteError", {"write"}, TableStart::ready, TableEnd::write_failed,
                    {"create", "keep_owner", "write", "close", "remove"}},
        FailureCase{"FlushError", {"sync"}, TableStart::ready, TableEnd::write_failed,
                    {"create", "keep_owner", "write", "write_back", "set_times", "sync", "close", "remove"}},
        // Another run's sweep took the file before this one locked it.
        FailureCase{"TemporaryFileGone", {"still_named"}, TableStart::ready, TableEnd::refused,
                    {"create", "keep_owner", "write", "write_back", "set_times", "sync", "still_named", "close",
                     "remove"}},
        FailureCase{"RenameRefused", {"replace"}, TableStart::ready, TableEnd::refused,
                    {"create", "keep_owner", "write", "write_back", "set_times", "sync", "still_named", "replace",
                     "close", "remove"}},
        // A full disk or a quota: never written in place instead.
        FailureCase{"NoRoomForTheTemporaryFile", {"create:failed"}, TableStart::cannot_create, TableEnd::done,
                    {"create"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder that takes no new file, or an owner that cannot be kept: the
// table that may be written is written in place, as fopen "wb" would.
TEST(TableFile, WrittenInPlaceWhereNoTemporaryFileCanTakeItsPlace) {
    struct Case {
        const char* failing;
        bool existed;
        TableStart start;
        std::vector<std::string> calls;
    } cases[] = {
        {"create:refused", true, TableStart::ready, {"create", "open_direct"}},
        {"create:refused", false, TableStart::cannot_create, {"create"}},
        {"keep_owner", true, TableStart::ready, {"create", "keep_owner", "close", "remove", "open_direct"}},
        // A file bind-mounted over the name: no rename can replace it.
        {"mount_root", true, TableStart::ready, {"open_direct"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.failing) + (c.existed ? ", table existed" : ""));
        testsupport::TempDir dir;
        if (c.existed) dir.write("tab.csv", kOld);
        Faulty files;
        files.failing = {c.failing};
        TableFile table(files);
        ASSERT_EQ(table.open(dir.file("tab.csv").c_str()), c.start);
        if (c.start == TableStart::ready) {
            EXPECT_EQ(table.way(), TableWay::in_place);
            EXPECT_TRUE(table.sink().write(kNew.data(), kNew.size()));
            EXPECT_TRUE(table.sink().flush());
            EXPECT_EQ(table.finish(nullptr), TableEnd::done);
            EXPECT_EQ(dir.read("tab.csv"), kNew);
        }
        EXPECT_EQ(files.calls, c.calls);
        EXPECT_EQ(names_in(dir), c.existed ? std::vector<std::string>{"tab.csv"} : std::vector<std::string>{});
    }
}

TEST(TableFile, TemporaryNameFitsTheLimitAndIsNoTable) {
    const std::string long_name = std::string(60, 'x') + "\xC3\xA4" + std::string(60, 'y') + ".csv";
    for (const std::size_t limit : {255u, 80u, 73u, 20u}) {
        testsupport::TempDir dir;
        Faulty files;
        files.name_limit = limit;
        files.taken_names = 2;
        TableFile table(files);
        ASSERT_EQ(table.open(dir.file(long_name).c_str()), TableStart::ready);
        ASSERT_EQ(files.created.size(), 3u);
        // Each attempt a new random name.
        EXPECT_NE(files.created[0], files.created[1]);
        EXPECT_NE(files.created[1], files.created[2]);
        for (const std::string& p : files.created) {
            const std::string name = p.substr(p.find_last_of('/') + 1);
            EXPECT_LE(name.size(), limit) << name;
            EXPECT_EQ(name[0], '.');
            EXPECT_NE(name.substr(name.size() - 4), ".csv") << name;
            // Not cut inside the two bytes of the umlaut.
            EXPECT_EQ(name.find("\xC3."), std::string::npos) << name;
            EXPECT_NE(name.find(".tabwerk-"), std::string::npos) << name;
        }
        EXPECT_EQ(table.finish(nullptr), TableEnd::done);
        // Listed names come in another encoding on Windows.
        EXPECT_EQ(names_in(dir).size(), 1u);
        EXPECT_TRUE(std::ifstream(dir.file(long_name)).good());
    }
}

// What a killed run left is removed by the next run on that table; a file
// that a running conversion holds, and every other name, stay.
TEST(TableFile, SweepTakesOnlyLeftoversNobodyHolds) {
    testsupport::TempDir dir;
    dir.write("tab.csv", kOld);
    dir.write(".tab.csv.tabwerk-k1lled00", "Datum;Zeit;alt\r\n01.01");
    dir.write(".tab.csv.tabwerk-runn1ng0", "");
    const std::vector<std::string> others = {".tab.csv.tabwerk-short", ".tab.csv.tabwerk-k1lled000",
                                             ".tab.csv.tabwerk-UPPERCAS", ".tab.csv.tabwerk-k1lled0_",
                                             ".tab.csv.k1lled000000", ".other.csv.tabwerk-k1lled00"};
    for (const std::string& name : others) dir.write(name, "x");
#ifdef _WIN32
    // A conversion under way holds its file open.
    std::ofstream held(dir.file(".tab.csv.tabwerk-runn1ng0"), std::ios::binary | std::ios::app);
    ASSERT_TRUE(held.good());
#else
    const int held = ::open(dir.file(".tab.csv.tabwerk-runn1ng0").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
#endif
    Faulty files;
    {
        TableFile table(files);
        ASSERT_EQ(table.open(dir.file("tab.csv").c_str()), TableStart::ready);
        EXPECT_EQ(files.swept, std::vector<std::string>{".tab.csv.tabwerk-"});
        EXPECT_EQ(table.finish(nullptr), TableEnd::done);
    }
#ifndef _WIN32
    ::close(held);
#endif
    std::vector<std::string> expected = others;
    expected.push_back(".tab.csv.tabwerk-runn1ng0");
    expected.push_back("tab.csv");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(dir), expected);
}

#ifndef _WIN32
// In a process that handles a stop signal itself (a fuzzer's timer, a test
// driver), its handler stays; only default actions are taken over.
extern "C" void own_handler(int) {}

// Uses the default constructor, so this runs on the system's own layer and not on Faulty.
TEST(TableFile, SignalsHandledByTheProcessStayItsOwn) {
    struct sigaction own {};
    own.sa_handler = own_handler;
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGUSR1, &own, &before), 0);
    {
        testsupport::TempDir dir;
        TableFile table;
        ASSERT_EQ(table.open(dir.file("tab.csv").c_str()), TableStart::ready);
        EXPECT_EQ(table.finish(nullptr), TableEnd::done);
    }
    struct sigaction now {};
    // One call puts back the action from before the test and returns the one that was in force
    // after the table's work.
    ASSERT_EQ(sigaction(SIGUSR1, &before, &now), 0);
    EXPECT_EQ(now.sa_handler, own_handler);
}

// The three-argument form of a handler, which is installed through sa_sigaction together with
// SA_SIGINFO.
extern "C" void own_info_handler(int, siginfo_t*, void*) {}

// What the first table takes over, seen in a fresh process: only signals at
// their default action get the stop handler; an ignored one (nohup) and
// one with a handler of the process's own keep theirs, flags and all.
// Owner, permissions and attributes come from the file the links lead to,
// the one that is replaced.
TEST(TableFile, KeepsWhatTheTableAtTheEndOfTheLinksHas) {
    testsupport::TempDir dir;
    dir.write("tab.csv", kOld);
    ASSERT_EQ(symlink("tab.csv", dir.file("link.csv").c_str()), 0);
    Faulty files;
    TableFile table(files);
    ASSERT_EQ(table.open(dir.file("link.csv").c_str()), TableStart::ready);
    EXPECT_EQ(files.kept_from, std::vector<std::string>{dir.file("tab.csv")});
    EXPECT_EQ(table.finish(nullptr), TableEnd::done);
}

// What the first table takes over, seen in a fresh process: only signals at
// their default action get the stop handler; an ignored one (nohup) and
// one with a handler of the process's own keep theirs, flags and all.
TEST(TableFile, StopHandlerOnlyWhereTheDefaultActionHeld) {
    enum class Before { default_action, ignored, own, own_info };
    const struct {
        int sig;
        Before before;
    } cases[] = {
        {SIGTERM, Before::default_action}, {SIGINT, Before::default_action}, {SIGHUP, Before::ignored},
        {SIGPIPE, Before::ignored},        {SIGUSR1, Before::own},          {SIGALRM, Before::own_info},
    };
    // The actions are changed in a child, so the test program keeps its own. The child leaves
    // through _exit on every path: a normal exit would run the parent's exit handlers and write
    // out copies of its buffered output.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (const auto& c : cases) {
            struct sigaction act {};
            sigemptyset(&act.sa_mask);
            if (c.before == Before::ignored) act.sa_handler = SIG_IGN;
            if (c.before == Before::own) {
                act.sa_handler = own_handler;
                // Set as a mark: it is looked for again below to show that the flags were kept
                // along with the handler.
                act.sa_flags = SA_RESTART;
            }
            if (c.before == Before::own_info) {
                act.sa_sigaction = own_info_handler;
                act.sa_flags = SA_SIGINFO;
            }
            // The codes from 100 up tell a failed step of the set-up from a wrong action: six
            // cases use bits 0 to 5 of the result, so that is at most 63.
            if (c.before != Before::default_action && sigaction(c.sig, &act, nullptr) != 0) _exit(100);
        }
        {
            testsupport::TempDir dir;
            TableFile table;
            if (table.open(dir.file("tab.csv").c_str()) != TableStart::ready) _exit(101);
            if (table.finish(nullptr) != TableEnd::done) _exit(102);
        }
        int bad = 0;
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            struct sigaction now {};
            // A null new action only asks for the current one and changes nothing.
            if (sigaction(cases[i].sig, nullptr, &now) != 0) _exit(103);
            bool ok = false;
            switch (cases[i].before) {
                case Before::default_action:
                    // The stop handler has no name here, so any one-argument handler other than
                    // the two special values is accepted. SA_SIGINFO is tested first because
                    // sa_handler and sa_sigaction may share storage, and the flag tells which of
                    // them is valid.
                    ok = (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN;
                    break;
                case Before::ignored: ok = (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_IGN; break;
                case Before::own:
                    ok = (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == own_handler &&
                         (now.sa_flags & SA_RESTART) != 0;
                    break;
                case Before::own_info:
                    ok = (now.sa_flags & SA_SIGINFO) != 0 && now.sa_sigaction == own_info_handler;
                    break;
            }
            // SIGHUP is case 2, for example, so a wrong action there adds 4 to the exit code.
            if (!ok) bad |= 1 << i;
        }
        _exit(bad);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code, so this is checked before WEXITSTATUS is used.
    ASSERT_TRUE(WIFEXITED(status));
    // Bit i set: case i's action after the first table is not as expected.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

// A table that cannot be looked at is not called "no table", and nothing is
// made for it.
TEST(TableFile, ATableThatCannotBeReadStays) {
    const struct {
        const char* failure;
        TableStart start;
    } cases[] = {
        {"read_head:unreadable", TableStart::unreadable},
        {"read_head:busy", TableStart::cannot_create},
    };
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        dir.write("tab.csv", kOld);
        Faulty files;
        files.failing = {c.failure};
        {
            TableFile table(files);
            EXPECT_EQ(table.open(dir.file("tab.csv").c_str()), c.start) << c.failure;
        }
        EXPECT_EQ(files.head_reads, 1) << c.failure;
        EXPECT_EQ(files.calls, std::vector<std::string>{}) << c.failure;
        EXPECT_EQ(dir.read("tab.csv"), kOld) << c.failure;
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"tab.csv"}) << c.failure;
    }
}

}  // namespace
