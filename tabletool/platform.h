// What tabwerk needs from the operating system and differs between POSIX and
// Windows: file status and identity, file times, binary streams, the local
// zone and local time. platform_posix.cpp and platform_windows.cpp implement
// it; CMake picks one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>

namespace tabwerk::platform {

// A file's identity: device and inode on POSIX, volume serial number and
// file index on Windows.
struct FileId {
    bool known = false;
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
};

bool same_file(const FileId& a, const FileId& b);

// A file time since 1970-01-01 UTC at the precision the system keeps
// (nanoseconds on POSIX, 100 ns on Windows).
struct FileTime {
    std::int64_t seconds = 0;
    std::int32_t nanoseconds = 0;
};

struct FileStatus {
    bool known = false;
    bool regular = false;
    std::uint64_t size = 0;
    FileId id;
    FileTime modified;
};

// Status of a named file (links followed) or of an open stream.
bool status_of(const char* path, FileStatus& out);
bool status_of(std::FILE* file, FileStatus& out);

// Binary streams: line ends are the program's own business on every system.
std::FILE* open_read(const char* path);
std::FILE* open_write(const char* path);

// Sets the access and the modification time of a named file.
bool set_file_times(const char* path, const FileTime& time);

// Makes the C library's mktime and localtime use the local zone: TZ where
// the system reads it (POSIX), the system's zone on Windows.
void use_local_zone();

// localtime of t into out; false when the C library cannot convert it.
bool local_time(std::time_t t, std::tm& out);

// Whether tabwerk waits for a key before it ends: its standard output is a
// console that belongs to it alone (started by a double-click, or a file
// dropped on it), so the window closes with the process. Started from a
// command prompt, or with its output redirected, it never waits.
constexpr bool keeps_window(bool output_is_console, unsigned long console_processes) {
    return output_is_console && console_processes == 1;
}

// keeps_window for this process; always false on POSIX.
bool window_is_own();

// Waits for one key at the console, unechoed.
void wait_for_key();

}  // namespace tabwerk::platform
