// Fuzz target: the date and time at the start of a raw data line, the fixed
// form and the reader of successive lines against the general reading.
//
// The first input byte is the separator, the rest the line (its line end
// already replaced by the separator, as the record loop does). Where the
// fixed form may be tried, the reading the record loop uses must give what
// the general reading alone gives: the same answer, the same fields and the
// same place to go on from.
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "date_time_scan.h"
#include "fuzz_check.h"

namespace {

// The reading `used` must give what the general reading gives for the line
// [text, end): the same answer, fields and place to go on from.
template <class Reading>
void expect_general(const char* text, const char* end, char sep, Reading used_reading) {
    tabwerk::DateTime used{}, general{};
    const char* used_after = nullptr;
    const char* general_after = nullptr;
    const bool used_ok = used_reading(used, used_after);
    const bool general_ok = tabwerk::read_date_time_general(text, end, sep, general, general_after);
    FUZZ_REQUIRE(used_ok == general_ok);
    if (!used_ok) return;
    FUZZ_REQUIRE(used_after == general_after);
    FUZZ_REQUIRE(std::memcmp(used.date, general.date, sizeof used.date) == 0);
    FUZZ_REQUIRE(std::memcmp(used.clock, general.clock, sizeof used.clock) == 0);
}

}  // namespace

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

    // The line alone, then through the reader of a file's lines: the line
    // cut at its first '\n' and what follows, read in turn (the second
    // mostly begins as the first, since the fuzzer's mutations keep most
    // bytes), each against the general reading.
    expect_general(text, end, sep, [&](tabwerk::DateTime& dt, const char*& after) {
        return tabwerk::read_date_time(text, end, sep, fixed_form, dt, after);
    });
    const char* const cut = static_cast<const char*>(std::memchr(text, '\n', n));
    tabwerk::DateTimeReader reader(sep, fixed_form);
    if (cut == nullptr) {
        expect_general(text, end, sep, [&](tabwerk::DateTime& dt, const char*& after) {
            return reader.read(text, end, dt, after);
        });
        return 0;
    }
    // Each line in an exact-size copy of its own, as reading past it is caught.
    const std::unique_ptr<char[]> first(new char[cut == text ? 1 : cut - text]);
    std::memcpy(first.get(), text, static_cast<std::size_t>(cut - text));
    const std::size_t rest = static_cast<std::size_t>(end - (cut + 1));
    const std::unique_ptr<char[]> second(new char[rest == 0 ? 1 : rest]);
    std::memcpy(second.get(), cut + 1, rest);
    const std::pair<const char*, const char*> lines[2] = {{first.get(), first.get() + (cut - text)},
                                                          {second.get(), second.get() + rest}};
    for (const auto& line : lines) {
        expect_general(line.first, line.second, sep, [&](tabwerk::DateTime& dt, const char*& after) {
            return reader.read(line.first, line.second, dt, after);
        });
    }
    return 0;
}
