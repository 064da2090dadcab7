// Shared helpers of the fuzz targets.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>

// A failed invariant is a finding: say which and abort, so that libFuzzer
// (and the replay program under the sanitizers) reports the input.
#define FUZZ_REQUIRE(cond)                                                                    \
    do {                                                                                      \
        if (!(cond)) {                                                                        \
            std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                     \
        }                                                                                     \
    } while (0)

namespace fuzzutil {

#ifdef _WIN32
inline constexpr const char* kNullDevice = "NUL";
#else
inline constexpr const char* kNullDevice = "/dev/null";
#endif

// The C library's local zone for the targets that convert times. Windows
// takes the system's zone (tabwerk drops TZ there), so it stays as it is.
inline void use_zone(const char* tz) {
#ifdef _WIN32
    (void)tz;
#else
    setenv("TZ", tz, 1);
    tzset();
#endif
}

// The programs print their messages to standard output; while fuzzing they
// are only noise (libFuzzer reports on standard error).
inline void silence_stdout() {
    if (std::freopen(kNullDevice, "w", stdout) == nullptr) std::abort();
}

}  // namespace fuzzutil
