// Fuzz target: the date and time at the start of a raw data line, the fixed
// form against the general reading.
//
// The first input byte is the separator, the rest the line (its line end
// already replaced by the separator, as the record loop does). Where the
// fixed form may be tried, the reading the record loop uses must give what
// the general reading alone gives: the same answer, the same fields and the
// same place to go on from.
#include <cstdint>
#include <cstring>
#include <memory>

#include "date_time_scan.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const char sep = static_cast<char>(data[0]);
    // The record loop tries the fixed form only for these separators.
    const bool fixed_form = !(sep == ' ' || (sep >= '\t' && sep <= '\r') || (sep >= '0' && sep <= '9') ||
                              sep == '.' || sep == '+' || sep == '-' || sep == 'e' || sep == 'E' || sep == ':');
    // An exact-size copy, so that reading past the line is caught.
    const std::size_t n = size - 1;
    const std::unique_ptr<char[]> line(new char[n == 0 ? 1 : n]);
    std::memcpy(line.get(), data + 1, n);
    const char* const text = line.get();
    const char* const end = text + n;

    tabwerk::DateTime used{}, general{};
    const char* used_after = nullptr;
    const char* general_after = nullptr;
    const bool used_ok = tabwerk::read_date_time(text, end, sep, fixed_form, used, used_after);
    const bool general_ok = tabwerk::read_date_time_general(text, end, sep, general, general_after);
    FUZZ_REQUIRE(used_ok == general_ok);
    if (!used_ok) return 0;
    FUZZ_REQUIRE(used_after == general_after);
    FUZZ_REQUIRE(std::memcmp(used.date, general.date, sizeof used.date) == 0);
    FUZZ_REQUIRE(std::memcmp(used.clock, general.clock, sizeof used.clock) == 0);
    return 0;
}
