#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>
#include <utility>

#include "platform.h"

namespace tabwerk::platform {
namespace {

// FILETIME counts 100 ns since 1601-01-01 UTC.
constexpr std::int64_t kTicksTo1970 = 116444736000000000;
constexpr std::int64_t kTicksPerSecond = 10000000;

FileTime from_filetime(const FILETIME& ft) {
    const std::int64_t ticks =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) -
        kTicksTo1970;
    std::int64_t s = ticks / kTicksPerSecond;
    std::int64_t r = ticks % kTicksPerSecond;
    if (r < 0) {
        r += kTicksPerSecond;
        --s;
    }
    return {s, static_cast<std::int32_t>(r * 100)};
}

FILETIME to_filetime(const FileTime& t) {
    const std::uint64_t ticks =
        static_cast<std::uint64_t>(t.seconds * kTicksPerSecond + t.nanoseconds / 100 + kTicksTo1970);
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return ft;
}

bool status_of_handle(HANDLE h, FileStatus& out) {
    BY_HANDLE_FILE_INFORMATION info;
    if (h == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(h, &info)) return false;
    out.known = true;
    out.regular = (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0 &&
                  GetFileType(h) == FILE_TYPE_DISK;
    out.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    out.id = {true, info.dwVolumeSerialNumber,
              (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    out.modified = from_filetime(info.ftLastWriteTime);
    return true;
}

// A handle for status and times only; folders need backup semantics.
HANDLE open_attributes(const char* path, DWORD access) {
    return CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

bool same_file(const FileId& a, const FileId& b) {
    return a.known && b.known && a.volume == b.volume && a.index == b.index;
}

bool status_of(const char* path, FileStatus& out) {
    const HANDLE h = open_attributes(path, FILE_READ_ATTRIBUTES);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = status_of_handle(h, out);
    CloseHandle(h);
    return ok;
}

bool status_of(std::FILE* file, FileStatus& out) {
    return status_of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))), out);
}

// As on POSIX, a folder opens and reading it fails ("Lesefehler"), where
// the runtime's fopen would refuse to open it.
std::FILE* open_read(const char* path) {
    if (std::FILE* f = std::fopen(path, "rb")) return f;
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return nullptr;
    const HANDLE h = open_attributes(path, GENERIC_READ);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return nullptr;
    }
    std::FILE* f = _fdopen(fd, "rb");
    if (f == nullptr) _close(fd);
    return f;
}

std::FILE* open_write(const char* path) { return std::fopen(path, "wb"); }

bool set_file_times(const char* path, const FileTime& time) {
    const HANDLE h = open_attributes(path, FILE_WRITE_ATTRIBUTES);
    if (h == INVALID_HANDLE_VALUE) return false;
    const FILETIME ft = to_filetime(time);
    const bool ok = SetFileTime(h, nullptr, &ft, &ft) != 0;
    CloseHandle(h);
    return ok;
}

namespace {

// Names as the runtime's fopen takes them: in the ANSI code page.
std::wstring wide(const char* path) {
    const int n = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (n <= 0) return {};
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path, -1, w.data(), n);
    w.resize(static_cast<std::size_t>(n - 1));
    return w;
}

HANDLE handle_of(Handle h) { return reinterpret_cast<HANDLE>(h); }

// The temporary tables to remove when the console stops the process
// (Ctrl-C, Ctrl-Break, the window closed), one for each thread that writes
// a table. The console's handler runs in a thread of its own; the lock keeps
// it from racing a rename, and it keeps the lock, so that no table is begun
// after it.
SRWLOCK pending_lock = SRWLOCK_INIT;
std::vector<std::pair<DWORD, std::wstring>> pending_removal;

class PendingHeld {
public:
    PendingHeld() { AcquireSRWLockExclusive(&pending_lock); }
    ~PendingHeld() { ReleaseSRWLockExclusive(&pending_lock); }
    PendingHeld(const PendingHeld&) = delete;
    PendingHeld& operator=(const PendingHeld&) = delete;
};

