// tabwerk with too little memory: its address space limited as ulimit -v
// does (RLIMIT_AS), from the least at which it starts at all up to past what
// a whole conversion with both its threads takes. At every limit it converts,
// or it stops with a message and leaves the table as it was; it never aborts
// and writes nothing to standard error. Only for a program without
// sanitizers (they reserve terabytes of address space), run natively.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"
#include "target_program.h"

#if defined(__SANITIZE_ADDRESS__)
#define TABWERK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TABWERK_SANITIZED 1
#endif
#endif

namespace {

using testsupport::ChildResult;
using testsupport::TempDir;

constexpr long long kKiB = 1024;
constexpr long long kMiB = 1024 * kKiB;

const std::string kOldTable = "Datum;Zeit;T1\r\n01.01.2000;00:00:00;9.9\r\n";
const char* const kMessages[] = {"Nicht genug Arbeitsspeicher!\n", "Lesefehler in roh.txt!\n",
                                 "Lesefehler in cfg.txt!\n"};

ChildResult tabwerk(const TempDir& dir, long long limit, const std::vector<std::string>& args) {
    return testsupport::run_child(testsupport::tabwerk_program(), args,
                                  {.cwd = dir.path(), .input = "", .env = {"TZ=UTC"}, .address_space = limit});
}

std::set<std::string> names_in(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.insert(e.path().filename().string());
    return names;
}

// The least limit, to 4 KiB, at which tabwerk --version starts and answers.
long long least_to_start(const TempDir& dir, const std::string& version) {
    long long lo = 0, hi = 64 * kMiB;  // lo fails, hi works
    if (tabwerk(dir, hi, {"--version"}).out != version) return -1;
    while (hi - lo > 4 * kKiB) {
        const long long mid = (lo + hi) / 2 / (4 * kKiB) * (4 * kKiB);
        (tabwerk(dir, mid, {"--version"}).out == version ? hi : lo) = mid;
    }
    return hi;
}

// The stack a thread of the child gets: its RLIMIT_STACK, as glibc takes it.
long long thread_stack() {
    rlimit r{};
    if (getrlimit(RLIMIT_STACK, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return 32 * kMiB;
    return static_cast<long long>(r.rlim_cur);
}

struct Sweep {
    const char* name;
    bool old_table;  // a table there before the run
};

void PrintTo(const Sweep& s, std::ostream* os) { *os << s.name; }

class MemoryLimitSweep : public testing::TestWithParam<Sweep> {};

TEST_P(MemoryLimitSweep, ConvertsOrStopsWithAMessageAndTheTableAsItWas) {
#ifdef TABWERK_SANITIZED
    GTEST_SKIP() << "a sanitizer build reserves far more address space than any limit here";
#endif
    if (!testsupport::target_emulator().empty()) GTEST_SKIP() << "an emulator's address space is not the program's";
    const Sweep& sweep = GetParam();
    const TempDir dir;
    dir.write("cfg.txt", "Kanal;Offset;Faktor;Ausgabe\nT1;0;1;1\nT2;0;2;1\n");
    // Four blocks of the reader's 128 KiB, lines across their ends.
    std::string raw;
    for (int i = 0; raw.size() < (512 + 40) * kKiB; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "15.01.2010,%02d:%02d:%02d,%d.5,%d,\n", i / 3600, i / 60 % 60, i % 60, i,
                      3 * i);
        raw += line;
    }
    dir.write("roh.txt", raw);
    const std::vector<std::string> args = {"roh.txt", "cfg.txt", "out.csv"};
    const std::set<std::string> inputs = {"cfg.txt", "roh.txt"};

    const ChildResult full = tabwerk(dir, -1, args);
    ASSERT_EQ(full.status, 0) << full.out << full.err;
    const std::string table = dir.read("out.csv");
    ASSERT_GT(table.size(), 4 * 128 * kKiB);
    const long long start = least_to_start(dir, tabwerk(dir, -1, {"--version"}).out);
    ASSERT_GT(start, 0) << "tabwerk --version does not start with 64 MiB";

    int converted = 0, stopped = 0;
    std::map<std::string, int> stops;  // by message
    long long first_converted = -1;
    // Fine steps through the buffers up to the first whole conversion, then
    // coarser ones past the start of both threads (reader and writer), each
    // with its stack and its block.
    const auto top = [&] { return first_converted + 2 * (thread_stack() + 4 * kMiB); };
    for (long long limit = start; first_converted < 0 ? limit < start + 16 * kMiB : limit <= top();
         limit += first_converted < 0 ? 4 * kKiB : 64 * kKiB) {
        if (sweep.old_table)
            dir.write("out.csv", kOldTable);
        else
            std::filesystem::remove(dir.file("out.csv"));
        const ChildResult r = tabwerk(dir, limit, args);
        const std::set<std::string> names = names_in(dir);
        const std::string at = "at a limit of " + std::to_string(limit / kKiB) + " KiB: status " +
                               std::to_string(r.status) + ", standard output ending \"" +
                               r.out.substr(r.out.size() > 60 ? r.out.size() - 60 : 0) + "\", standard error \"" +
                               r.err + "\"";
        std::string fault;
        if (!r.err.empty()) {
            fault = "something on standard error";
        } else if (r.status == 0) {
            std::set<std::string> with_table = inputs;
            with_table.insert("out.csv");
            if (r.out != full.out) fault = "converted with other messages";
            else if (names != with_table) fault = "converted, other files in the folder";
            else if (dir.read("out.csv") != table) fault = "converted, another table";
            else if (first_converted < 0) first_converted = limit;
            ++converted;
        } else if (r.status == 255) {
            const char* said = nullptr;
            for (const char* m : kMessages) {
                const std::string message = m;
                if (r.out.size() >= message.size() && r.out.compare(r.out.size() - message.size(), message.size(), message) == 0 &&
                    full.out.compare(0, r.out.size() - message.size(), r.out, 0, r.out.size() - message.size()) == 0)
                    said = m;
            }
            std::set<std::string> left = inputs;
            if (sweep.old_table) left.insert("out.csv");
            if (said != nullptr) ++stops[said];
            if (said == nullptr) fault = "stopped without its message after the messages of a run";
            else if (names != left) fault = "stopped, a file left in the folder or the table gone";
            else if (sweep.old_table && dir.read("out.csv") != kOldTable) fault = "stopped, the table changed";
            ++stopped;
        } else {
            fault = "ended by a signal or with another status";
        }
        if (!fault.empty()) {
            ADD_FAILURE() << fault << " " << at << "; files:" << [&] {
                std::string s;
                for (const std::string& n : names) s += " " + n;
                return s;
            }();
            return;  // the first fault says it; the rest would repeat it
        }
    }
    ASSERT_GE(first_converted, 0) << "no limit up to 16 MiB above the start let the conversion through";
    EXPECT_GT(stops[kMessages[0]], 0) << "no limit ran out of memory: the sweep starts too high";
    RecordProperty("converted", converted);
    RecordProperty("stopped", stopped);
    for (const auto& [message, n] : stops) RecordProperty(message.substr(0, message.size() - 1), n);
}

INSTANTIATE_TEST_SUITE_P(Tabwerk, MemoryLimitSweep,
                         testing::Values(Sweep{"OverAnOldTable", true}, Sweep{"WithoutTable", false}),
                         [](const testing::TestParamInfo<Sweep>& p) { return std::string(p.param.name); });

}  // namespace
