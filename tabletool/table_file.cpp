#include "table_file.h"

#include <algorithm>

#include "table_recognition.h"

namespace tabwerk {
namespace {

bool is_separator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\' || c == ':';
#else
    return c == '/';
#endif
}

// Length of the folder part of path, its last separator included.
std::size_t folder_length(const std::string& path) {
    std::size_t n = path.size();
    while (n > 0 && !is_separator(path[n - 1])) --n;
    return n;
}

// Names of the process's open files (/dev/stdout leads to /proc/self/fd/1):
// written directly, whatever they lead to.
bool system_name(const std::string& path) {
#ifdef _WIN32
    (void)path;
    return false;
#else
    return path.rfind("/proc/", 0) == 0 || path.rfind("/dev/fd/", 0) == 0 || path == "/dev/stdout" ||
           path == "/dev/stderr" || path == "/dev/stdin";
#endif
}

// Links are followed as far as they go; a dangling link names the file to
// create. Empty: too many links, or a system name on the way. own: the
// name's status, links not followed.
std::string follow_links(platform::TableFiles& files, const std::string& name, const platform::NameStatus& own) {
    std::string path = name;
    for (int hops = 0; hops < 40; ++hops) {
        if (system_name(path)) return {};
        const platform::NameStatus st = hops == 0 ? own : files.inspect(path.c_str(), false);
        std::string target;
        if (!st.exists || !st.link || !files.read_link(path.c_str(), target) || target.empty()) return path;
        path = is_separator(target[0]) ? target : path.substr(0, folder_length(path)) + target;
    }
    return {};
}

constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::size_t kRandomChars = 8;
// Between the table's name and the random part: no user's file is named so.
constexpr char kMarker[] = ".tabwerk-";
constexpr std::size_t kMarkerChars = sizeof kMarker - 1;

}  // namespace

TableFile::TableFile(platform::TableFiles& files) : files_(files) {}

TableFile::~TableFile() { abandon(); }

TableStart TableFile::open(const char* name) {
    name_ = name;
    // A device, a FIFO or a folder: fopen does what it does with it, and it
    // is not read. A name that is no link is its own file: looked up once.
    const platform::NameStatus own = files_.inspect(name, false);
    const platform::NameStatus named = own.link ? files_.inspect(name, true) : own;
    if (named.exists && !named.regular) return in_place();
    target_ = follow_links(files_, name_, own);
    const std::size_t cut = folder_length(target_);
    if (named.exists) {
        switch (recognize_table(files_, name)) {
            case Recognized::busy: return TableStart::cannot_create;
            case Recognized::unreadable: return TableStart::unreadable;
            case Recognized::no_table: return TableStart::not_a_table;
            case Recognized::table: break;
        }
        // Every name of a hard-linked table sees the new one; a table that
        // may not be written stays as fopen leaves it.
        if (named.links > 1 || !files_.may_write(name)) return in_place();
        const platform::NameStatus st = target_ == name_ ? named : files_.inspect(target_.c_str(), true);
        if (cut == target_.size() || !st.exists || !st.regular) return in_place();
    } else if (cut == target_.size()) {
        // No file name (empty, a folder's, a system name): fopen says what
        // it is. Otherwise a new table, also where a dangling link points.
        return in_place();
    }
    base_ = target_.substr(cut);
    if (!files_.open_folder(target_.substr(0, cut).c_str(), folder_)) return in_place();
    folder_open_ = true;
    // A rename cannot replace a mount; known now, before any row is made.
    if (named.exists && files_.mount_root(folder_, base_.c_str())) return in_place();
    // ".<name>.tabwerk-": hidden on POSIX, and no table's name; the name is
    // shortened (not inside a UTF-8 sequence) so that the whole fits.
    const std::size_t limit = files_.name_max(folder_);
    const std::size_t fixed = 1 + kMarkerChars + kRandomChars;
    std::size_t keep = std::min(base_.size(), limit > fixed ? limit - fixed : 0);
    while (keep > 0 && keep < base_.size() && (static_cast<unsigned char>(base_[keep]) & 0xC0) == 0x80) --keep;
    prefix_ = '.';
    prefix_.append(base_, 0, keep);
    prefix_ += kMarker;
    files_.sweep(folder_, prefix_.c_str(), kRandomChars);
    return make_temporary(!named.exists, named);
}

