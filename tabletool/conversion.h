// One raw file into its table, with a configuration read before: the table
// test, the replacement, the file times, and every message on the way. A
// single run and each file of a batch call go through here alike.
#pragma once

#include <string>

#include "config_reader.h"
#include "conversion_state.h"
#include "platform.h"
#include "record_loop.h"

namespace tabwerk {

// Where a conversion's messages go: the screen at once, or a text kept for
// the conversion's turn (several conversions at once).
class Messages {
public:
    Messages() = default;
    explicit Messages(std::string& keep) : keep_(&keep) {}
    void say(const char* text);
    void say(const char* pattern, const char* name);
    void say(const char* pattern, int n);
    void say(const char* pattern, unsigned long long n);
    // A pattern with several values; every say() comes here.
    void sayf(const char* pattern, ...) __attribute__((format(printf, 2, 3)));
    // Whether the text goes to a screen now: a terminal or a Windows console,
    // not a pipe or a file, nor kept for later.
    bool on_screen() const;

private:
    std::string* keep_ = nullptr;
};

// The configuration as read: its columns and settings, copied into each
// conversion's state.
struct Configuration {
    std::string path;
    platform::FileId id;
    ConversionState state;
};

// Opens and reads the configuration, then shows its counts and listing.
// False after its message when it cannot be read.
bool read_configuration(const std::string& path, Configuration& out, Messages& messages);

// Whether opening failed for want of memory (a stream's buffer), not for a
// missing file.
bool no_memory_to_open();

// Converts raw_path into the table output_path with c, the configuration's
// state (moved in by a single run, a copy for each file of many); 0, or -1
// after the failure's message. counts, where given, gets the record loop's.
// Shows how far the reading got when messages go to the screen.
int convert_file(const Configuration& config, ConversionState c, const char* raw_path,
                 const std::string& output_path, Messages& messages, RowCounts* counts = nullptr);

// What a finished table holds, for the screen: with closing_line the counts
// of rows and skipped lines, then a warning for a table without data rows
// or with more lines than a spreadsheet reads.
void report_rows(const RowCounts& counts, bool closing_line, Messages& messages);

}  // namespace tabwerk
