// What tabwerk needs from the operating system and differs between POSIX and
// Windows:
// - files: status and identity, binary streams;
// - file times;
// - the table's files: the calls that replace the table (TableFiles);
// - signals: the stop signals, which remove a temporary table, held back
//   (StopsHeld), and the file size limit's on a writing thread;
// - threads that leave the stop signals to the main thread;
// - the local zone and local time.
// platform_posix.cpp and platform_windows.cpp implement what differs, CMake
// picks one; platform.cpp holds what both share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>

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

// An open file of the system: a descriptor on POSIX, a HANDLE on Windows.
using Handle = std::intptr_t;

// What replacing the table needs to know about a name.
struct NameStatus {
    bool exists = false;
    bool link = false;     // a symbolic link (only when asked not to follow; on Windows any reparse point)
    bool regular = false;
    std::uint64_t links = 1;  // hard links
    std::uint32_t mode = 0;   // permission bits (POSIX)
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
};

enum class Made {
    ok,
    refused,  // the folder lets no new file be made (EACCES, EPERM)
    exists,   // the name is taken
    failed,   // anything else: full disk, quota, I/O error, ...
};

enum class Head {
    read,        // got holds the bytes read from the start
    unreadable,  // cannot be opened or read
    busy,        // held open by another program that shares it with nobody
};

// The table's folder, opened once: the temporary file is made, named,
// renamed and removed relative to it, so a folder swapped during the run
// cannot redirect the rename, and a name is as long as the system allows
// whatever the folder's path. POSIX uses the handle, Windows the path.
struct Folder {
    Handle handle = -1;
    std::string path;  // with its separator, or "" for the current folder
};

// The calls that replacing the table makes, as an interface so that tests can
// put failures in and watch their order. system_table_files() is the real one.
//
// A temporary file is locked while it is open (flock on POSIX; on Windows
// its handle keeps others out), so that sweep() leaves it alone. One that
// has a name is removed when the process is stopped by a signal (POSIX) or
// the console (Windows), until replace() or remove() disposes of it.
class TableFiles {
public:
    virtual ~TableFiles() = default;
    // Status of a name; follow: through symbolic links. exists is false when
    // there is no such name or its status cannot be taken.
    virtual NameStatus inspect(const char* path, bool follow) = 0;
    // Contents of a symbolic link; false when path is none.
    virtual bool read_link(const char* path, std::string& target) = 0;
    // Up to size bytes from the start of a file, without changing its times.
    virtual Head read_head(const char* path, char* buffer, std::size_t size, std::size_t& got) = 0;
    // Whether this process may open the file for writing.
    virtual bool may_write(const char* path) = 0;
    // Opens the folder of path ("" is the current one); false when it
    // cannot be opened.
    virtual bool open_folder(const char* path, Folder& out) = 0;
    virtual void close_folder(Folder& folder) = 0;
    // Whether name in folder is a mount of its own (a file bind-mounted
    // over it): no rename can replace it.
    virtual bool mount_root(const Folder& folder, const char* name) = 0;
    // Longest name of a file in the folder.
    virtual std::size_t name_max(const Folder& folder) = 0;
    virtual std::uint64_t random() = 0;
    // Removes the folder's regular files of this user whose names are
    // prefix and then `random_chars` of [0-9a-z] and that no process holds
    // (a run that was killed, or lost its power, left them).
    virtual void sweep(const Folder& folder, const char* prefix, std::size_t random_chars) = 0;
    // A new file without a name (O_TMPFILE), open for writing and locked;
    // it takes a name with give_name once complete. refused (or anything
    // but ok): the system has none here, create() is the way.
    // Permissions as a new file of fopen when fresh, owner only otherwise
    // (see keep_owner).
    virtual Made create_unnamed(const Folder& folder, bool fresh, Handle& out) = 0;
    // A new file by name, created exclusively, open for writing and locked.
    virtual Made create(const Folder& folder, const char* name, bool fresh, Handle& out) = 0;
    // Links the unnamed file under name; exists when the name is taken.
    virtual Made give_name(Handle file, const Folder& folder, const char* name) = 0;
    // Whether name in folder is still the open file (no one removed it).
    virtual bool still_named(Handle file, const Folder& folder, const char* name) = 0;
    // Gives an open file the owner, group and permission bits of like, and
    // the extended attributes of the user. and system. namespaces of the
    // file named original (its ACL among them; POSIX) and no others of
    // those; false when they cannot all be kept.
    virtual bool keep_owner(Handle file, const NameStatus& like, const char* original) = 0;
    virtual bool write(Handle file, const char* data, std::size_t n) = 0;
    // Starts writing a finished part back to the device, without waiting.
    virtual void write_back(Handle file, std::uint64_t offset, std::size_t n) = 0;
    virtual bool set_times(Handle file, const FileTime& time) = 0;
    // Waits until the file's data and times are on the device.
    virtual bool sync(Handle file) = 0;
    // Also lets go of the file's lock.
    virtual bool close(Handle file) = 0;
    // Puts from in the place of to, in one step. spare: a free temporary
    // name, where the system moves the old file aside meanwhile (Windows).
    virtual bool replace(const Folder& folder, const char* from, const char* to, const char* spare) = 0;
    // Whether replace() takes a file that is still open (POSIX); else it is
    // closed first (Windows), and its lock let go before the rename.
    virtual bool renames_open_files() = 0;
    virtual bool remove(const Folder& folder, const char* name) = 0;
    // Waits until the folder's entries are on the device (POSIX).
    virtual void sync_folder(const Folder& folder) = 0;
    // A stream that writes the named file directly (fopen "wb").
    virtual std::FILE* open_direct(const char* path) = 0;
};

