/*
 * Fixed-point arithmetic on arrays of 32-bit limbs, with conversion from and to double and the
 * constants ln 2, ln 10 and pi/2. Sums and shifts work on the two's complement limbs directly;
 * products and quotients split off the signs, work on magnitudes and negate at the end, which is
 * why they truncate toward zero. The limb count travels in n and is taken from the first operand
 * without a check against the second. A caller evaluates a value at some n and passes it with its
 * error to round_if_decided; on false it needs a larger n, hence a smaller error.
 */
#include "multiprecision.h"

#include <bit>

namespace crmath::mp {

namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

// Magnitude as unsigned limbs, and whether a was negative.
Fixed magnitude(const Fixed& a, bool& negative) {
    negative = is_negative(a);
    // The most negative value negates to itself, but its limbs read as unsigned give 2^31, the
    // right magnitude.
    return negative ? neg(a) : a;
}

// Bit i (0 = least significant) of an unsigned limb array of n limbs; bits
// outside it are 0.
int bit(const Fixed& a, int i) {
    // Callers rely on this: div reads negative indices as the zeros that follow the dividend, and
    // round_to_double goes below bit 0 when fewer than 53 bits remain.
    if (i < 0 || i >= 32 * a.n) return 0;
    return static_cast<int>((a.limb[i / 32] >> (i % 32)) & 1U);
}

// Bits lo..lo+count-1 (count <= 60) as an integer; bits below 0 are 0.
u64 bits(const Fixed& a, int lo, int count) {
    u64 v = 0;
    for (int i = count - 1; i >= 0; --i) v = (v << 1) | static_cast<u64>(bit(a, lo + i));
    return v;
}

bool any_bit_below(const Fixed& a, int i) {
    if (i <= 0) return false;
    // A clamped i is a multiple of 32, so rest is 0 and limb[n] is not read.
    if (i > 32 * a.n) i = 32 * a.n;
    for (int k = 0; k < i / 32; ++k)
        if (a.limb[k] != 0) return true;
    const int rest = i % 32;
    return rest != 0 && (a.limb[i / 32] & ((u32{1} << rest) - 1)) != 0;
}

int top_bit(const Fixed& a) {
    for (int k = a.n - 1; k >= 0; --k)
        if (a.limb[k] != 0) return 32 * k + 31 - std::countl_zero(a.limb[k]);
    return -1;
}

// Unsigned comparison.
int compare(const Fixed& a, const Fixed& b) {
    for (int k = a.n - 1; k >= 0; --k)
        if (a.limb[k] != b.limb[k]) return a.limb[k] < b.limb[k] ? -1 : 1;
    return 0;
}

}  // namespace

Fixed zero(int n) {
    Fixed z{};
    z.n = n;
    return z;
}

Fixed from_int(std::int32_t v, int n) {
    Fixed z = zero(n);
    z.limb[n - 1] = static_cast<u32>(v);  // the integer limb holds the sign
    return z;
}

Fixed from_double(double x, int n) {
    Fixed z = zero(n);
    const u64 b = std::bit_cast<u64>(x);
    const int e = static_cast<int>((b >> 52) & 0x7ff);
    u64 m = b & ((u64{1} << 52) - 1);
    if (e == 0 && m == 0) return z;
    int shift;  // x = m * 2^(shift - F)
    if (e == 0) {
        shift = -1074;
    } else {
        m |= u64{1} << 52;
        shift = e - 1075;
    }
    // With the fraction bits added, shift is the place of m's bit 0 in the limb array. For x = 1
    // and n = 2 it is -52 + 32 = -20, and 2^52 >> 20 = 2^32 sets limb[1] to 1.
    shift += fraction_bits(n);
    if (shift < 0) {
        // Shifting a 64-bit word by 64 or more is undefined, hence the separate case; m has 53
        // bits, so nothing would be left anyway.
        m = shift <= -64 ? 0 : m >> -shift;
        shift = 0;
    }
    const int k = shift / 32, r = shift % 32;
    const u64 lo = m << r;
    const u64 hi = r == 0 ? 0 : m >> (64 - r);
    // m has up to 53 bits and r is up to 31, so the shifted value can take 84 bits: three limbs.
    const u32 parts[3] = {static_cast<u32>(lo), static_cast<u32>(lo >> 32), static_cast<u32>(hi)};
    for (int i = 0; i < 3; ++i)
        if (k + i < n) z.limb[k + i] = parts[i];
    return (b >> 63) != 0 ? neg(z) : z;
}

