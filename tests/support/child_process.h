// Runs a program as a child process for the end-to-end tests: standard input
// fed from a string while standard output is collected (both may be large),
// in a working folder, optionally without a controlling terminal.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct ChildResult {
    std::string out;    // standard output
    std::string err;    // standard error (sanitizer reports land here)
    int status = -1;    // exit status, or -1 when ended by a signal
    long max_rss_kb = 0;
};

struct ChildOptions {
    std::string cwd = {};               // working folder; empty: inherited
    std::string input = {};             // standard input
    std::vector<std::string> env = {};  // NAME=value entries added to the environment
    bool new_session = true;            // setsid: no controlling terminal
};

ChildResult run_child(const std::string& program, const std::vector<std::string>& args, const ChildOptions& options);

// A fresh temporary folder, removed with its contents at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;

private:
    std::string path_;
};

}  // namespace testsupport
