// tabwerk stopped in the middle of a large conversion: the table under its
// name is always the old one or the whole new one; a stop that can be caught
// leaves no temporary file, and the process still ends by its signal.
// Native only: the stops go to the program itself, not to an emulator.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "target_program.h"
#include "temp_dir.h"

namespace {

using testsupport::TempDir;

const std::string kOld = "Datum;Zeit;alt\r\n01.01.2000;00:00:00;1.0\r\n";

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Names in dir other than the inputs and the table: temporary files left.
std::vector<std::string> strays(const TempDir& dir) {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        const std::string n = e.path().filename().string();
        if (n != "cfg.txt" && n != "roh.txt" && n != "out.csv") v.push_back(n);
    }
    return v;
}

bool native() { return testsupport::target_command(testsupport::tabwerk_program()).size() == 1; }

// Starts tabwerk with args (roh.txt cfg.txt out.csv) in dir, output to
// /dev/null.
pid_t start(const TempDir& dir, rlim_t file_limit = RLIM_INFINITY,
            std::vector<std::string> args = {"roh.txt", "cfg.txt", "out.csv"}) {
    const std::string program = testsupport::tabwerk_program();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        const struct rlimit no_core = {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        const struct rlimit size = {file_limit, file_limit};
        setrlimit(RLIMIT_FSIZE, &size);
        setenv("TZ", "UTC", 1);
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

int wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

void prepare(const TempDir& dir, const std::string& raw = "roh.txt", std::streamoff size = 20 << 20) {
    dir.write("cfg.txt", "Kanal;Offset;Faktor;Ausgabe\nA;0;1;1\nB;0;1;1\nC;0;1;1\n");
    // About 20 MB of raw data.
    std::ofstream f(dir.file(raw), std::ios::binary);
    std::string block;
    for (int s = 0; s < 3600; ++s) {
        char line[64];
        std::snprintf(line, sizeof line, "15.01.2010,%02d:%02d:%02d,%d,%d.5,-%d,\n", s / 3600 + 10, s / 60 % 60,
                      s % 60, s, s % 7, s % 13);
        block += line;
    }
    while (f.tellp() < size - static_cast<std::streamoff>(block.size())) f << block;
}

TEST(TabwerkStops, KilledAtRandomMomentsLeavesOldOrNewTable) {
    if (!native()) GTEST_SKIP() << "stops are sent natively only";
    TempDir dir;
    prepare(dir);
    // The whole new table, and how long a run takes, to spread the stops.
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(wait_for(start(dir)), 0);
    const auto whole = std::chrono::steady_clock::now() - t0;
    const std::string fresh = slurp(dir.file("out.csv"));
    ASSERT_GT(fresh.size(), 10u << 20);

    std::mt19937 rng(std::random_device{}());
    std::uniform_int_distribution<long> when(0, std::chrono::duration_cast<std::chrono::microseconds>(whole).count());
    int interrupted = 0;
    // 20 stops: 8 that cannot be caught, 12 that can.
    const int signals[] = {SIGKILL, SIGINT, SIGTERM, SIGHUP, SIGKILL, SIGINT, SIGTERM, SIGHUP, SIGKILL, SIGINT,
                           SIGTERM, SIGHUP, SIGKILL, SIGINT, SIGTERM, SIGHUP, SIGKILL, SIGINT, SIGKILL, SIGKILL};
    for (const int sig : signals) {
        SCOPED_TRACE(strsignal(sig));
        dir.write("out.csv", kOld);
        const pid_t pid = start(dir);
        std::this_thread::sleep_for(std::chrono::microseconds(when(rng)));
        kill(pid, sig);
        const int status = wait_for(pid);
        const bool stopped = WIFSIGNALED(status);
        if (stopped) {
            ++interrupted;
            EXPECT_EQ(WTERMSIG(status), sig);
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        const std::string table = slurp(dir.file("out.csv"));
        EXPECT_TRUE(table == kOld || table == fresh) << "a torn table of " << table.size() << " bytes";
        if (sig == SIGKILL) {
            // May leave its temporary file: nothing else.
            for (const std::string& n : strays(dir)) {
                EXPECT_EQ(n.rfind(".out.csv.", 0), 0u) << n;
                std::filesystem::remove(dir.file(n));
            }
        } else {
            EXPECT_EQ(strays(dir), std::vector<std::string>{});
        }
    }
    std::printf("%d of 20 stops came before the end of the run\n", interrupted);
}

// A table beyond the file size limit: SIGXFSZ ends the run, the temporary
// file goes with it.
TEST(TabwerkStops, FileSizeLimitLeavesTheOldTable) {
    if (!native()) GTEST_SKIP() << "stops are sent natively only";
    TempDir dir;
    prepare(dir);
    dir.write("out.csv", kOld);
    const int status = wait_for(start(dir, 1 << 20));
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(slurp(dir.file("out.csv")), kOld);
    EXPECT_EQ(strays(dir), std::vector<std::string>{});
}

// Many files in one call, three at a time: every table is its old one or
// its whole new one, and a stop that can be caught removes the temporary
// files of all the conversions under way.
TEST(TabwerkStops, BatchStoppedLeavesOldOrNewTables) {
    if (!native()) GTEST_SKIP() << "stops are sent natively only";
    TempDir dir;
    std::vector<std::string> args = {"-c", "cfg.txt", "-j", "3"};
    std::vector<std::string> tables;
    for (int i = 0; i < 6; ++i) {
        const std::string name = "r" + std::to_string(i);
        prepare(dir, name + ".txt", 4 << 20);
        args.push_back(name + ".txt");
        tables.push_back(name + ".csv");
    }
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(wait_for(start(dir, RLIM_INFINITY, args)), 0);
    const auto whole = std::chrono::steady_clock::now() - t0;
    std::vector<std::string> fresh;
    for (const std::string& t : tables) fresh.push_back(slurp(dir.file(t)));
    ASSERT_GT(fresh[0].size(), 2u << 20);

    std::mt19937 rng(std::random_device{}());
    std::uniform_int_distribution<long> when(0, std::chrono::duration_cast<std::chrono::microseconds>(whole).count());
    const int signals[] = {SIGINT, SIGKILL, SIGTERM, SIGINT, SIGHUP, SIGKILL, SIGINT, SIGTERM, SIGKILL, SIGINT};
    for (const int sig : signals) {
        SCOPED_TRACE(strsignal(sig));
        for (const std::string& t : tables) dir.write(t, kOld);
        const pid_t pid = start(dir, RLIM_INFINITY, args);
        std::this_thread::sleep_for(std::chrono::microseconds(when(rng)));
        kill(pid, sig);
        const int status = wait_for(pid);
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), sig);
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        for (std::size_t i = 0; i < tables.size(); ++i) {
            const std::string table = slurp(dir.file(tables[i]));
            EXPECT_TRUE(table == kOld || table == fresh[i]) << tables[i] << ": a torn table of " << table.size();
        }
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            const std::string n = e.path().filename().string();
            if (n == "cfg.txt" || (n[0] == 'r' && n.size() == 6)) continue;
            EXPECT_EQ(sig, SIGKILL) << "left behind: " << n;
            EXPECT_EQ(n.rfind(".r", 0), 0u) << n;
            std::filesystem::remove(e.path());
        }
    }
}

}  // namespace