// This thread's entry; call with the lock held.
std::wstring* pending_entry() {
    const DWORD me = GetCurrentThreadId();
    for (auto& [thread, name] : pending_removal)
        if (thread == me) return &name;
    pending_removal.emplace_back(me, std::wstring());
    return &pending_removal.back().second;
}

void clear_pending() {
    const DWORD me = GetCurrentThreadId();
    for (auto& [thread, name] : pending_removal)
        if (thread == me) name.clear();
}

BOOL WINAPI on_console_stop(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            AcquireSRWLockExclusive(&pending_lock);
            // Opened with FILE_SHARE_DELETE: gone when the process ends.
            for (const auto& entry : pending_removal)
                if (!entry.second.empty()) DeleteFileW(entry.second.c_str());
            pending_removal.clear();
            // Held to the end: the process ends after this handler.
            break;
        default: break;
    }
    // The next handler, the system's, ends the process as it always does.
    return FALSE;
}

// The absolute form of a name; empty when the system cannot give it.
std::wstring full_name(const std::wstring& name) {
    const DWORD n = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (n == 0) return {};
    std::wstring w(n, L'\0');
    const DWORD got = GetFullPathNameW(name.c_str(), n, w.data(), nullptr);
    if (got == 0 || got >= n) return {};
    w.resize(got);
    return w;
}

