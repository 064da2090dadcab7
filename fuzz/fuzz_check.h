// Shared helpers of the fuzz targets.
#pragma once

#include <cstdio>
#include <cstdlib>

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

// The programs print their messages to standard output; while fuzzing they
// are only noise (libFuzzer reports on standard error).
inline void silence_stdout() {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
}

}  // namespace fuzzutil
