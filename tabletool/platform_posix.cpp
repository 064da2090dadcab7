#include <fcntl.h>
#include <sys/stat.h>

#include "platform.h"

namespace tabwerk::platform {
namespace {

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

std::FILE* open_read(const char* path) { return std::fopen(path, "rb"); }

std::FILE* open_write(const char* path) { return std::fopen(path, "wb"); }

bool set_file_times(const char* path, const FileTime& time) {
    struct timespec ts {};
    ts.tv_sec = static_cast<time_t>(time.seconds);
    ts.tv_nsec = time.nanoseconds;
    const struct timespec times[2] = {ts, ts};
    return utimensat(AT_FDCWD, path, times, 0) == 0;
}

void use_local_zone() { tzset(); }

bool local_time(std::time_t t, std::tm& out) { return localtime_r(&t, &out) != nullptr; }

// A terminal window outlives its programs.
bool window_is_own() { return false; }

void wait_for_key() {}

}  // namespace tabwerk::platform
