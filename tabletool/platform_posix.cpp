#include <dirent.h>
#include <sched.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <new>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "file_attributes.h"
#include "platform.h"

namespace tabwerk::platform {
namespace {

// A call that a signal interrupted is made again.
template <class Call>
auto again(Call call) {
    for (;;) {
        const auto r = call();
        if (r >= 0 || errno != EINTR) return r;
    }
}

std::FILE* open_stream(const char* path, const char* mode) {
    for (;;) {
        std::FILE* f = std::fopen(path, mode);
        if (f != nullptr || errno != EINTR) return f;
    }
}

FileStatus from_stat(const struct stat& st) {
    FileStatus s;
    s.known = true;
    s.regular = S_ISREG(st.st_mode);
    s.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    s.id = {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    s.modified = {static_cast<std::int64_t>(st.st_mtim.tv_sec), static_cast<std::int32_t>(st.st_mtim.tv_nsec)};
    return s;
}

}  // namespace

bool same_file(const FileId& a, const FileId& b) {
    return a.known && b.known && a.volume == b.volume && a.index == b.index;
}

bool status_of(const char* path, FileStatus& out) {
    struct stat st {};
    if (again([&] { return stat(path, &st); }) != 0) return false;
    out = from_stat(st);
    return true;
}

bool status_of(std::FILE* file, FileStatus& out) {
    struct stat st {};
    if (again([&] { return fstat(fileno(file), &st); }) != 0) return false;
    out = from_stat(st);
    return true;
}

// Read in large blocks straight into the reader's own: no stream buffer,
// whose making would ask the file's status again and cut the first read.
std::FILE* open_read(const char* path) {
    std::FILE* f = open_stream(path, "rb");
    if (f != nullptr) std::setvbuf(f, nullptr, _IONBF, 0);
    return f;
}

std::FILE* open_write(const char* path) { return open_stream(path, "wb"); }

bool set_file_times(const char* path, const FileTime& time) {
    struct timespec ts {};
    ts.tv_sec = static_cast<time_t>(time.seconds);
    ts.tv_nsec = time.nanoseconds;
    const struct timespec times[2] = {ts, ts};
    return again([&] { return utimensat(AT_FDCWD, path, times, 0); }) == 0;
}

namespace {

// The temporary tables to remove when a signal stops the process: a name in
// a folder for each thread that writes a table. The thread that converts
// sets and clears its entry with the stop signals blocked; the handler may
// still run on another thread meanwhile (several conversions at once), so
// an entry is read as a whole or not at all: its count is odd while it
// changes, and the handler waits for it to settle.
constexpr std::size_t kPendingName = 1024;

struct PendingEntry {
    std::atomic<int> owned{0};  // a word: riscv64 swaps no byte without libatomic
    std::atomic<unsigned> changes{0};
    std::atomic<bool> set{false};
    std::atomic<int> folder{AT_FDCWD};
    std::atomic<char> name[kPendingName];
};

// A thread from each start_thread, the main thread and some spare.
PendingEntry pending[264];

// This thread's entry, taken at its first table and given back when it ends.
struct PendingHold {
    PendingEntry* entry = nullptr;
    ~PendingHold() {
        if (entry != nullptr) entry->owned.store(0);
    }
};
thread_local PendingHold pending_hold;

PendingEntry* pending_entry() {
    if (pending_hold.entry != nullptr) return pending_hold.entry;
    for (PendingEntry& e : pending) {
        int free = 0;
        if (e.owned.compare_exchange_strong(free, 1)) return pending_hold.entry = &e;
    }
    return nullptr;
}

// Set by the handler before it reads the entries: a table begun after that
// is not begun at all.
std::atomic<bool> stopping{false};

// A change of an entry: while it lasts the handler waits. going_on() is
// false when the process is being stopped; nothing new is begun then.
class PendingChange {
public:
    explicit PendingChange(PendingEntry& e) : e_(e) {
        e_.changes.fetch_add(1);
        going_on_ = !stopping.load();
    }
    ~PendingChange() { e_.changes.fetch_add(1, std::memory_order_release); }
    PendingChange(const PendingChange&) = delete;
    PendingChange& operator=(const PendingChange&) = delete;
    bool going_on() const { return going_on_; }

private:
    PendingEntry& e_;
    bool going_on_;
};

void set_pending(PendingEntry& e, int dir, const char* name) {
    std::size_t i = 0;
    for (; name[i] != '\0'; ++i) e.name[i].store(name[i], std::memory_order_relaxed);
    e.name[i].store('\0', std::memory_order_relaxed);
    e.folder.store(dir, std::memory_order_relaxed);
    e.set.store(true, std::memory_order_relaxed);
}

void clear_pending() {
    PendingEntry* const e = pending_hold.entry;
    if (e == nullptr || !e->set.load(std::memory_order_relaxed)) return;
    const PendingChange change(*e);
    e->set.store(false, std::memory_order_relaxed);
}

// Async-signal-safe: every entry that is set, once it is not changing. A
// change is a few system calls long; one that does not settle within two
// seconds (a hung file system) is passed over.
void remove_pending() {
    stopping.store(true);
    for (PendingEntry& e : pending) {
        for (int tries = 0; tries < 2000; ++tries) {
            const unsigned before = e.changes.load();
            if (before % 2 == 0) {
                const bool set = e.set.load(std::memory_order_relaxed);
                const int dir = e.folder.load(std::memory_order_relaxed);
                char name[kPendingName];
                for (std::size_t i = 0; set && i < kPendingName; ++i)
                    if ((name[i] = e.name[i].load(std::memory_order_relaxed)) == '\0') break;
                name[kPendingName - 1] = '\0';
                std::atomic_thread_fence(std::memory_order_acquire);
                if (e.changes.load(std::memory_order_relaxed) == before) {
                    if (set) unlinkat(dir, name, 0);
                    break;
                }
            }
            const struct timespec ms = {0, 1000000};
            nanosleep(&ms, nullptr);
        }
    }
}

// Every signal whose default action ends the process and that a handler
// may catch without hiding a fault of the program.
sigset_t stop_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ,
                          SIGVTALRM, SIGPROF,
#ifdef SIGPOLL
                          SIGPOLL,
#endif
#ifdef SIGPWR
                          SIGPWR,
#endif
#ifdef SIGSTKFLT
                          SIGSTKFLT,
#endif
                         })
        sigaddset(&set, sig);
#ifdef SIGRTMIN
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&set, sig);
#endif
    return set;
}

