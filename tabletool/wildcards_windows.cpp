/*
 * Turns each word with a wildcard in its last component into the sorted files it matches.
 * expand_wildcards tests a word with has_wildcard, lets matches list the directory, and keeps the
 * word itself when that list is empty.
 */
#include "wildcards.h"

#include <windows.h>

#include <algorithm>

namespace tabwerk {
namespace {

bool has_wildcard(const std::string& s) {
    // The last component starts after the last slash, backslash or drive colon: in a*\b.txt the
    // star lies before it and does not count.
    const std::size_t base = s.find_last_of("/\\:");
    return s.find_first_of("*?", base == std::string::npos ? 0 : base + 1) != std::string::npos;
}

// Names in the ANSI code page, as every other path of the program.
std::vector<std::string> matches(const std::string& pattern) {
    std::vector<std::string> found;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileExA(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) return found;
    const std::size_t base = pattern.find_last_of("/\\:");
    const std::string folder = base == std::string::npos ? std::string() : pattern.substr(0, base + 1);
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) found.push_back(folder + data.cFileName);
    } while (FindNextFileA(h, &data));
    FindClose(h);
    std::sort(found.begin(), found.end(),
              [](const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; });
    return found;
}

}  // namespace

std::vector<std::string> expand_wildcards(std::vector<std::string> words) {
    std::vector<std::string> out;
    out.reserve(words.size());
    for (std::string& w : words) {
        std::vector<std::string> m = has_wildcard(w) ? matches(w) : std::vector<std::string>{};
        if (m.empty()) {
            out.push_back(std::move(w));
        } else {
            for (std::string& f : m) out.push_back(std::move(f));
        }
    }
    return out;
}

}  // namespace tabwerk
