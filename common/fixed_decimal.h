// Fixed-decimal writing of doubles, shared by tabwerk and the formula console.
//
// A value is rounded twice, each time to the nearest with halves away from
// zero: its exact binary value first to 17 significant decimal digits, that
// decimal number then to the requested number of decimals. Digits beyond the
// 17th significant digit are written as 0. A '-' is written whenever the sign
// bit is set, so -0.0 and tiny negative values give "-0.0". Infinite and NaN
// values are written "inf", "-inf", "nan" and "-nan".
#pragma once

#include <cstddef>

namespace fixdec {

// Longest text write_fixed produces for decimals <= kMaxDecimals:
// sign, 309 integer digits, point and decimals.
inline constexpr int kMaxDecimals = 9;
inline constexpr std::size_t kMaxFixedLen = 1 + 309 + 1 + kMaxDecimals;

// Writes v with `decimals` (0..kMaxDecimals) digits after the point into out,
// which must hold kMaxFixedLen bytes. Returns the number of bytes written; no
// terminator is written.
std::size_t write_fixed(char* out, double v, int decimals);

// As write_fixed, right-aligned with blanks in a field of at least `width`
// bytes (the effect of "%<width>.<decimals>f"); out must hold
// max(width, kMaxFixedLen) bytes.
std::size_t write_fixed_padded(char* out, double v, int decimals, int width);

}  // namespace fixdec
