/*
 * Gives each test a private folder, starts the program in it as a child process and hands back
 * what it printed, how it ended and which files it left. The run functions fill in a ChildOptions
 * and pass it to run_child; convert strings the usual steps together: write both inputs, run, read
 * the table. Trouble in the harness is reported with ADD_FAILURE, which marks the test as failed
 * but lets it go on. listing and prelude build the console text to compare with.
 */
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "target_program.h"

namespace e2e {
namespace fs = std::filesystem;

// dir_ must be declared before work_, which is made from it. The extra level leaves room beside
// the working directory for files that names() must not show.
Sandbox::Sandbox() : work_(dir_.file("work")) { fs::create_directory(work_); }

std::string Sandbox::path(const std::string& name) const { return work_ + "/" + name; }

void Sandbox::write(const std::string& name, const std::string& bytes) const {
    std::ofstream f(path(name), std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Also catches a failed open, because writing to such a stream leaves its error state set.
    if (!f) ADD_FAILURE() << "cannot write " << path(name);
}

std::optional<std::string> Sandbox::read(const std::string& name) const {
    std::ifstream f(path(name), std::ios::binary);
    if (!f) return std::nullopt;
    std::ostringstream s;
    // An empty file sets the fail bit of s, yet str() still gives "", so empty and missing files
    // stay distinct.
    s << f.rdbuf();
    return s.str();
}

bool Sandbox::exists(const std::string& name) const {
    struct stat st {};
    // lstat does not follow links, so a dangling symlink counts as existing; stat_of does follow
    // them.
    return lstat(path(name).c_str(), &st) == 0;
}

struct stat Sandbox::stat_of(const std::string& name) const {
    struct stat st {};
    if (stat(path(name).c_str(), &st) != 0) ADD_FAILURE() << "cannot stat " << path(name);
    return st;
}

std::vector<std::string> Sandbox::names() const {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(work_)) v.push_back(e.path().filename().string());
    // Directory order is unspecified.
    std::sort(v.begin(), v.end());
    return v;
}

RunResult Sandbox::run(const std::vector<std::string>& args, const std::string& tz) const {
    return run_with(args, {.env = {"TZ=" + tz}});
}

RunResult Sandbox::run_with(const std::vector<std::string>& args, const testsupport::ChildOptions& extra) const {
    testsupport::ChildOptions options = extra;
    options.cwd = work_;
    // Options with their own env must include TZ if the zone matters.
    if (options.env.empty()) options.env = {"TZ=UTC"};
    options.new_session = false;
    std::string program = testsupport::tabwerk_program();
    if (options.uid >= 0) {
        // Another user may not reach the build folder (a clone in a private
        // temporary folder, say): that user runs a copy beside the sandbox.
        const std::string copy = dir_.file("tabwerk");
        std::error_code ec;
        fs::copy_file(program, copy, fs::copy_options::overwrite_existing, ec);
        if (ec) ADD_FAILURE() << "cannot copy " << program << ": " << ec.message();
        // Mode 0755, so that the other user can run it.
        fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec, ec);
        program = copy;
    }
    const testsupport::ChildResult r = testsupport::run_child(program, args, options);
    if (r.status < 0) ADD_FAILURE() << "tabwerk ended by a signal";
    if (!r.err.empty()) ADD_FAILURE() << "tabwerk wrote to standard error:\n" << r.err;
    // -1000 lies outside the exit statuses 0 to 255, so no expected status can match a killed run.
    return {r.out, r.status < 0 ? -1000 : r.status};
}

RunResult Sandbox::run_on_terminal(const std::vector<std::string>& args, const std::string& lc_all) const {
    const testsupport::ChildResult r = testsupport::run_child(
        testsupport::tabwerk_program(), args, {.cwd = work_, .env = {"TZ=UTC", "LC_ALL=" + lc_all}, .new_session = false, .terminal = true});
    if (r.status < 0) ADD_FAILURE() << "tabwerk ended by a signal";
    if (!r.err.empty()) ADD_FAILURE() << "tabwerk wrote to standard error:\n" << r.err;
    return {r.out, r.status < 0 ? -1000 : r.status};
}

Conversion convert(const std::string& config, const std::string& raw, const std::string& tz) {
    Sandbox box;
    box.write("cfg.txt", config);
    box.write("roh.txt", raw);
    const RunResult r = box.run({"roh.txt", "cfg.txt", "out.csv"}, tz);
    // The table is read before box goes out of scope and removes it.
    return {r.out, r.status, box.read("out.csv")};
}

std::string listing(int slot, const std::string& name, double offset, double faktor, int ausgabe) {
    // The first call only measures, as names may exceed the 30 columns; the buffer then needs one
    // byte more for the NUL, which resize drops again. listing(1, "T1", 0, 1, 1) gives 72 bytes
    // with the line end.
    const int n = std::snprintf(nullptr, 0, "%4d %30s %15lf %15lf %3d\n", slot, name.c_str(), offset, faktor, ausgabe);
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(s.data(), s.size(), "%4d %30s %15lf %15lf %3d\n", slot, name.c_str(), offset, faktor, ausgabe);
    s.resize(static_cast<std::size_t>(n));
    return s;
}

std::string prelude(int counted, int stored, const std::string& listing_lines) {
    return std::to_string(counted) + " Spalten\n " + std::to_string(stored) + " gelesene Spalten\n" + listing_lines +
           kStart;
}

}  // namespace e2e
