// The call of many raw files at once:
//   tabwerk [-c CONFIGDATEI] [-o ZIELORDNER] [-j N] [--] ROHDATEI...
// It is taken only when the first argument is one of its options; every
// other command line is the single run's. Reading the words and naming the
// tables, nothing touched on disk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tabwerk {

struct BatchCall {
    std::string config = "config.txt";
    std::string output_dir;  // empty: each table beside its raw file
    int jobs = 0;            // 0: as many as there are processors
    std::vector<std::string> raw_files;
};

enum class BatchWords {
    not_batch,  // the single run's command line
    ok,
    usage,      // a missing value, an unknown option, a bad -j, no raw file
};

BatchWords read_batch_call(int argc, char** argv, BatchCall& out);

// Where the last component of a path begins (after '/', on Windows also
// after '\\' or a drive's ':'); 0 for a plain name.
std::size_t name_start(std::string_view path);

// The table of a raw file: its name with the last extension replaced by
// ".csv" (a.b.txt -> a.b.csv, messung -> messung.csv, .log -> .log.csv), in
// output_dir when one is given, else beside the raw file.
std::string table_name_for(std::string_view raw_file, std::string_view output_dir);

}  // namespace tabwerk