TableStart TableFile::in_place() {
    stream_ = files_.open_direct(name_.c_str());
    if (stream_ == nullptr) return TableStart::cannot_create;
    direct_ = StreamSink(stream_);
    way_ = TableWay::in_place;
    return TableStart::ready;
}

std::string TableFile::temporary_name() {
    std::uint64_t r = files_.random();
    std::string temp = prefix_;
    for (std::size_t i = 0; i < kRandomChars; ++i, r /= 36) temp += kDigits[r % 36];
    return temp;
}

TableStart TableFile::make_temporary(bool fresh, const platform::NameStatus& like) {
    platform::Handle h = -1;
    if (files_.create_unnamed(folder_, fresh, h) == platform::Made::ok) {
        unnamed_ = true;
        return opened(h, fresh, like);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = temporary_name();
        switch (files_.create(folder_, temp.c_str(), fresh, h)) {
            case platform::Made::exists: continue;
            case platform::Made::refused:
                // A folder that takes no new file: an existing table that may
                // be written is written in place.
                return fresh ? TableStart::cannot_create : in_place();
            case platform::Made::failed: return TableStart::cannot_create;
            case platform::Made::ok: break;
        }
        temp_ = std::move(temp);
        return opened(h, fresh, like);
    }
    return TableStart::cannot_create;
}

TableStart TableFile::opened(platform::Handle h, bool fresh, const platform::NameStatus& like) {
    handle_ = h;
    open_ = true;
    way_ = TableWay::replace;
    if (!fresh && !files_.keep_owner(handle_, like, target_.c_str())) {
        abandon();
        return in_place();
    }
    return TableStart::ready;
}

// The complete, synced file gets its temporary name, or shows it still
// has it: another run's sweep takes only files that nobody holds.
bool TableFile::take_a_name() {
    if (!unnamed_) return files_.still_named(handle_, folder_, temp_.c_str());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = temporary_name();
        switch (files_.give_name(handle_, folder_, temp.c_str())) {
            case platform::Made::exists: continue;
            case platform::Made::ok: temp_ = std::move(temp); return true;
            default: return false;
        }
    }
    return false;
}

bool TableFile::write(const char* data, std::size_t n) {
    if (!files_.write(handle_, data, n)) return false;
    files_.write_back(handle_, written_, n);
    written_ += n;
    return true;
}

TableEnd TableFile::finish(const platform::FileTime* times) {
    if (way_ == TableWay::in_place) {
        way_ = TableWay::none;
        const bool closed = std::fclose(stream_) == 0;
        stream_ = nullptr;
        if (!closed) return TableEnd::write_failed;
        if (times != nullptr) platform::set_file_times(name_.c_str(), *times);
        return TableEnd::done;
    }
    if (way_ != TableWay::replace) return TableEnd::write_failed;
    if (!behind_.flush()) {
        abandon();
        return TableEnd::write_failed;
    }
    if (times != nullptr) files_.set_times(handle_, *times);
    if (!files_.sync(handle_)) {
        abandon();
        return TableEnd::write_failed;
    }
    if (!take_a_name()) {
        abandon();
        return TableEnd::refused;
    }
    if (!files_.renames_open_files()) {
        open_ = false;
        if (!files_.close(handle_)) {
            abandon();
            return TableEnd::write_failed;
        }
    }
    if (!files_.replace(folder_, temp_.c_str(), base_.c_str(), temporary_name().c_str())) {
        abandon();
        return TableEnd::refused;
    }
    temp_.clear();
    // Where the system allows it, closed after the rename, so the lock
    // holds until the file has the table's name; its data and times are on
    // the device already.
    if (open_) files_.close(handle_);
    open_ = false;
    way_ = TableWay::none;
    files_.sync_folder(folder_);
    return TableEnd::done;
}

void TableFile::abandon() {
    if (way_ == TableWay::in_place) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (way_ == TableWay::replace) {
        behind_.wait();  // no write of it left on the way
        if (open_) files_.close(handle_);
        open_ = false;
        if (!temp_.empty()) files_.remove(folder_, temp_.c_str());
        temp_.clear();
    }
    way_ = TableWay::none;
    if (folder_open_) files_.close_folder(folder_);
    folder_open_ = false;
}

}  // namespace tabwerk