Fixed power_of_two(int bits, int n) {
    Fixed z = zero(n);
    // For bits = 256 and n = 10 there are 288 fraction bits, so pos is 32 and the result is 2^32
    // units of the last place.
    const int pos = fraction_bits(n) - bits;
    z.limb[pos / 32] = u32{1} << (pos % 32);
    return z;
}

bool is_negative(const Fixed& a) { return (a.limb[a.n - 1] >> 31) != 0; }

bool is_zero(const Fixed& a) {
    for (int k = 0; k < a.n; ++k)
        if (a.limb[k] != 0) return false;
    return true;
}

Fixed neg(const Fixed& a) {
    Fixed z = zero(a.n);
    u64 carry = 1;
    for (int k = 0; k < a.n; ++k) {
        const u64 t = static_cast<u64>(static_cast<u32>(~a.limb[k])) + carry;
        z.limb[k] = static_cast<u32>(t);
        carry = t >> 32;
    }
    return z;
}

Fixed abs(const Fixed& a) { return is_negative(a) ? neg(a) : a; }

// The carry out of the top limb is dropped; this wrap is what makes mixed signs come out right,
// and also what an overflow of the integer limb silently does.
Fixed add(const Fixed& a, const Fixed& b) {
    Fixed z = zero(a.n);
    u64 carry = 0;
    for (int k = 0; k < a.n; ++k) {
        const u64 t = static_cast<u64>(a.limb[k]) + b.limb[k] + carry;
        z.limb[k] = static_cast<u32>(t);
        carry = t >> 32;
    }
    return z;
}

Fixed sub(const Fixed& a, const Fixed& b) { return add(a, neg(b)); }

Fixed mul(const Fixed& a, const Fixed& b) {
    bool na = false, nb = false;
    const Fixed x = magnitude(a, na), y = magnitude(b, nb);
    const int n = a.n;
    u32 p[2 * kMaxLimbs] = {};
    for (int i = 0; i < n; ++i) {
        if (x.limb[i] == 0) continue;
        u64 carry = 0;
        for (int j = 0; j < n; ++j) {
            // This cannot overflow: (2^32 - 1)^2 + 2 (2^32 - 1) = 2^64 - 1.
            const u64 t = static_cast<u64>(x.limb[i]) * y.limb[j] + p[i + j] + carry;
            p[i + j] = static_cast<u32>(t);
            carry = t >> 32;
        }
        // Earlier rows reach p[i + n - 1] at most, so this limb is still 0 and can be assigned.
        p[i + n] = static_cast<u32>(carry);
    }
    Fixed z = zero(n);
    // The full product has 2 (n - 1) fraction limbs; skipping the lowest n - 1 restores the
    // format. The topmost limb, p[2n - 1], is lost if the product outgrows the integer limb.
    for (int k = 0; k < n; ++k) z.limb[k] = p[k + n - 1];
    return na != nb ? neg(z) : z;
}

Fixed mul_int(const Fixed& a, std::uint32_t m) {
    bool na = false;
    const Fixed x = magnitude(a, na);
    Fixed z = zero(a.n);
    u64 carry = 0;
    for (int k = 0; k < a.n; ++k) {
        const u64 t = static_cast<u64>(x.limb[k]) * m + carry;
        z.limb[k] = static_cast<u32>(t);
        carry = t >> 32;
    }
    return na ? neg(z) : z;
}

