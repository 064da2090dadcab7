#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <conio.h>
#include <fcntl.h>
#include <io.h>

#include <cstdlib>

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

// The runtime would read a TZ like "Europe/Berlin" as a POSIX-style rule
// (zone "Eur", offset 0); without TZ it takes the system's zone.
void use_local_zone() {
    _putenv("TZ=");
    _tzset();
}

bool local_time(std::time_t t, std::tm& out) { return localtime_s(&out, &t) == 0; }

bool window_is_own() {
    DWORD mode = 0;
    const bool console = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
    DWORD ids[2];
    return keeps_window(console, console ? GetConsoleProcessList(ids, 2) : 0);
}

void wait_for_key() {
    // Arrows and function keys come as 0 or 0xE0 and a second code.
    const int key = _getch();
    if (key == 0 || key == 0xE0) _getch();
}

}  // namespace tabwerk::platform
