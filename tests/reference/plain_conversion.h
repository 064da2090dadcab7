// A plain conversion of a configuration and a raw data file, the yardstick
// for tabwerk's own: the same rules done the obvious way, with no short path
// and no cache. Lines are split from the whole file, every field goes through
// the general readings, mktime and localtime_r are called for every row and
// every cell goes through the exact writer.
#pragma once

#include <string>

namespace reference {

struct Conversion {
    std::string console;  // what tabwerk prints on a complete run
    std::string table;    // the output table's bytes
};

// The conversion of the given file contents in the process's time zone.
Conversion convert(const std::string& config, const std::string& raw);

}  // namespace reference