Fixed div_int(const Fixed& a, std::uint32_t d) {
    bool na = false;
    const Fixed x = magnitude(a, na);
    Fixed z = zero(a.n);
    u64 rem = 0;
    for (int k = a.n - 1; k >= 0; --k) {
        // rem < d keeps t / d below 2^32. For 1/3 with n = 2 the integer limb gives 0 remainder 1,
        // then 2^32 / 3 gives 0x55555555.
        const u64 t = (rem << 32) | x.limb[k];
        z.limb[k] = static_cast<u32>(t / d);
        rem = t % d;
    }
    return na ? neg(z) : z;
}

Fixed div(const Fixed& a, const Fixed& b) {
    bool na = false, nb = false;
    const Fixed x = magnitude(a, na), y = magnitude(b, nb);
    const int n = a.n;
    const int f = fraction_bits(n);
    // Restoring division of x * 2^f by y, one quotient bit at a time; the
    // remainder stays below 2y, so one spare limb holds it.
    Fixed r = zero(n + 1 <= kMaxLimbs ? n + 1 : kMaxLimbs);
    // compare and the subtraction run over r.n limbs, so the divisor is widened with zeros to
    // match.
    Fixed yy = zero(r.n);
    for (int k = 0; k < n; ++k) yy.limb[k] = y.limb[k];
    Fixed q = zero(n);
    const int top = top_bit(x);
    // Starting at x's top bit skips steps that would only shift in leading zeros. Quotient bit i
    // has weight 2^(i - f).
    for (int i = top + f; i >= 0; --i) {
        // r = 2r + next dividend bit (bit i - f of x).
        u32 carry = static_cast<u32>(bit(x, i - f));
        for (int k = 0; k < r.n; ++k) {
            const u32 next = r.limb[k] >> 31;
            r.limb[k] = (r.limb[k] << 1) | carry;
            carry = next;
        }
        if (compare(r, yy) >= 0) {
            u64 borrow = 0;
            for (int k = 0; k < r.n; ++k) {
                const u64 t = static_cast<u64>(r.limb[k]) - yy.limb[k] - borrow;
                r.limb[k] = static_cast<u32>(t);
                // A negative difference wraps in 64 bits and sets bit 32, which is the borrow.
                borrow = (t >> 32) & 1U;
            }
            if (i < 32 * n) q.limb[i / 32] |= u32{1} << (i % 32);
        }
    }
    return na != nb ? neg(q) : q;
}

Fixed shift_right(const Fixed& a, int bits) {
    const bool negative = is_negative(a);
    // Filling with copies of the sign makes this round toward minus infinity, unlike div_int:
    // minus one unit shifted by 1 stays minus one unit.
    const u32 fill = negative ? 0xffffffffU : 0;
    Fixed z = zero(a.n);
    const int k = bits / 32, r = bits % 32;
    for (int i = 0; i < a.n; ++i) {
        const u32 lo = i + k < a.n ? a.limb[i + k] : fill;
        const u32 hi = i + k + 1 < a.n ? a.limb[i + k + 1] : fill;
        z.limb[i] = r == 0 ? lo : (lo >> r) | (hi << (32 - r));
    }
    return z;
}

Fixed shift_left(const Fixed& a, int bits) {
    Fixed z = zero(a.n);
    const int k = bits / 32, r = bits % 32;
    for (int i = a.n - 1; i >= 0; --i) {
        const u32 hi = i - k >= 0 ? a.limb[i - k] : 0;
        const u32 lo = i - k - 1 >= 0 ? a.limb[i - k - 1] : 0;
        z.limb[i] = r == 0 ? hi : (hi << r) | (lo >> (32 - r));
    }
    return z;
}

std::int32_t nearest_int(const Fixed& a) {
    Fixed half = zero(a.n);
    // This is 1/2, so n must be at least 2. The top limb of the sum is its floor: 2.5 gives 3,
    // -2.5 gives -2.
    half.limb[a.n - 2] = 0x80000000U;
    return static_cast<std::int32_t>(add(a, half).limb[a.n - 1]);
}

