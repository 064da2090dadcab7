#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <random>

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
    if (stat(path, &st) != 0) return false;
    out = from_stat(st);
    return true;
}

bool status_of(std::FILE* file, FileStatus& out) {
    struct stat st {};
    if (fstat(fileno(file), &st) != 0) return false;
    out = from_stat(st);
    return true;
}

std::FILE* open_read(const char* path) { return open_stream(path, "rb"); }

std::FILE* open_write(const char* path) { return open_stream(path, "wb"); }

bool set_file_times(const char* path, const FileTime& time) {
    struct timespec ts {};
    ts.tv_sec = static_cast<time_t>(time.seconds);
    ts.tv_nsec = time.nanoseconds;
    const struct timespec times[2] = {ts, ts};
    return again([&] { return utimensat(AT_FDCWD, path, times, 0); }) == 0;
}

namespace {

// The temporary table to remove when a signal stops the process: a name in
// the folder of pending_folder. Set and cleared with the stop signals
// blocked, read only by the handler.
const char* volatile pending_removal = nullptr;
volatile int pending_folder = AT_FDCWD;
std::string pending_text;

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
    const char* const path = pending_removal;
    if (path != nullptr) unlinkat(pending_folder, path, 0);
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
void catch_stop_signals() {
    static bool done = false;
    if (done) return;
    done = true;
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

int fd_of(Handle h) { return static_cast<int>(h); }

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
        if (again([&] { return statx(dir, name, 0, STATX_MNT_ID, &file); }) == 0 &&
            again([&] { return statx(dir, "", AT_EMPTY_PATH, STATX_MNT_ID, &home); }) == 0) {
            if ((file.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                (file.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0)
                return true;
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
        return n > 0 ? static_cast<std::size_t>(n) : 255;
    }

    std::uint64_t random() override {
        std::random_device device;
        return (static_cast<std::uint64_t>(device()) << 32) ^ device() ^ (static_cast<std::uint64_t>(getpid()) << 20);
    }

    void sweep(const Folder& folder, const char* prefix, std::size_t random_chars) override {
        const int dir = fd_of(folder.handle);
        const int listing = again([&] { return openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
        if (listing < 0) return;
        DIR* const entries = fdopendir(listing);
        if (entries == nullptr) {
            ::close(listing);
            return;
        }
        const std::size_t n = std::strlen(prefix);
        while (const dirent* e = readdir(entries)) {
            const char* const name = e->d_name;
            if (std::strlen(name) != n + random_chars || std::strncmp(name, prefix, n) != 0) continue;
            bool ours = true;
            for (std::size_t i = n; i < n + random_chars; ++i)
                ours = ours && ((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'z'));
            struct stat st {};
            if (!ours || again([&] { return fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW); }) != 0 ||
                !S_ISREG(st.st_mode) || st.st_uid != geteuid())
                continue;
            const int fd =
                again([&] { return openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
            if (fd < 0) continue;
            // Held by a running tabwerk: its lock is taken right after the
            // file is made; the name must still be the file that was locked.
            // Where flock fails for want of locks, nothing is taken.
            if (again([&] { return flock(fd, LOCK_EX | LOCK_NB); }) == 0 && names(fd, dir, name))
                again([&] { return unlinkat(dir, name, 0); });
            ::close(fd);
        }
        closedir(entries);
    }

    Made create_unnamed(const Folder& folder, bool fresh, Handle& out) override {
#ifdef O_TMPFILE
        const int fd = again([&] {
            return openat(fd_of(folder.handle), ".", O_WRONLY | O_TMPFILE | O_CLOEXEC | O_NOCTTY, fresh ? 0666 : 0600);
        });
        if (fd < 0) return Made::refused;
        // Named through /proc/self/fd at the end; without /proc, the other way.
        struct stat st {};
        if (again([&] { return fstatat(AT_FDCWD, proc_name(fd).c_str(), &st, 0); }) != 0 || !lock(fd)) {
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
        std::string text = name;
        const int dir = fd_of(folder.handle);
        const StopsHeld held;
        catch_stop_signals();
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
        pending_text.swap(text);
        pending_folder = dir;
        pending_removal = pending_text.c_str();
        out = fd;
        return Made::ok;
    }

    Made give_name(Handle file, const Folder& folder, const char* name) override {
        std::string text = name;
        const int dir = fd_of(folder.handle);
        const StopsHeld held;
        catch_stop_signals();
        const std::string from = proc_name(fd_of(file));
        if (again([&] { return linkat(AT_FDCWD, from.c_str(), dir, name, AT_SYMLINK_FOLLOW); }) != 0)
            return errno == EEXIST ? Made::exists : Made::failed;
        pending_text.swap(text);
        pending_folder = dir;
        pending_removal = pending_text.c_str();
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
        pending_removal = nullptr;
        return true;
    }

    bool renames_open_files() override { return true; }

    bool remove(const Folder& folder, const char* name) override {
        const StopsHeld held;
        const bool ok = again([&] { return unlinkat(fd_of(folder.handle), name, 0); }) == 0;
        pending_removal = nullptr;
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
