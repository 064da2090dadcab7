// Runs the real tabwerk binary in a fresh temporary directory and gives the
// tests its console output, its exit status and the files it left behind.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "child_process.h"

namespace e2e {

struct RunResult {
    std::string out;  // everything written to standard output
    int status = 0;   // exit status as the shell sees it (-1 is 255)
};

// A temporary directory that is the working directory of every run.
// Removed with everything in it when the object goes.
class Sandbox {
public:
    Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    std::string path(const std::string& name) const;
    void write(const std::string& name, const std::string& bytes) const;
    std::optional<std::string> read(const std::string& name) const;
    bool exists(const std::string& name) const;
    struct stat stat_of(const std::string& name) const;
    // Names in the working directory, sorted.
    std::vector<std::string> names() const;

    // Runs tabwerk with args as argv[1..] and TZ=tz in an otherwise
    // inherited environment. A run that writes to standard error, or that is
    // killed by a signal, is reported as a test failure.
    RunResult run(const std::vector<std::string>& args, const std::string& tz = "UTC") const;
    // The same with more of the child's set-up (user, umask; tz is UTC).
    RunResult run_with(const std::vector<std::string>& args, const testsupport::ChildOptions& extra) const;
    // The same with standard output on a pseudo-terminal and LC_ALL=lc_all.
    RunResult run_on_terminal(const std::vector<std::string>& args, const std::string& lc_all) const;

private:
    testsupport::TempDir dir_;  // holds the working directory
    std::string work_;
};

// The usual run: configuration cfg.txt, raw data roh.txt, output out.csv.
struct Conversion {
    std::string out;
    int status = 0;
    std::optional<std::string> table;  // out.csv, if it exists
};
Conversion convert(const std::string& config, const std::string& raw, const std::string& tz = "UTC");

// One line of the column listing, formatted as "%4d %30s %15lf %15lf %3d\n".
// Only for values whose plain printf form is already exact.
std::string listing(int slot, const std::string& name, double offset, double faktor, int ausgabe);

// Console text of a run that got as far as the raw data file: both counts,
// the listing and the start message.
std::string prelude(int counted, int stored, const std::string& listing_lines);

inline const std::string kStart = "Beginne mit konvertieren...\n";

}  // namespace e2e
