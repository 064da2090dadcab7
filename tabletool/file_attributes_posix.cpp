#include "file_attributes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace tabwerk::platform {
namespace {

// Name and value, sorted by name.
using Attributes = std::vector<std::pair<std::string, std::string>>;

bool kept_namespace(const std::string& name) { return name.rfind("user.", 0) == 0 || name.rfind("system.", 0) == 0; }

// A file system without extended attributes has none to keep.
bool none_here(int error) { return error == ENOTSUP || error == ENOSYS; }

bool read_names(int fd, std::vector<std::string>& out) {
    out.clear();
    std::string list;
    for (;;) {
        const ssize_t size = flistxattr(fd, nullptr, 0);
        if (size < 0) return none_here(errno);
        if (size == 0) return true;
        list.assign(static_cast<std::size_t>(size), '\0');
        const ssize_t got = flistxattr(fd, list.data(), list.size());
        if (got >= 0) {
            list.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) return false;  // grown since: ask again
    }
    for (std::size_t at = 0; at < list.size();) {
        std::size_t end = list.find('\0', at);
        if (end == std::string::npos) end = list.size();
        std::string name = list.substr(at, end - at);
        if (kept_namespace(name)) out.push_back(std::move(name));
        at = end + 1;
    }
    return true;
}

bool read_value(int fd, const std::string& name, std::string& out) {
    for (;;) {
        const ssize_t size = fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0) return false;
        out.assign(static_cast<std::size_t>(size), '\0');
        if (size == 0) return true;
        const ssize_t got = fgetxattr(fd, name.c_str(), out.data(), out.size());
        if (got >= 0) {
            out.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE) return false;
    }
}

bool read_attributes(int fd, Attributes& out) {
    std::vector<std::string> names;
    if (!read_names(fd, names)) return false;
    std::sort(names.begin(), names.end());
    out.clear();
    for (std::string& name : names) {
        std::string value;
        if (!read_value(fd, name, value)) return false;
        out.emplace_back(std::move(name), std::move(value));
    }
    return true;
}

bool has(const Attributes& a, const std::string& name) {
    return std::any_of(a.begin(), a.end(), [&](const auto& e) { return e.first == name; });
}

bool set(int fd, const std::pair<std::string, std::string>& a) {
    return fsetxattr(fd, a.first.c_str(), a.second.data(), a.second.size(), 0) == 0;
}

// Whether the file named path has no attributes at all, asked by its name:
// most tables have none, and then they need not be opened for them.
bool has_none(const char* path) {
    const ssize_t size = listxattr(path, nullptr, 0);
    return size == 0 || (size < 0 && none_here(errno));
}

}  // namespace

bool keep_attributes(int fd, const char* original, std::uint32_t mode) {
    Attributes want;
    if (!has_none(original)) {
        const int from = open(original, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (from < 0) return false;
        const bool read = read_attributes(from, want);
        ::close(from);
        if (!read) return false;
    }
    Attributes have;
    if (!read_attributes(fd, have)) return false;
    // Nothing to set or take away: the mode alone changes, and a mode
    // makes no attribute.
    const bool none = want.empty() && have.empty();
    // An ACL from the folder's default ACL goes first: the new table grants
    // no one more than the old one did.
    for (const auto& a : have)
        if (!has(want, a.first) && fremovexattr(fd, a.first.c_str()) != 0) return false;
    // chmod sets the ACL's mask from the group bits, and the ACL sets the
    // group bits from its mask: the mode first, the ACL last.
    if (fchmod(fd, static_cast<mode_t>(mode)) != 0) return false;
    for (const char* space : {"user.", "system."})
        for (const auto& a : want)
            if (a.first.rfind(space, 0) == 0 && !set(fd, a)) return false;
    // The system may have dropped a set-group-ID bit, or take an attribute
    // in a form of its own: only an equal result counts.
    struct stat st {};
    if (fstat(fd, &st) != 0 || (st.st_mode & 07777) != mode) return false;
    if (none) return true;
    if (!read_attributes(fd, have)) return false;
    return have == want;
}

}  // namespace tabwerk::platform