// Async-signal-safe: removes the temporary table, then ends the process
// as the signal's default action does.
extern "C" void on_stop_signal(int sig) {
    remove_pending();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    raise(sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    _exit(128 + sig);
}

// Handlers for the stop signals, once, where the default action holds: a
// signal that was ignored when the process started (nohup, a parent's
// SIGPIPE) stays ignored, and one that the process handles itself (a test
// driver's timer) stays its own. One call a signal at the start: setting
// ours returns the old action, which goes back where it was not the
// default. Called with the stop signals blocked, so none arrives between.
// The conversions of a call of many files come here from their threads at
// once: each goes on only when the handlers are in place.
void install_stop_handlers() {
    const sigset_t set = stop_signals();
    struct sigaction act {};
    act.sa_handler = on_stop_signal;
    act.sa_mask = set;
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sigismember(&set, sig) != 1) continue;
        struct sigaction old {};
        if (sigaction(sig, &act, &old) != 0) continue;
        if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) sigaction(sig, &old, nullptr);
    }
}

void catch_stop_signals() {
    static const bool installed = (install_stop_handlers(), true);
    (void)installed;
}

int fd_of(Handle h) { return static_cast<int>(h); }

// The names in a folder that may be temporary tables left behind (any table's:
// ".NAME.tabwerk-" and random_chars of [0-9a-z]). While a SweepOnce lives, a
// folder is listed once: a call of many files sweeps a folder for each of its
// tables, and listing a folder of hundreds of day files for each would cost
// more than converting them. A file left after the listing, by a run stopped
// meanwhile, is the next run's.
struct Listed {
    dev_t dev;
    ino_t ino;
    std::vector<std::string> names;
};
std::mutex listed_lock;
int listing_once = 0;
std::vector<Listed> listed;

