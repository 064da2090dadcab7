/*
 * Turns a command line into a BatchCall and derives each table's path from its raw file's path.
 * read_batch_call() first decides whether the words are a batch call at all, then reads options
 * and file names in one pass, in any order. table_name_for() relies on name_start() to split
 * directory from name.
 */
#include "batch_call.h"

#include <cstring>

namespace tabwerk {
namespace {

enum class Option { none, config, output_dir, jobs };

Option option_of(const char* a) {
    if (std::strcmp(a, "-c") == 0 || std::strcmp(a, "--config") == 0) return Option::config;
    if (std::strcmp(a, "-o") == 0 || std::strcmp(a, "--output-dir") == 0) return Option::output_dir;
    if (std::strcmp(a, "-j") == 0 || std::strcmp(a, "--jobs") == 0) return Option::jobs;
    return Option::none;
}

// A whole number from 1 to 256, digits only: no sign, no blanks, no hex.
bool read_jobs(const char* s, int& out) {
    int n = 0;
    if (*s == '\0') return false;
    for (; *s != '\0'; ++s) {
        if (*s < '0' || *s > '9') return false;
        n = n * 10 + (*s - '0');
        // Tested at each digit, so n never exceeds 2569 and a long number cannot overflow.
        if (n > 256) return false;
    }
    if (n < 1) return false;
    out = n;
    return true;
}

#ifdef _WIN32
constexpr char kSeparator = '\\';
// The colon counts too, so "C:a.txt" splits into "C:" and "a.txt".
bool is_separator(char c) { return c == '/' || c == '\\' || c == ':'; }
#else
constexpr char kSeparator = '/';
bool is_separator(char c) { return c == '/'; }
#endif

}  // namespace

BatchWords read_batch_call(int argc, char** argv, BatchCall& out) {
    // Only the first word decides, and out is left untouched here; later returns of usage may
    // leave it partly filled.
    if (argc < 2 || option_of(argv[1]) == Option::none) return BatchWords::not_batch;
    out = BatchCall{};
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (options && std::strcmp(a, "--") == 0) {
            options = false;
            continue;
        }
        // "-" alone is a name; a raw file that starts with '-' is written ./-x.
        if (options && a[0] == '-' && a[1] != '\0') {
            const Option o = option_of(a);
            if (o == Option::none || i + 1 >= argc) return BatchWords::usage;
            // The next word is the value whatever it looks like: "-o -j" names a directory "-j".
            const char* value = argv[++i];
            switch (o) {
                case Option::config: out.config = value; break;
                case Option::output_dir: out.output_dir = value; break;
                case Option::jobs:
                    if (!read_jobs(value, out.jobs)) return BatchWords::usage;
                    break;
                case Option::none: break;
            }
            continue;
        }
        out.raw_files.emplace_back(a);
    }
    return out.raw_files.empty() ? BatchWords::usage : BatchWords::ok;
}

std::size_t name_start(std::string_view path) {
    std::size_t base = path.size();
    while (base > 0 && !is_separator(path[base - 1])) --base;
    return base;
}

std::string table_name_for(std::string_view raw_file, std::string_view output_dir) {
    const std::size_t base = name_start(raw_file);
    std::string_view name = raw_file.substr(base);
    // Only the last extension goes: "run.1.txt" gives "run.1.csv", while ".log" gives ".log.csv".
    const std::size_t dot = name.rfind('.');
    // A leading dot starts a hidden name, not an extension.
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    std::string table;
    if (output_dir.empty()) {
        // The directory part keeps its separator, so the table lands beside the raw file.
        table.assign(raw_file.substr(0, base));
    } else {
        table.assign(output_dir);
        // back() needs the non-empty output_dir this branch guarantees; "out" and "out/" give the
        // same directory.
        if (!is_separator(table.back())) table += kSeparator;
    }
    table.append(name);
    table.append(".csv");
    return table;
}

}  // namespace tabwerk
