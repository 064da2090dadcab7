// Every system call of a table replacement is a point where the process may
// die or the call may fail. The calls are found in a normal run, traced;
// then each one in turn is made the end of the process (SIGKILL at its
// entry, once it is made, or with its thread held there) or fails (EIO,
// ENOSPC, EINTR), and what is left under the table's name is checked: the
// old table or the whole new one, nothing in between.
//
// The tracer is a small one of its own: strace counts its when=N per thread,
// so with -f the Nth call of every thread is hit at once, and a thread's
// calls whose number an earlier call of another thread shares are never
// hit alone. Here a call is named by its thread (in the order the threads
// start), its system call and its number among that thread's calls of it,
// counted from the opening of the configuration file on: what the C runtime
// and the sanitizer do before is not the program's to answer.
//
// Native Linux on x86-64 only: it reads and sets the registers of the call.
#include <gtest/gtest.h>

#if defined(__linux__) && defined(__x86_64__)

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "target_program.h"
#include "temp_dir.h"

extern char** environ;

namespace {

using testsupport::TempDir;

// The calls that touch the table's files, its folder or the inputs, and
// the looks the program takes at them. open and rename by any of their
// names, so that a change of how the temporary file is made stays covered.
struct Watched {
    long nr;
    const char* name;
    int path_arg;  // which argument is a path, or -1
};
const Watched kWatched[] = {
    {SYS_open, "open", 0},
    {SYS_openat, "openat", 1},
#ifdef SYS_openat2
    {SYS_openat2, "openat2", 1},
#endif
    {SYS_creat, "creat", 0},
    {SYS_read, "read", -1},
    {SYS_pread64, "pread64", -1},
    {SYS_readv, "readv", -1},
    {SYS_write, "write", -1},
    {SYS_pwrite64, "pwrite64", -1},
    {SYS_writev, "writev", -1},
    {SYS_fsync, "fsync", -1},
    {SYS_fdatasync, "fdatasync", -1},
    {SYS_sync_file_range, "sync_file_range", -1},
    {SYS_fallocate, "fallocate", -1},
    {SYS_ftruncate, "ftruncate", -1},
    {SYS_rename, "rename", 0},
    {SYS_renameat, "renameat", 1},
    {SYS_renameat2, "renameat2", 1},
    {SYS_link, "link", 0},
    {SYS_linkat, "linkat", 1},
    {SYS_unlink, "unlink", 0},
    {SYS_unlinkat, "unlinkat", 1},
    {SYS_close, "close", -1},
    {SYS_flock, "flock", -1},
    {SYS_fcntl, "fcntl", -1},
    {SYS_utimensat, "utimensat", 1},
    {SYS_fchmod, "fchmod", -1},
    {SYS_fchown, "fchown", -1},
    {SYS_fchmodat, "fchmodat", 1},
    {SYS_fchownat, "fchownat", 1},
    {SYS_stat, "stat", 0},
    {SYS_lstat, "lstat", 0},
    {SYS_fstat, "fstat", -1},
    {SYS_newfstatat, "newfstatat", 1},
    {SYS_statx, "statx", 1},
    {SYS_access, "access", 0},
    {SYS_faccessat, "faccessat", 1},
#ifdef SYS_faccessat2
    {SYS_faccessat2, "faccessat2", 1},
#endif
    {SYS_readlink, "readlink", 0},
    {SYS_readlinkat, "readlinkat", 1},
    {SYS_statfs, "statfs", 0},
    {SYS_fstatfs, "fstatfs", -1},
};

const Watched* watched(long nr) {
    for (const Watched& w : kWatched)
        if (w.nr == nr) return &w;
    return nullptr;
}

// A call of a run: the ordinal-th call of nr on the thread-th thread.
struct Call {
    int thread = 0;
    long nr = 0;
    int ordinal = 0;
    long fd = -1;      // the first argument
    std::string path;  // the path argument, if any
    std::string text() const {
        std::string s = "thread " + std::to_string(thread) + ": " + watched(nr)->name + " #" +
                        std::to_string(ordinal) + " (";
        s += path.empty() ? std::to_string(fd) : (watched(nr)->path_arg == 1 ? std::to_string(fd) + ", " : "") +
                                                     "\"" + path + "\"";
        return s + ")";
    }
};

// What happens at the target call: the process is killed, or the call is
// skipped and returns -error.
struct Target {
    Call call;
    int error = 0;  // 0: SIGKILL
    // For SIGKILL: at the call's entry, once it is made (before it
    // returns), or with its thread held at the entry until the others have
    // gone as far as they go without it.
    enum class When { entry, made, held } when = When::entry;
};

struct Traced {
    int status = 0;  // of the process, as waitpid gives it
    bool hit = false;
    std::vector<Call> calls;  // every watched call, in the order seen
};

std::string read_string(pid_t tid, unsigned long address) {
    if (address == 0) return {};
    char buf[512];
    struct iovec local = {buf, sizeof buf};
    struct iovec remote = {reinterpret_cast<void*>(address), sizeof buf};
    // A string near the end of a mapping: fewer bytes.
    ssize_t n = process_vm_readv(tid, &local, 1, &remote, 1, 0);
    for (std::size_t size = 256; n < 0 && size >= 16; size /= 2) {
        local.iov_len = remote.iov_len = size;
        n = process_vm_readv(tid, &local, 1, &remote, 1, 0);
    }
    if (n <= 0) return {};
    return std::string(buf, strnlen(buf, static_cast<std::size_t>(n)));
}

// Whether fd of the traced process is a pipe: the sanitizer's way to test
// whether memory may be read (a write to a pipe of its own), not the
// program's. Its calls are left alone.
bool is_pipe(pid_t tid, long fd) {
    char link[64], target[64];
    std::snprintf(link, sizeof link, "/proc/%d/fd/%ld", static_cast<int>(tid), fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    return n > 5 && std::strncmp(target, "pipe:", 5) == 0;
}

unsigned long argument(const user_regs_struct& r, int i) {
    switch (i) {
        case 0: return r.rdi;
        case 1: return r.rsi;
        default: return r.rdx;
    }
}

// Runs tabwerk roh.txt cfg.txt out.csv in dir/box under ptrace, its output to
// dir/out.txt and dir/err.txt; with a target, acts there. Must run on one
// thread from start to end: the tracees are that thread's.
Traced traced_run(const TempDir& dir, const Target* target) {
    const std::string program = testsupport::tabwerk_program();
    const std::string box = dir.file("box"), out = dir.file("out.txt"), err = dir.file("err.txt");
    std::vector<std::string> env_text = {"TZ=UTC", "ASAN_OPTIONS=detect_leaks=0"};
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "TZ=", 3) != 0 && std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0) env_text.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string a0 = program, a1 = "roh.txt", a2 = "cfg.txt", a3 = "out.csv";
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};

    Traced result;
    const pid_t pid = fork();
    if (pid == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(125);
        raise(SIGSTOP);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = open("/dev/null", O_RDONLY);
        if (o < 0 || e < 0 || in < 0 || chdir(box.c_str()) != 0) _exit(126);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        close(in);
        close(o);
        close(e);
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    if (pid < 0) {
        result.status = -1;
        return result;
    }
    struct Thread {
        int index;
        bool inside = false;  // between entry and exit of a call
        int inject = 0;       // the error to return at the exit
        bool kill = false;    // at the exit
        std::map<long, int> counts;
    };
    std::map<pid_t, Thread> threads;
    int started = 0;
    bool counting = false;  // from the opening of the configuration on
    const auto thread_of = [&](pid_t tid) -> Thread& {
        auto it = threads.find(tid);
        if (it == threads.end()) it = threads.emplace(tid, Thread{started++, false, 0, false, {}}).first;
        return it->second;
    };
    bool options_set = false;
    bool holding = false;
    auto quiet_since = std::chrono::steady_clock::now();
    for (;;) {
        int st = 0;
        const pid_t tid = waitpid(-1, &st, __WALL | __WNOTHREAD | (holding ? WNOHANG : 0));
        if (holding && tid == 0) {
            // The others wait for the held thread, or have ended.
            if (std::chrono::steady_clock::now() - quiet_since > std::chrono::milliseconds(50)) {
                kill(pid, SIGKILL);
                holding = false;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            continue;
        }
        quiet_since = std::chrono::steady_clock::now();
        if (tid < 0) {
            if (errno == EINTR) continue;
            break;  // ECHILD: all gone
        }
        if (WIFEXITED(st) || WIFSIGNALED(st)) {
            if (tid == pid) result.status = st;
            threads.erase(tid);
            continue;
        }
        if (!WIFSTOPPED(st)) continue;
        Thread& t = thread_of(tid);
        const int sig = WSTOPSIG(st);
        const int event = st >> 16;
        int deliver = 0;
        if (!options_set) {
            options_set = true;
            ptrace(PTRACE_SETOPTIONS, pid, nullptr,
                   PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL);
        } else if (sig == (SIGTRAP | 0x80)) {
            t.inside = !t.inside;
            user_regs_struct regs {};
            if (t.inside) {
                ptrace(PTRACE_GETREGS, tid, nullptr, &regs);
                const long nr = static_cast<long>(regs.orig_rax);
                const Watched* w = watched(nr);
                if (w != nullptr && !counting && t.index == 0 && (nr == SYS_open || nr == SYS_openat)) {
                    const std::string p = read_string(tid, argument(regs, w->path_arg));
                    counting = p == "cfg.txt" || (p.size() > 8 && p.compare(p.size() - 8, 8, "/cfg.txt") == 0);
                }
                if (w != nullptr && counting && (w->path_arg >= 0 || !is_pipe(tid, static_cast<int>(regs.rdi)))) {
                    Call c;
                    c.thread = t.index;
                    c.nr = nr;
                    c.ordinal = ++t.counts[nr];
                    c.fd = static_cast<int>(regs.rdi);  // AT_FDCWD as -100
                    if (w->path_arg >= 0) c.path = read_string(tid, argument(regs, w->path_arg));
                    const bool here = target != nullptr && !result.hit && c.thread == target->call.thread &&
                                      c.nr == target->call.nr && c.ordinal == target->call.ordinal;
                    result.calls.push_back(std::move(c));
                    if (here) {
                        result.hit = true;
                        if (target->error != 0) {
                            regs.orig_rax = static_cast<unsigned long long>(-1);  // no such call: skipped
                            ptrace(PTRACE_SETREGS, tid, nullptr, &regs);
                            t.inject = target->error;
                        } else if (target->when == Target::When::made) {
                            t.kill = true;
                        } else if (target->when == Target::When::held) {
                            holding = true;  // not resumed
                            continue;
                        } else {
                            kill(pid, SIGKILL);  // before the call is made
                            continue;
                        }
                    }
                }
            } else if (t.kill) {
                kill(pid, SIGKILL);
                continue;
            } else if (t.inject != 0) {
                ptrace(PTRACE_GETREGS, tid, nullptr, &regs);
                regs.rax = static_cast<unsigned long long>(-static_cast<long long>(t.inject));
                ptrace(PTRACE_SETREGS, tid, nullptr, &regs);
                t.inject = 0;
            }
        } else if (event != 0 || sig == SIGSTOP || sig == SIGTRAP) {
            // Clone and exec events, a new thread's first stop, the stop
            // after exec: nothing to deliver.
        } else {
            deliver = sig;
        }
        ptrace(PTRACE_SYSCALL, tid, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
    }
    return result;
}

const std::string kOld = "Datum;Zeit;alt\r\n01.01.2000;00:00:00;1.0\r\n";
constexpr time_t kRawTime = 1234567890;

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// A folder box/ in dir with the inputs: a raw file of five read blocks,
// whose table takes three blocks of writes.
void prepare(const TempDir& dir) {
    std::filesystem::create_directory(dir.file("box"));
    dir.write("box/cfg.txt", "Kanal;Offset;Faktor;Ausgabe\nA;0;1;1\nB;0;1;1\nC;0;1;1\n");
    std::string raw;
    for (int s = 0; raw.size() < 600 * 1024; ++s) {
        char line[64];
        std::snprintf(line, sizeof line, "15.01.2010,%02d:%02d:%02d,%d,%d.5,-%d,\n", s / 3600 % 24, s / 60 % 60,
                      s % 60, s, s % 7, s % 13);
        raw += line;
    }
    dir.write("box/roh.txt", raw);
    const struct timespec t[2] = {{kRawTime, 0}, {kRawTime, 0}};
    utimensat(AT_FDCWD, dir.file("box/roh.txt").c_str(), t, 0);
}

// What a run left beside the inputs and the table.
std::vector<std::string> leftovers(const TempDir& dir) {
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.file("box"))) {
        const std::string n = e.path().filename().string();
        if (n != "cfg.txt" && n != "roh.txt" && n != "out.csv") left.push_back(n);
    }
    return left;
}

