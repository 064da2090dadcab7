// sqrt (the hardware's, correctly rounded on every target) with the NaN of
// x86-64 for negative arguments, and the NaNs the functions return.
#include <bit>
#include <cmath>
#include <cstdint>

#include "crmath.h"

namespace crmath {

double negative_nan() { return std::bit_cast<double>(std::uint64_t{0xfff8} << 48); }
double positive_nan() { return std::bit_cast<double>(std::uint64_t{0x7ff8} << 48); }

double sqrt(double x) {
    if (x != x) return x;
    if (x < 0) return negative_nan();
    return std::sqrt(x);
}

}  // namespace crmath
