// Results of the five functions for fixed arguments (hard cases and random
// ones), computed once with GNU MPFR by correctly_rounded_table_writer and
// kept in kept_results.inc: every target checks its bits against them.
#pragma once

#include <cstdint>

#include "correctly_rounded_cases.h"

namespace kept {

struct Result {
    cases::Function function;
    std::uint64_t argument;
    std::uint64_t result;
};

inline constexpr cases::Function kSin = cases::Function::kSin;
inline constexpr cases::Function kCos = cases::Function::kCos;
inline constexpr cases::Function kExp = cases::Function::kExp;
inline constexpr cases::Function kLog = cases::Function::kLog;
inline constexpr cases::Function kLog10 = cases::Function::kLog10;

inline constexpr Result kResults[] = {
#include "kept_results.inc"
};

}  // namespace kept