// The old table back, and whatever a run left removed; returns the names
// it removed.
std::vector<std::string> reset(const TempDir& dir) {
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.file("box"))) {
        const std::string n = e.path().filename().string();
        if (n == "cfg.txt" || n == "roh.txt" || n == "out.csv") continue;
        left.push_back(n);
        std::filesystem::remove_all(e.path());
    }
    dir.write("box/out.csv", kOld);
    return left;
}

// The messages with which a run gives up.
bool ends_with_a_message(const std::string& out) {
    static const char* const kEnds[] = {
        "Configdatei cfg.txt nicht gefunden!\n",
        "Lesefehler in cfg.txt!\n",
        "Lesefehler in roh.txt!\n",
        "Eingabedatei roh.txt konnte nicht ge\xF6" "ffnet werden!\n",
        "Zieldatei out.csv ist zugleich Eingabe- oder Configdatei!\n",
        "Zieldatei out.csv ist keine Tabelle und bleibt erhalten!\n",
        "Zieldatei out.csv ist nicht lesbar und bleibt erhalten!\n",
        "Nicht genug Arbeitsspeicher!\n",
        "Zieldatei out.csv konnte nicht angelegt werden!\n",
        "Fehler beim Schreiben von out.csv!\n",
    };
    for (const char* e : kEnds) {
        const std::size_t n = std::strlen(e);
        if (out.size() >= n && out.compare(out.size() - n, n, e) == 0) return true;
    }
    return false;
}