std::vector<std::string> leftovers(int dir, std::size_t random_chars) {
    struct stat folder {};
    if (fstat(dir, &folder) != 0) return {};
    const std::lock_guard<std::mutex> hold(listed_lock);
    for (const Listed& l : listed)
        if (l.dev == folder.st_dev && l.ino == folder.st_ino) return l.names;
    const int listing = again([&] { return openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (listing < 0) return {};
    DIR* const entries = fdopendir(listing);
    if (entries == nullptr) {
        ::close(listing);
        return {};
    }
    static constexpr char kMark[] = ".tabwerk-";
    const std::size_t mark = sizeof kMark - 1;
    Listed l{folder.st_dev, folder.st_ino, {}};
    while (const dirent* e = readdir(entries)) {
        const std::size_t len = std::strlen(e->d_name);
        if (e->d_name[0] != '.' || len < mark + random_chars + 1) continue;
        const char* const tail = e->d_name + len - random_chars;
        if (std::strncmp(tail - mark, kMark, mark) != 0) continue;
        bool ours = true;
        for (const char* c = tail; *c != '\0'; ++c) ours = ours && ((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'z'));
        if (ours) l.names.emplace_back(e->d_name);
    }
    closedir(entries);
    if (listing_once == 0) return std::move(l.names);
    listed.push_back(std::move(l));
    return listed.back().names;
}

std::string proc_name(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// An exclusive lock that sweep() respects. A file system without flock
// (ENOLCK, ENOSYS) leaves the file unlocked: sweep() cannot lock it either,
// so it stays.
bool lock(int fd) {
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        return errno != EWOULDBLOCK;
    }
}

// Whether name in dir is the open file fd.
bool names(int fd, int dir, const char* name) {
    struct stat a {};
    struct stat b {};
    return again([&] { return fstat(fd, &a); }) == 0 &&
           again([&] { return fstatat(dir, name, &b, AT_SYMLINK_NOFOLLOW); }) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// Links the open file fd under name in dir. By the descriptor itself where
// the system lets this process (root, or a kernel that lets the opener):
// no lookup through /proc. Once refused, always through /proc.
bool link_open_file(int fd, const std::string& proc_path, int dir, const char* name) {
    static std::atomic<bool> by_descriptor{true};
#ifdef AT_EMPTY_PATH
    if (by_descriptor.load(std::memory_order_relaxed)) {
        if (again([&] { return linkat(fd, "", dir, name, AT_EMPTY_PATH); }) == 0) return true;
        if (errno != ENOENT && errno != EPERM) return false;
        by_descriptor.store(false, std::memory_order_relaxed);
    }
#else
    (void)fd;
#endif
    return again([&] { return linkat(AT_FDCWD, proc_path.c_str(), dir, name, AT_SYMLINK_FOLLOW); }) == 0;
}

class PosixTableFiles final : public TableFiles {
public:
    NameStatus inspect(const char* path, bool follow) override {
        NameStatus s;
        struct stat st {};
        if ((follow ? stat(path, &st) : lstat(path, &st)) != 0) return s;
        s.exists = true;
        s.link = S_ISLNK(st.st_mode);
        s.regular = S_ISREG(st.st_mode);
        s.links = static_cast<std::uint64_t>(st.st_nlink);
        s.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
        s.owner = static_cast<std::uint32_t>(st.st_uid);
        s.group = static_cast<std::uint32_t>(st.st_gid);
        return s;
    }

    bool read_link(const char* path, std::string& target) override {
        std::string buf(256, '\0');
        for (;;) {
            const ssize_t n = readlink(path, buf.data(), buf.size());
            if (n < 0) return false;
            if (static_cast<std::size_t>(n) < buf.size()) {
                buf.resize(static_cast<std::size_t>(n));
                target = buf;
                return true;
            }
            buf.resize(buf.size() * 2);
        }
    }

    Head read_head(const char* path, char* buffer, std::size_t size, std::size_t& got) override {
        got = 0;
        // No access time for a look at the head: a table left as it was
        // keeps its times. O_NOATIME is for the owner only.
        constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
#ifdef O_NOATIME
        int fd = again([&] { return open(path, kFlags | O_NOATIME); });
        if (fd < 0) fd = again([&] { return open(path, kFlags); });
#else
        int fd = again([&] { return open(path, kFlags); });
#endif
        if (fd < 0) return Head::unreadable;
        while (got < size) {
            const ssize_t n = ::read(fd, buffer + got, size - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                ::close(fd);
                return Head::unreadable;
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        ::close(fd);
        return Head::read;
    }

    bool may_write(const char* path) override { return faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0; }

    bool open_folder(const char* path, Folder& out) override {
        const char* const p = *path != '\0' ? path : ".";
        int fd = again([&] { return open(p, O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
#ifdef O_PATH
        // A folder that may not be listed still takes new files.
        if (fd < 0 && errno == EACCES) fd = again([&] { return open(p, O_PATH | O_DIRECTORY | O_CLOEXEC); });
#endif
        if (fd < 0) return false;
        out.handle = fd;
        out.path = path;
        return true;
    }

    void close_folder(Folder& folder) override {
        if (folder.handle >= 0) ::close(fd_of(folder.handle));
        folder.handle = -1;
    }

    bool mount_root(const Folder& folder, const char* name) override {
        const int dir = fd_of(folder.handle);
#if defined(STATX_MNT_ID) && defined(STATX_ATTR_MOUNT_ROOT)
        struct statx file {};
        struct statx home {};
        const bool got = again([&] { return statx(dir, name, 0, STATX_MNT_ID, &file); }) == 0;
        // Where the system tells a mount's root, that is the answer: a name
        // leads onto another mount only through a mount on it.
        if (got && (file.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
            return (file.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
        if (got && again([&] { return statx(dir, "", AT_EMPTY_PATH, STATX_MNT_ID, &home); }) == 0) {
            // The mount's identity where the system gives it: an overlay's
            // files may show another device than their folder without being
            // mounts of their own.
            if ((file.stx_mask & home.stx_mask & STATX_MNT_ID) != 0) return file.stx_mnt_id != home.stx_mnt_id;
            return file.stx_dev_major != home.stx_dev_major || file.stx_dev_minor != home.stx_dev_minor;
        }
#endif
        struct stat file_st {};
        struct stat home_st {};
        return again([&] { return fstatat(dir, name, &file_st, 0); }) == 0 &&
               again([&] { return fstat(dir, &home_st); }) == 0 && file_st.st_dev != home_st.st_dev;
    }

    std::size_t name_max(const Folder& folder) override {
        const long n = fpathconf(fd_of(folder.handle), _PC_NAME_MAX);
        // A temporary name must fit the entry the stop handler reads.
        return n > 0 ? std::min(static_cast<std::size_t>(n), kPendingName - 1) : 255;
    }

    // Seeded once a thread: a call of many files names hundreds of tables,
    // and the system's source costs more than converting a small one.
    std::uint64_t random() override {
        thread_local std::mt19937_64 names = [] {
            std::random_device device;
            return std::mt19937_64((static_cast<std::uint64_t>(device()) << 32) ^ device() ^
                                   (static_cast<std::uint64_t>(getpid()) << 20));
        }();
        return names();
    }

    void sweep(const Folder& folder, const char* prefix, std::size_t random_chars) override {
        const int dir = fd_of(folder.handle);
        const std::size_t n = std::strlen(prefix);
        for (const std::string& name : leftovers(dir, random_chars)) {
            if (name.size() != n + random_chars || name.compare(0, n, prefix) != 0) continue;
            struct stat st {};
            if (again([&] { return fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW); }) != 0 ||
                !S_ISREG(st.st_mode) || st.st_uid != geteuid())
                continue;
            const int fd = again(
                [&] { return openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
            if (fd < 0) continue;
            // Held by a running tabwerk: its lock is taken right after the
            // file is made; the name must still be the file that was locked.
            // Where flock fails for want of locks, nothing is taken.
            if (again([&] { return flock(fd, LOCK_EX | LOCK_NB); }) == 0 && names(fd, dir, name.c_str()))
                again([&] { return unlinkat(dir, name.c_str(), 0); });
            ::close(fd);
        }
    }

    Made create_unnamed(const Folder& folder, bool fresh, Handle& out) override {
#ifdef O_TMPFILE
        const int fd = again([&] {
            return openat(fd_of(folder.handle), ".", O_WRONLY | O_TMPFILE | O_CLOEXEC | O_NOCTTY, fresh ? 0666 : 0600);
        });
        if (fd < 0) return Made::refused;
        // Named through /proc/self/fd at the end; without /proc, the other
        // way. Asked once a process: /proc does not go away under a run.
        static std::atomic<bool> proc_seen{false};
        struct stat st {};
        if (!proc_seen.load(std::memory_order_relaxed) &&
            again([&] { return fstatat(AT_FDCWD, proc_name(fd).c_str(), &st, 0); }) == 0)
            proc_seen.store(true, std::memory_order_relaxed);
        if (!proc_seen.load(std::memory_order_relaxed) || !lock(fd)) {
            ::close(fd);
            return Made::refused;
        }
        out = fd;
        return Made::ok;
#else
        (void)folder;
        (void)fresh;
        (void)out;
        return Made::refused;
#endif
    }

    Made create(const Folder& folder, const char* name, bool fresh, Handle& out) override {
        const int dir = fd_of(folder.handle);
        PendingEntry* const entry = pending_entry();
        if (entry == nullptr || std::strlen(name) >= kPendingName) return Made::failed;
        const StopsHeld held;
        catch_stop_signals();
        // A stop on another thread waits until the new file is in the entry.
        const PendingChange change(*entry);
        if (!change.going_on()) return Made::failed;
        const int fd = again([&] {
            return openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, fresh ? 0666 : 0600);
        });
        if (fd < 0) {
            switch (errno) {
                case EACCES:
                case EPERM: return Made::refused;
                case EEXIST: return Made::exists;
                default: return Made::failed;
            }
        }
        // Another run's sweep took it between the open and the lock: it is
        // that run's to remove; this one takes another name.
        if (!lock(fd) || !names(fd, dir, name)) {
            ::close(fd);
            return Made::exists;
        }
        set_pending(*entry, dir, name);
        out = fd;
        return Made::ok;
    }

    Made give_name(Handle file, const Folder& folder, const char* name) override {
        const int dir = fd_of(folder.handle);
        PendingEntry* const entry = pending_entry();
        if (entry == nullptr || std::strlen(name) >= kPendingName) return Made::failed;
        const std::string from = proc_name(fd_of(file));
        const StopsHeld held;
        catch_stop_signals();
        const PendingChange change(*entry);
        if (!change.going_on()) return Made::failed;
        if (!link_open_file(fd_of(file), from, dir, name)) return errno == EEXIST ? Made::exists : Made::failed;
        set_pending(*entry, dir, name);
        return Made::ok;
    }

    bool still_named(Handle file, const Folder& folder, const char* name) override {
        return names(fd_of(file), fd_of(folder.handle), name);
    }

    bool keep_owner(Handle file, const NameStatus& like, const char* original) override {
        struct stat st {};
        if (fstat(fd_of(file), &st) != 0) return false;
        const uid_t uid = static_cast<uid_t>(like.owner);
        const gid_t gid = static_cast<gid_t>(like.group);
        if ((st.st_uid != uid || st.st_gid != gid) && fchown(fd_of(file), uid, gid) != 0) return false;
        // After the owner: a change of owner clears set-user and set-group bits.
        return keep_attributes(fd_of(file), original, like.mode);
    }

    bool write(Handle file, const char* data, std::size_t n) override {
        while (n > 0) {
            const ssize_t w = ::write(fd_of(file), data, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            data += w;
            n -= static_cast<std::size_t>(w);
        }
        return true;
    }

    void write_back(Handle file, std::uint64_t offset, std::size_t n) override {
#ifdef SYNC_FILE_RANGE_WRITE
        sync_file_range(fd_of(file), static_cast<off_t>(offset), static_cast<off_t>(n), SYNC_FILE_RANGE_WRITE);
#else
        (void)file;
        (void)offset;
        (void)n;
#endif
    }

    bool set_times(Handle file, const FileTime& time) override {
        struct timespec ts {};
        ts.tv_sec = static_cast<time_t>(time.seconds);
        ts.tv_nsec = time.nanoseconds;
        const struct timespec times[2] = {ts, ts};
        return again([&] { return futimens(fd_of(file), times); }) == 0;
    }

    bool sync(Handle file) override {
        while (fsync(fd_of(file)) != 0) {
            if (errno != EINTR) return false;
        }
        return true;
    }

    bool close(Handle file) override { return ::close(fd_of(file)) == 0 || errno == EINTR; }

    bool replace(const Folder& folder, const char* from, const char* to, const char*) override {
        const int dir = fd_of(folder.handle);
        const StopsHeld held;
        if (again([&] { return renameat(dir, from, dir, to); }) != 0) return false;
        clear_pending();
        return true;
    }

    bool renames_open_files() override { return true; }

    bool remove(const Folder& folder, const char* name) override {
        const StopsHeld held;
        const bool ok = again([&] { return unlinkat(fd_of(folder.handle), name, 0); }) == 0;
        clear_pending();
        return ok;
    }

    // A folder opened only as a path (not listable) cannot be synced.
    void sync_folder(const Folder& folder) override {
        again([&] { return fsync(fd_of(folder.handle)); });
    }

    std::FILE* open_direct(const char* path) override { return open_write(path); }
};

}  // namespace

TableFiles& system_table_files() {
    static PosixTableFiles files;
    return files;
}

void use_local_zone() { tzset(); }

namespace {
char fixed_entry[40];

// The environment's "TZ=..." entry itself, or null.
char* zone_entry() {
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "TZ=", 3) == 0) return *e;
    return nullptr;
}
}  // namespace

int processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 1 ? static_cast<int>(online) : 1;
}

SweepOnce::SweepOnce() {
    const std::lock_guard<std::mutex> hold(listed_lock);
    ++listing_once;
}

SweepOnce::~SweepOnce() {
    const std::lock_guard<std::mutex> hold(listed_lock);
    if (--listing_once == 0) listed.clear();
}

bool mktime_has_state() { return true; }

// One mktime in a zone of a fixed offset leaves glibc's state at that
// offset; then the zone of before again, its entry put back as it was
// (putenv keeps the string itself, so nothing is allocated and the zone
// always comes back). POSIX writes the offset west of UTC positive, as the
// state has it.
bool set_mktime_state(std::int64_t offset) {
    const std::int64_t a = offset < 0 ? -offset : offset;
    if (a > 24 * 3600 + 59 * 60 + 59) return false;
    std::snprintf(fixed_entry, sizeof fixed_entry, "TZ=FIX%c%d:%02d:%02d", offset < 0 ? '-' : '+',
                  static_cast<int>(a / 3600), static_cast<int>(a / 60 % 60), static_cast<int>(a % 60));
    char* const zone = zone_entry();
    // Only a TZ that was not set needs a new entry, and may find no memory.
    if (putenv(fixed_entry) != 0) return false;
    tzset();
    std::tm tm{};
    tm.tm_year = 100;
    tm.tm_mday = 1;
    const bool ok = std::mktime(&tm) != static_cast<std::time_t>(-1);
    if (zone != nullptr)
        putenv(zone);
    else
        unsetenv("TZ");
    tzset();
    return ok;
}

bool local_time(std::time_t t, std::tm& out) { return localtime_r(&t, &out) != nullptr; }

static_assert(sizeof(sigset_t) <= sizeof(StopsHeld) && alignof(sigset_t) <= alignof(StopsHeld));

StopsHeld::StopsHeld() {
    const sigset_t set = stop_signals();
    sigprocmask(SIG_BLOCK, &set, ::new (static_cast<void*>(before_)) sigset_t);
}

StopsHeld::~StopsHeld() { sigprocmask(SIG_SETMASK, std::launder(reinterpret_cast<sigset_t*>(before_)), nullptr); }

namespace {
sigset_t file_limit_only() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGXFSZ);
    return set;
}
}  // namespace

// Only SIGXFSZ, which the write raises on its own thread: a stop sent to
// the process still finds the main thread alone.
FileLimitSignal::FileLimitSignal() {
    const sigset_t set = file_limit_only();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

FileLimitSignal::~FileLimitSignal() {
    const sigset_t set = file_limit_only();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace tabwerk::platform
