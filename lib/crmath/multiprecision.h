// Fixed-point numbers of a few hundred to a thousand bits for the slow path of
// the correctly rounded functions: 32-bit limbs, 64-bit products, no wider
// integer type, so every target computes the same bits.
#pragma once

#include <cstdint>

namespace crmath::mp {

// Limbs of the widest number: one integer limb and up to 39 fraction limbs.
inline constexpr int kMaxLimbs = 40;

// Two's complement value limb[n-1..0] / 2^(32 (n-1)): limb[0] is the least
// significant, limb[n-1] the signed integer part. All operands of one
// operation have the same n.
struct Fixed {
    std::uint32_t limb[kMaxLimbs];
    int n;
};

// Fraction bits of a number of n limbs.
inline int fraction_bits(int n) { return 32 * (n - 1); }

Fixed zero(int n);
Fixed from_int(std::int32_t v, int n);
// x rounded toward minus infinity to the fraction bits of n limbs; |x| < 2^31.
Fixed from_double(double x, int n);
// 2^-bits, the unit of an error bound (bits <= fraction bits).
Fixed power_of_two(int bits, int n);

bool is_negative(const Fixed& a);
bool is_zero(const Fixed& a);
Fixed neg(const Fixed& a);
Fixed abs(const Fixed& a);
Fixed add(const Fixed& a, const Fixed& b);
Fixed sub(const Fixed& a, const Fixed& b);
// Products and quotients are truncated toward zero (one unit of the last
// place at most).
Fixed mul(const Fixed& a, const Fixed& b);
Fixed mul_int(const Fixed& a, std::uint32_t m);
Fixed div_int(const Fixed& a, std::uint32_t d);
// a / b, b != 0.
Fixed div(const Fixed& a, const Fixed& b);
// a * 2^-bits and a * 2^bits (the latter must not overflow the integer limb).
Fixed shift_right(const Fixed& a, int bits);
Fixed shift_left(const Fixed& a, int bits);
// Integer nearest to a (ties up) and its limb-wise value, |a| < 2^30.
std::int32_t nearest_int(const Fixed& a);

// a * 2^scale rounded to the nearest double, ties to even, with subnormal
// results and overflow to infinity as IEEE 754 has them.
double round_to_double(const Fixed& a, int scale);

// The double nearest to v * 2^scale when every value within err of v rounds
// to it; false when the interval holds a rounding boundary.
bool round_if_decided(const Fixed& v, const Fixed& err, int scale, double& out);

// ln 2 and pi/2 to the fraction bits of n limbs, error a few units of the
// last place.
Fixed ln2(int n);
Fixed half_pi(int n);
Fixed ln10(int n);

}  // namespace crmath::mp