bool native() { return testsupport::target_command(testsupport::tabwerk_program()).size() == 1; }

// The normal run: its table, its output and its calls.
struct Normal {
    int status = 0;
    std::string table, out, err;
    std::vector<Call> calls;
};

Normal normal_run() {
    TempDir dir;
    prepare(dir);
    reset(dir);
    const Traced t = traced_run(dir, nullptr);
    return {t.status, slurp(dir.file("box/out.csv")), slurp(dir.file("out.txt")), slurp(dir.file("err.txt")),
            t.calls};
}

// Runs fn(dir, i) for i in [0, count) on as many threads as the machine
// has processors, each with a folder of its own.
template <class Fn>
void on_threads(std::size_t count, Fn fn) {
    const unsigned n = std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned k = 0; k < n; ++k)
        pool.emplace_back([&] {
            TempDir dir;
            prepare(dir);
            for (std::size_t i; (i = next++) < count;) fn(dir, i);
        });
    for (std::thread& t : pool) t.join();
}

class CrashPoints : public ::testing::Test {
protected:
    void SetUp() override {
        if (!native()) GTEST_SKIP() << "native only: the calls of the program itself are traced";
        normal_ = normal_run();
        // 125: the child may not be traced (ptrace refused, as in some containers).
        if (normal_.status == -1 || (WIFEXITED(normal_.status) && WEXITSTATUS(normal_.status) == 125))
            GTEST_SKIP() << "this machine lets no process be traced (ptrace refused)";
        ASSERT_TRUE(WIFEXITED(normal_.status) && WEXITSTATUS(normal_.status) == 0)
            << "the normal run failed: status " << normal_.status << "\n" << normal_.out << normal_.err;
        ASSERT_EQ(normal_.err, "");
        ASSERT_GT(normal_.table.size(), 512u * 1024) << "the table takes three blocks";
        ASSERT_FALSE(normal_.calls.empty());
    }
    Normal normal_;
};