// The replaced table's attributes, creation time, DACL, short name and
// named streams go to the new one. ReplaceFileW wants a file to replace (a
// new table is moved into place). The old table is moved aside to backup
// meanwhile, so that no failure of the call leaves neither table; a stop
// before the backup is removed leaves it under a temporary name of the
// table's own form, which the next run's sweep removes. Merge errors (no
// right to the old DACL, say) keep the new file's own.
bool replace_file(const std::wstring& from, const std::wstring& to, const std::wstring& backup) {
    // Full names: wine's ReplaceFileW finds no folder in a bare name.
    const std::wstring full_from = full_name(from), full_to = full_name(to), full_backup = full_name(backup);
    if (!full_from.empty() && !full_to.empty() && !full_backup.empty()) {
        // A table held open by a program that does not share its deletion
        // stays: asked first, as wine's ReplaceFileW leaves a file of its
        // own beside it when it finds out.
        const HANDLE held = CreateFileW(full_to.c_str(), DELETE | SYNCHRONIZE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (held == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION) return false;
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        if (ReplaceFileW(full_to.c_str(), full_from.c_str(), full_backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS,
                         nullptr, nullptr)) {
            DeleteFileW(full_backup.c_str());
            return true;
        }
        switch (GetLastError()) {
            case ERROR_FILE_NOT_FOUND:
            case ERROR_NOT_SUPPORTED:
            case ERROR_INVALID_FUNCTION:
            case ERROR_INVALID_PARAMETER: break;
            // The old table is at backup, the new one kept its name: the old
            // one goes back, but never over a table that another run moved
            // into the free name meanwhile (it told its user so); then the
            // old one is no longer anybody's.
            case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
                if (!MoveFileExW(full_backup.c_str(), full_to.c_str(), MOVEFILE_WRITE_THROUGH) &&
                    (GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_FILE_EXISTS))
                    DeleteFileW(full_backup.c_str());
                return false;
            // Held open, refused, or the new file could not be moved (both
            // keep their names): the old table stays as it was.
            default: return false;
        }
    }
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

class WindowsTableFiles final : public TableFiles {
public:
    NameStatus inspect(const char* path, bool follow) override {
        NameStatus s;
        const HANDLE h =
            CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING,
                        FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            // Only a name that is not there is free for a new table; any
            // other refusal is left to fopen.
            const DWORD e = GetLastError();
            s.exists = e != ERROR_FILE_NOT_FOUND && e != ERROR_PATH_NOT_FOUND;
            return s;
        }
        // A device may answer no file information: not a regular file.
        s.exists = true;
        BY_HANDLE_FILE_INFORMATION info;
        if (GetFileInformationByHandle(h, &info)) {
            s.regular = (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0 &&
                        GetFileType(h) == FILE_TYPE_DISK;
            s.links = info.nNumberOfLinks;
            // Any reparse point: what it leads to is asked apart.
            s.link = !follow && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        }
        CloseHandle(h);
        return s;
    }

    // Links are left to the system.
    bool read_link(const char*, std::string&) override { return false; }

    Head read_head(const char* path, char* buffer, std::size_t size, std::size_t& got) override {
        got = 0;
        const std::wstring name = wide(path);
        constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        const HANDLE h =
            CreateFileW(name.c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD e = GetLastError();
            return e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION ? Head::busy : Head::unreadable;
        }
        // A look at the head leaves the access time as it was (wine ignores
        // this and changes it as the host's file system does).
        FILETIME keep;
        keep.dwLowDateTime = 0xFFFFFFFF;
        keep.dwHighDateTime = 0xFFFFFFFF;
        SetFileTime(h, nullptr, &keep, nullptr);
        Head result = Head::read;
        while (got < size) {
            DWORD n = 0;
            if (!ReadFile(h, buffer + got, static_cast<DWORD>(size - got), &n, nullptr)) {
                result = GetLastError() == ERROR_LOCK_VIOLATION ? Head::busy : Head::unreadable;
                break;
            }
            if (n == 0) break;
            got += n;
        }
        CloseHandle(h);
        return result;
    }

    bool may_write(const char* path) override {
        const DWORD a = GetFileAttributesW(wide(path).c_str());
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY) == 0;
    }

    // Names are joined to the folder's path; no handle is kept.
    bool open_folder(const char* path, Folder& out) override {
        out.handle = -1;
        out.path = path;
        return true;
    }

    void close_folder(Folder&) override {}

    bool mount_root(const Folder&, const char*) override { return false; }

    std::size_t name_max(const Folder&) override { return 255; }

    // Seeded once a thread, as on POSIX.
    std::uint64_t random() override {
        thread_local std::mt19937_64 names = [] {
            std::random_device device;
            return std::mt19937_64((static_cast<std::uint64_t>(device()) << 32) ^ device() ^
                                   (static_cast<std::uint64_t>(GetCurrentProcessId()) << 20) ^ GetTickCount64());
        }();
        return names();
    }

    // An open temporary file keeps this exclusive open out: only the
    // files of runs that are gone are removed.
    void sweep(const Folder& folder, const char* prefix, std::size_t random_chars) override {
        const std::wstring start = wide((folder.path + prefix).c_str());
        const std::wstring own = wide(prefix);
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW((start + L"*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return;
        do {
            const std::wstring name = found.cFileName;
            if (name.size() != own.size() + random_chars || name.compare(0, own.size(), own) != 0) continue;
            bool ours = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
            for (std::size_t i = own.size(); i < name.size(); ++i)
                ours = ours && ((name[i] >= L'0' && name[i] <= L'9') || (name[i] >= L'a' && name[i] <= L'z'));
            if (!ours) continue;
            const std::wstring path = wide(folder.path.c_str()) + name;
            const HANDLE h = CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
            if (h == INVALID_HANDLE_VALUE) continue;
            FILE_DISPOSITION_INFO gone;
            gone.DeleteFile = TRUE;
            SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone);
            CloseHandle(h);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }

    Made create_unnamed(const Folder&, bool, Handle&) override { return Made::refused; }

    Made give_name(Handle, const Folder&, const char*) override { return Made::failed; }

    // The open handle keeps others from removing it (see sweep).
    bool still_named(Handle, const Folder&, const char*) override { return true; }

    Made create(const Folder& folder, const char* file, bool, Handle& out) override {
        static const bool caught = SetConsoleCtrlHandler(on_console_stop, TRUE) != 0;
        (void)caught;
        std::wstring name = wide((folder.path + file).c_str());
        HANDLE h;
        DWORD e;
        {
            const PendingHeld held;
            std::wstring* const entry = pending_entry();
            // No hidden attribute: the finished table would keep it.
            h = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
            e = GetLastError();
            if (h != INVALID_HANDLE_VALUE) entry->swap(name);
        }
        if (h == INVALID_HANDLE_VALUE) {
            switch (e) {
                case ERROR_ACCESS_DENIED: return Made::refused;
                case ERROR_FILE_EXISTS:
                case ERROR_ALREADY_EXISTS: return Made::exists;
                default: return Made::failed;
            }
        }
        out = reinterpret_cast<Handle>(h);
        return Made::ok;
    }

    // The new file takes the folder's inherited permissions, as fopen's would.
    bool keep_owner(Handle, const NameStatus&, const char*) override { return true; }

    bool write(Handle file, const char* data, std::size_t n) override {
        while (n > 0) {
            const DWORD part = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
            DWORD w = 0;
            if (!WriteFile(handle_of(file), data, part, &w, nullptr) || w == 0) return false;
            data += w;
            n -= w;
        }
        return true;
    }

    void write_back(Handle, std::uint64_t, std::size_t) override {}

    bool set_times(Handle file, const FileTime& time) override {
        const FILETIME ft = to_filetime(time);
        return SetFileTime(handle_of(file), nullptr, &ft, &ft) != 0;
    }

    bool sync(Handle file) override { return FlushFileBuffers(handle_of(file)) != 0; }

    bool close(Handle file) override { return CloseHandle(handle_of(file)) != 0; }

    bool replace(const Folder& folder, const char* from, const char* to, const char* spare) override {
        const std::wstring f = wide((folder.path + from).c_str()), t = wide((folder.path + to).c_str());
        const std::wstring b = wide((folder.path + spare).c_str());
        const PendingHeld held;
        const bool ok = replace_file(f, t, b);
        if (ok) clear_pending();
        return ok;
    }

    // ReplaceFileW refuses a replacement that is still open.
    bool renames_open_files() override { return false; }

    bool remove(const Folder& folder, const char* name) override {
        const std::wstring p = wide((folder.path + name).c_str());
        const PendingHeld held;
        const bool ok = DeleteFileW(p.c_str()) != 0;
        clear_pending();
        return ok;
    }

    // Folder entries reach the disk with MOVEFILE_WRITE_THROUGH; ReplaceFileW
    // has no such flag, and Windows no call that waits for a folder.
    void sync_folder(const Folder&) override {}

    std::FILE* open_direct(const char* path) override { return open_write(path); }
};

}  // namespace

TableFiles& system_table_files() {
    static WindowsTableFiles files;
    return files;
}

// The runtime would read a TZ like "Europe/Berlin" as a POSIX-style rule
// (zone "Eur", offset 0); without TZ it takes the system's zone.
void use_local_zone() {
    _putenv("TZ=");
    _tzset();
}

bool local_time(std::time_t t, std::tm& out) { return localtime_s(&out, &t) == 0; }

int processors() {
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        int n = 0;
        for (; process != 0; process &= process - 1) ++n;
        return n;
    }
    return 1;
}

// FindFirstFileW lists only the names of the table's prefix.
SweepOnce::SweepOnce() = default;
SweepOnce::~SweepOnce() = default;

// The runtime's mktime answers from the fields alone.
bool mktime_has_state() { return false; }
bool set_mktime_state(std::int64_t) { return true; }

StopsHeld::StopsHeld() = default;
StopsHeld::~StopsHeld() = default;

FileLimitSignal::FileLimitSignal() = default;
FileLimitSignal::~FileLimitSignal() = default;

}  // namespace tabwerk::platform