TableFiles& system_table_files();

// While one lives, system_table_files().sweep() lists each folder once and
// goes by that list for every table of the folder (a call of many files).
class SweepOnce {
public:
    SweepOnce();
    ~SweepOnce();
    SweepOnce(const SweepOnce&) = delete;
    SweepOnce& operator=(const SweepOnce&) = delete;
};

// Makes the C library's mktime and localtime use the local zone: TZ where
// the system reads it (POSIX), the system's zone on Windows.
void use_local_zone();

// localtime of t into out; false when the C library cannot convert it.
bool local_time(std::time_t t, std::tm& out);

// Whether the C library's mktime carries a state from one call to the next:
// the offset its last answer had to the fields asked (glibc; see
// time_library.h). set_mktime_state gives it that state, as a call with
// such an answer would leave it; false when it cannot.
bool mktime_has_state();
bool set_mktime_state(std::int64_t offset);

// Holds the stop signals back from the calling thread for its lifetime
// (POSIX; nothing on Windows, where the console's stop comes on a thread of
// its own): a temporary table and its entry for the handler come and go
// together, and a thread started meanwhile starts without them.
class StopsHeld {
public:
    StopsHeld();
    ~StopsHeld();
    StopsHeld(const StopsHeld&) = delete;
    StopsHeld& operator=(const StopsHeld&) = delete;

private:
    // The thread's signal mask before (a sigset_t on POSIX).
    alignas(8) unsigned char before_[128];
};

// The processors this process may run on (its affinity, as taskset sets
// it); at least 1.
int processors();

// Starts a thread that runs fn(arg). It takes none of the stop signals
// (POSIX): they stay with the main thread, which sets up and clears the
// removal of a temporary table. False when the system gives no thread.
bool start_thread(std::thread& out, void (*fn)(void*), void* arg);

// For its lifetime, on a thread from start_thread, the signal of the file
// size limit (SIGXFSZ, POSIX) reaches that thread when one of its writes
// goes past the limit: a table written there ends the run at that limit as
// on the main thread, the temporary file removed. Nothing elsewhere.
class FileLimitSignal {
public:
    FileLimitSignal();
    ~FileLimitSignal();
    FileLimitSignal(const FileLimitSignal&) = delete;
    FileLimitSignal& operator=(const FileLimitSignal&) = delete;
};

}  // namespace tabwerk::platform