// "thread 0: close=6 ...; thread 1: read=4": the calls by thread and name.
std::string count_of(const std::vector<Call>& calls) {
    std::map<int, std::map<std::string, int>> by_thread;
    for (const Call& c : calls) ++by_thread[c.thread][watched(c.nr)->name];
    std::string s;
    for (const auto& [thread, by_name] : by_thread) {
        s += (s.empty() ? "thread " : "; thread ") + std::to_string(thread) + ":";
        for (const auto& [name, n] : by_name) s += " " + name + "=" + std::to_string(n);
    }
    return s;
}

// SIGKILL at the entry of each call, once it is made, and with its thread
// held there while the others go on (a table renamed before its last
// block is written shows so): the old table or the whole new one.
TEST_F(CrashPoints, KilledAtEachCallLeavesOldOrNewTable) {
    const auto t0 = std::chrono::steady_clock::now();
    const std::vector<Call>& calls = normal_.calls;
    struct Seen {
        bool hit = false;
        int status = 0;
        std::string table;
        std::vector<std::string> left;
        std::vector<std::string> left_after_next;  // by the next complete run
        std::string next_table;
    };
    // At calls[i / 3]: at its entry, once made, held.
    using When = Target::When;
    const When kWhen[] = {When::entry, When::made, When::held};
    const char* const kWhenText[] = {", at its entry", ", once made", ", held until the others wait"};
    std::vector<Seen> seen(3 * calls.size());
    on_threads(seen.size(), [&](const TempDir& dir, std::size_t i) {
        reset(dir);
        const Target target{calls[i / 3], 0, kWhen[i % 3]};
        const Traced t = traced_run(dir, &target);
        seen[i].hit = t.hit;
        seen[i].status = t.status;
        seen[i].table = slurp(dir.file("box/out.csv"));
        seen[i].left = leftovers(dir);
        // The next run removes what the killed one left.
        if (!seen[i].left.empty()) {
            traced_run(dir, nullptr);
            seen[i].next_table = slurp(dir.file("box/out.csv"));
            seen[i].left_after_next = leftovers(dir);
        }
        reset(dir);
    });
    int old_tables = 0, new_tables = 0, leftovers = 0;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(calls[i / 3].text() + kWhenText[i % 3]);
        const Seen& s = seen[i];
        EXPECT_TRUE(s.hit) << "the call was not reached";
        EXPECT_TRUE(WIFSIGNALED(s.status) && WTERMSIG(s.status) == SIGKILL) << s.status;
        const bool old = s.table == kOld, whole = s.table == normal_.table;
        EXPECT_TRUE(old || whole) << "a torn table of " << s.table.size() << " bytes";
        old_tables += old;
        new_tables += whole;
        if (!s.left.empty()) ++leftovers;
        for (const std::string& n : s.left) EXPECT_EQ(n[0], '.') << "left behind: " << n;
        if (!s.left.empty()) {
            EXPECT_EQ(s.next_table, normal_.table) << "the next run";
            EXPECT_TRUE(s.left_after_next.empty()) << "the next run leaves " << s.left_after_next.front();
        }
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%zu crash points at %zu calls (%s):\n  %d left the old table, %d the new one, %d a temporary file (the next run removed each);"
                " %.1f s\n",
                seen.size(), calls.size(), count_of(calls).c_str(), old_tables, new_tables, leftovers, secs);
    EXPECT_GT(new_tables, 0);
    EXPECT_GT(old_tables, 0);
}

