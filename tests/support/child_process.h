// Runs a program as a child process for the end-to-end tests: standard input
// fed from a string while standard output is collected (both may be large),
// in a working folder, optionally without a controlling terminal. A program
// built for another system is started through its emulator (target_program.h).
#pragma once

#include <string>
#include <vector>

#include "temp_dir.h"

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
    int uid = -1;                       // >= 0: the child drops to this user (and gid) first
    int gid = -1;
    int umask = -1;                     // >= 0: the child's file mode mask
    bool terminal = false;              // standard output a pseudo-terminal (raw, never controlling)
    long long address_space = -1;       // >= 0: the child's RLIMIT_AS in bytes, as ulimit -v sets it
};

ChildResult run_child(const std::string& program, const std::vector<std::string>& args, const ChildOptions& options);

}  // namespace testsupport