double round_to_double(const Fixed& a, int scale) {
    bool negative = false;
    const Fixed m = magnitude(a, negative);
    const u64 sign = negative ? u64{1} << 63 : 0;
    const int t = top_bit(m);
    if (t < 0) return 0.0;
    const int f = fraction_bits(a.n);
    // Bit lsb of m is the result's last bit: 53 bits, or fewer where the
    // result is subnormal (last bit 2^-1074).
    int lsb = t - 52;
    if (lsb + scale - f < -1074) lsb = -1074 - scale + f;
    // When lsb is above t the value is below the result's last place, and only half and sticky can
    // still raise mant to 1. With lsb = t + 1, exactly half the least subnormal ties to 0 and
    // anything more gives 1.
    u64 mant = lsb > t ? 0 : bits(m, lsb, t - lsb + 1);
    const bool half = bit(m, lsb - 1) != 0;
    const bool sticky = any_bit_below(m, lsb - 1);
    if (half && (sticky || (mant & 1U) != 0)) ++mant;
    int q = lsb + scale - f;  // value = mant * 2^q
    if (mant == 0) return std::bit_cast<double>(sign);
    // Rounding up 53 ones carries into a 54th bit; halving is exact because the low bits are 0.
    if (mant == u64{1} << 53) {
        mant >>= 1;
        ++q;
    }
    // A subnormal rounded up to 2^52 falls through to biased = -1074 + 52 + 1023 = 1, the least
    // normal number.
    if (q == -1074 && mant < (u64{1} << 52)) return std::bit_cast<double>(sign | mant);
    const int biased = q + 52 + 1023;
    if (biased >= 2047) return std::bit_cast<double>(sign | (u64{0x7ff} << 52));
    return std::bit_cast<double>(sign | (static_cast<u64>(biased) << 52) | (mant & ((u64{1} << 52) - 1)));
}

bool round_if_decided(const Fixed& v, const Fixed& err, int scale, double& out) {
    const double lo = round_to_double(sub(v, err), scale);
    const double hi = round_to_double(add(v, err), scale);
    // Rounding is monotone, so equal ends settle the whole interval. Comparing bits keeps -0 and
    // +0 apart, where == would accept an undecided sign.
    if (std::bit_cast<u64>(lo) != std::bit_cast<u64>(hi)) return false;
    out = lo;
    return true;
}

namespace {

// sum over k >= 0 of p_k / (2k + 1) with p_0 = 1/q, p_{k+1} = p_k / q^2, the
// signs alternating when alternate is set: atan(1/q) or atanh(1/q).
Fixed inverse_series(std::uint32_t q, bool alternate, int n) {
    Fixed p = div_int(from_int(1, n), q);
    Fixed sum = zero(n);
    for (std::uint32_t k = 0; !is_zero(p); ++k) {
        const Fixed term = div_int(p, 2 * k + 1);
        sum = alternate && (k & 1U) != 0 ? sub(sum, term) : add(sum, term);
        // q * q is a 32-bit product, so q must stay below 2^16; 239 gives 57121. Truncation brings
        // p to exactly 0, which ends the loop.
        p = div_int(p, q * q);
    }
    return sum;
}

}  // namespace

// ln 2 = 2 atanh(1/3).
Fixed ln2(int n) { return shift_left(inverse_series(3, false, n), 1); }

// ln 10 = 3 ln 2 + ln(5/4), ln(5/4) = 2 atanh(1/9).
Fixed ln10(int n) { return add(mul_int(ln2(n), 3), shift_left(inverse_series(9, false, n), 1)); }

// pi/4 = 4 atan(1/5) - atan(1/239).
Fixed half_pi(int n) {
    // Doubling the formula gives factors 8 and 2, hence the shifts by 3 and 1.
    return sub(shift_left(inverse_series(5, true, n), 3), shift_left(inverse_series(239, true, n), 1));
}

}  // namespace crmath::mp