// Errors that a full or failing device gives, and EINTR, which must be
// retried.
bool takes_enospc(long nr) {
    static const std::set<long> kNrs = {SYS_open,      SYS_openat,   SYS_creat,     SYS_write,    SYS_pwrite64,
                                        SYS_writev,    SYS_fsync,    SYS_fdatasync, SYS_close,    SYS_rename,
                                        SYS_renameat,  SYS_renameat2, SYS_link,     SYS_linkat,   SYS_fallocate,
                                        SYS_ftruncate, SYS_sync_file_range, SYS_utimensat, SYS_fchmod, SYS_fchown};
    return kNrs.count(nr) != 0;
}

const char* error_name(int e) {
    switch (e) {
        case EIO: return "EIO";
        case ENOSPC: return "ENOSPC";
        case EINTR: return "EINTR";
        case ENOENT: return "ENOENT";
        default: return "?";
    }
}

// Each call failed in turn: the run either succeeds whole (the call did not
// matter) or gives up with a message, the old table untouched and no
// temporary file left; never a crash. EINTR is retried: the run succeeds.
// So does a link by descriptor that the system refuses (ENOENT, as for a
// process without the right on older kernels): the link goes through /proc.
TEST_F(CrashPoints, FailureOfEachCallLeavesOldTableOrSucceeds) {
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<Target> targets;
    for (const Call& c : normal_.calls)
        for (const int e : {EIO, ENOSPC, EINTR, ENOENT})
            if ((e != ENOSPC || takes_enospc(c.nr)) && (e != ENOENT || c.nr == SYS_linkat)) targets.push_back({c, e});
    struct Seen {
        bool hit = false;
        int status = 0;
        std::string table, out, err;
        std::vector<std::string> left;
        struct stat st {};
        bool old_inode = false;
    };
    std::vector<Seen> seen(targets.size());
    on_threads(targets.size(), [&](const TempDir& dir, std::size_t i) {
        reset(dir);
        struct stat before {};
        stat(dir.file("box/out.csv").c_str(), &before);
        const Traced t = traced_run(dir, &targets[i]);
        Seen& s = seen[i];
        s.hit = t.hit;
        s.status = t.status;
        s.table = slurp(dir.file("box/out.csv"));
        s.out = slurp(dir.file("out.txt"));
        s.err = slurp(dir.file("err.txt"));
        stat(dir.file("box/out.csv").c_str(), &s.st);
        s.old_inode = s.st.st_ino == before.st_ino;
        s.left = reset(dir);
    });
    int succeeded = 0, refused = 0;
    std::map<std::string, int> by_result;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const Target& g = targets[i];
        const Seen& s = seen[i];
        SCOPED_TRACE(g.call.text() + " fails with " + error_name(g.error));
        EXPECT_TRUE(s.hit) << "the call was not reached";
        ASSERT_TRUE(WIFEXITED(s.status)) << "ended by signal " << (WIFSIGNALED(s.status) ? WTERMSIG(s.status) : 0)
                                         << "\n" << s.err;
        EXPECT_EQ(s.err, "");
        EXPECT_EQ(s.left, std::vector<std::string>{}) << "left behind";
        // A message that the failed write itself was to bring may be missing.
        const bool to_screen = (g.call.nr == SYS_write || g.call.nr == SYS_writev) && g.call.fd == 1;
        const int code = WEXITSTATUS(s.status);
        // EINTR is retried; only a line on the screen may be lost, since
        // stdio drops a buffer whose write failed.
        const bool retried = g.error == EINTR || g.error == ENOENT;
        if (retried) {
            EXPECT_EQ(code, 0) << s.out;
        }
        if (code == 0) {
            ++succeeded;
            EXPECT_TRUE(s.table == normal_.table) << "not the new table: " << s.table.size() << " bytes";
            if (retried) {
                EXPECT_EQ(s.st.st_mtim.tv_sec, kRawTime);
            }
            if (!to_screen) {
                EXPECT_EQ(s.out, normal_.out);
            }
        } else {
            ++refused;
            EXPECT_EQ(code, 255) << s.out;
            EXPECT_TRUE(s.table == kOld) << "the old table was changed: " << s.table.size() << " bytes";
            EXPECT_TRUE(s.old_inode) << "the old table was replaced";
            if (!to_screen) {
                EXPECT_TRUE(ends_with_a_message(s.out)) << "no message:\n" << s.out;
            }
            const std::size_t last = s.out.rfind('\n', s.out.size() >= 2 ? s.out.size() - 2 : 0);
            ++by_result[s.out.substr(last == std::string::npos ? 0 : last + 1)];
        }
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%zu injected failures at %zu calls: %d runs succeeded, %d gave up; %.1f s\n", targets.size(),
                normal_.calls.size(), succeeded, refused, secs);
    for (const auto& [message, n] : by_result) std::printf("  %4d x %s", n, message.c_str());
}

}  // namespace

#else

TEST(CrashPoints, NativeLinuxX86_64Only) { GTEST_SKIP() << "the tracer knows the registers of x86-64 Linux only"; }

#endif
