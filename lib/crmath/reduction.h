// Exact reduction of a double by pi/2 for sine and cosine, for any finite
// argument: the product with the bits of 2/pi, modulo 4.
#pragma once

#include <cstdint>

#include "multiprecision.h"

namespace crmath {

// 2/pi = 0.kTwoOverPi[0] kTwoOverPi[1] ... in base 2^32 (truncated). Enough
// bits for the largest double and the slow path's widest number.
inline constexpr int kTwoOverPiLimbs = 68;
extern const std::uint32_t kTwoOverPi[kTwoOverPiLimbs];

// ax * 2/pi modulo 4 with the fraction bits of n limbs, truncated (error
// below one unit of the last place); ax positive and finite.
mp::Fixed quarter_turns(double ax, int n);

}  // namespace crmath
