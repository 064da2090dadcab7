#include "fixdec.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "uint128.h"

namespace fixdec {
namespace {

using u64 = std::uint64_t;
using wide::u128;

constexpr u64 kPow10[20] = {
    1ULL,
    10ULL,
    100ULL,
    1000ULL,
    10000ULL,
    100000ULL,
    1000000ULL,
    10000000ULL,
    100000000ULL,
    1000000000ULL,
    10000000000ULL,
    100000000000ULL,
    1000000000000ULL,
    10000000000000ULL,
    100000000000000ULL,
    1000000000000000ULL,
    10000000000000000ULL,
    100000000000000000ULL,
    1000000000000000000ULL,
    10000000000000000000ULL,
};

u128 pow10_128(int e) {
    u128 r = 1;
    while (e >= 19) {
        r *= kPow10[19];
        e -= 19;
    }
    return r * kPow10[e];
}

// Writes the decimal digits of v (at least one) and returns the end.
char* put_digits(char* out, u64 v) {
    char tmp[20];
    int n = 0;
    do {
        tmp[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0) *out++ = tmp[--n];
    return out;
}

char* put_zeros(char* out, int n) {
    if (n > 0) {
        std::memset(out, '0', static_cast<std::size_t>(n));
        out += n;
    }
    return out;
}

// Writes the value q * 10^-scale with `decimals` digits after the point,
// where scale <= decimals (q carries no digits below the last decimal).
char* put_scaled(char* out, u64 q, int scale, int decimals) {
    if (scale <= 0) {
        out = put_digits(out, q);
        if (q != 0) out = put_zeros(out, -scale);
        if (decimals > 0) {
            *out++ = '.';
            out = put_zeros(out, decimals);
        }
        return out;
    }
    out = put_digits(out, q / kPow10[scale]);
    *out++ = '.';
    out = put_zeros(out, scale);
    char* d = out;
    for (u64 f = q % kPow10[scale]; f != 0; f /= 10) *--d = static_cast<char>('0' + f % 10);
    return put_zeros(out, decimals - scale);
}

// Rounds the 17-digit decimal q * 10^-scale to `decimals` places and writes it.
char* put_rounded(char* out, u64 q, int scale, int decimals) {
    if (scale > decimals) {
        const int drop = scale - decimals;
        if (drop > 18) {
            q = 0;  // 17 digits all lie more than one place below the last decimal
        } else {
            const u64 p = kPow10[drop];
            const u64 r = q % p;
            q = q / p + (r >= p / 2 ? 1 : 0);
        }
        scale = decimals;
    }
    return put_scaled(out, q, scale, decimals);
}

// Exact path for every finite magnitude: glibc writes the exact binary value
// when asked for enough digits (a double has at most 767 significant digits),
// and both roundings are then done on the digit string.
char* put_slow(char* out, double mag, int decimals) {
    char buf[900];
    std::snprintf(buf, sizeof buf, "%.800e", mag);
    // buf: d.ddd...e[+-]xx
    char digits[802];
    int nd = 0;
    const char* p = buf;
    for (; *p != 'e'; ++p)
        if (*p != '.') digits[nd++] = *p;
    const int exp10 = std::atoi(p + 1);  // value = d0.d1d2... * 10^exp10

    // First rounding: 17 significant digits.
    int top = exp10;  // place value exponent of digits[0]
    char sig[18];
    std::memcpy(sig, digits, 17);
    if (digits[17] >= '5') {
        int i = 16;
        while (i >= 0 && sig[i] == '9') sig[i--] = '0';
        if (i >= 0) {
            ++sig[i];
        } else {
            std::memmove(sig + 1, sig, 16);
            sig[0] = '1';
            ++top;
        }
    }
    // sig[i] has place value 10^(top - i). Second rounding at 10^-decimals.
    const int keep = top + decimals + 1;  // digits of sig at or above 10^-decimals
    char res[400];
    int nres = 0;
    int res_top = top;
    if (keep <= 0) {
        const bool up = keep == 0 && sig[0] >= '5';
        res[nres++] = up ? '1' : '0';
        res_top = up ? -decimals : 0;
        if (!up) {
            // zero: write it directly
            *out++ = '0';
            if (decimals > 0) {
                *out++ = '.';
                out = put_zeros(out, decimals);
            }
            return out;
        }
    } else {
        const int n = keep < 17 ? keep : 17;
        std::memcpy(res, sig, static_cast<std::size_t>(n));
        nres = n;
        if (keep < 17 && sig[keep] >= '5') {
            int i = nres - 1;
            while (i >= 0 && res[i] == '9') res[i--] = '0';
            if (i >= 0) {
                ++res[i];
            } else {
                std::memmove(res + 1, res, static_cast<std::size_t>(nres));
                res[0] = '1';
                ++nres;
                ++res_top;
            }
        }
    }
    // res[i] has place value 10^(res_top - i); write from max(res_top, 0) down to -decimals.
    const int hi = res_top > 0 ? res_top : 0;
    for (int place = hi; place >= -decimals; --place) {
        if (place == -1) *out++ = '.';
        const int i = res_top - place;
        *out++ = (i >= 0 && i < nres) ? res[i] : '0';
    }
    return out;
}

// Fast exact path. Returns nullptr when the magnitude needs the slow path.
char* put_fast(char* out, u64 bits, int decimals) {
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    u64 m = bits & ((1ULL << 52) - 1);
    int e2;
    if (biased == 0) {
        e2 = -1074;
    } else {
        m |= 1ULL << 52;
        e2 = biased - 1075;
    }
    // |v| = m * 2^e2, m != 0. p = floor(log2 |v|).
    const int p = e2 + 63 - std::countl_zero(m);
    // floor(log10 2^p) for |p| < 1650; the integer digit count k of |v| is
    // est + 1 or est + 2.
    const int est = (p * 78913) >> 18;
    if (est + 2 <= -(decimals + 1)) {
        // |v| < 10^-(decimals+1): even rounded to 17 digits it stays below half
        // a unit of the last decimal.
        return put_scaled(out, 0, 0, decimals);
    }
    int s = 16 - est;  // scale that gives 17 or 18 integer digits
    u64 q;
    if (s >= 0) {
        if (s > 22) return nullptr;
        const u128 M = static_cast<u128>(m) * pow10_128(s);
        u128 w;
        bool half = false;
        if (e2 >= 0) {
            w = M << e2;  // an integer: nothing below the point
        } else {
            const int sh = -e2;
            if (sh > 127) return nullptr;
            w = M >> sh;
            half = ((M >> (sh - 1)) & 1) != 0;
        }
        q = static_cast<u64>(w);
        if (q >= kPow10[17]) {
            // 18 digits: round at the next place instead. The dropped digit
            // alone decides, since digit + fraction >= 5 exactly when digit >= 5.
            q = q / 10 + (q % 10 >= 5 ? 1 : 0);
            --s;
        } else {
            q += half ? 1 : 0;
        }
    } else {
        if (e2 > 74) return nullptr;
        const u128 V = static_cast<u128>(m) << e2;
        u128 P = pow10_128(-s);
        u128 Q = V / P;
        if (Q >= kPow10[17]) {
            P *= 10;
            --s;
            Q = V / P;
        }
        q = static_cast<u64>(Q) + (2 * (V % P) >= P ? 1 : 0);
    }
    return put_rounded(out, q, s, decimals);
}

// detail::tenths_tie_up, here where kPow10 is the integer table (in detail
// it is the header's table of doubles). With k the number of integer digits
// of mag (0 below 1, -1 below 0.1), the 17-digit form has the unit
// c^-1 = 10^(k-17), and the tie T = (2 whole + 1) / 20 is a multiple of it. That form reaches T, and then rounds up, exactly when
// mag >= T - c^-1 / 2, that is 20 c m >= ((2 whole + 1) c - 10) 2^-e2 for
// mag = m 2^e2. Near a tie mag >= 0.05 is normal and e2 lies in -58..-23, so
// both sides stay below 2^119.
bool tie_up(double mag, u64 whole) {
    const u64 bits = std::bit_cast<u64>(mag);
    const u64 m = (bits & ((1ULL << 52) - 1)) | (1ULL << 52);
    const int shift = 1075 - static_cast<int>(bits >> 52);
    int k = -1;
    if (whole >= 10) {
        k = 1;
        while (k < 10 && whole >= kPow10[k + 1]) ++k;
    } else if (whole >= 1) {
        k = 0;
    }
    const u128 c = kPow10[17 - k];
    const u128 lhs = static_cast<u128>(m) * c * 20;
    const u128 rhs = ((2 * static_cast<u128>(whole) + 1) * c - 10) << shift;
    return lhs >= rhs;
}

}  // namespace

std::size_t detail::write_exact(char* out, double v, int decimals) {
    const u64 bits = std::bit_cast<u64>(v);
    char* o = out;
    if (bits >> 63) *o++ = '-';
    const u64 mag = bits & ~(1ULL << 63);
    if (mag >= 0x7FF0000000000000ULL) {
        std::memcpy(o, mag == 0x7FF0000000000000ULL ? "inf" : "nan", 3);
        return static_cast<std::size_t>(o + 3 - out);
    }
    if (mag == 0) return static_cast<std::size_t>(put_scaled(o, 0, 0, decimals) - out);
    char* e = put_fast(o, mag, decimals);
    if (e == nullptr) e = put_slow(o, std::bit_cast<double>(mag), decimals);
    return static_cast<std::size_t>(e - out);
}

bool detail::tenths_tie_up(double mag, u64 whole) { return tie_up(mag, whole); }

std::size_t write_fixed_padded(char* out, double v, int decimals, int width) {
    char buf[kMaxFixedLen];
    const std::size_t n = write_fixed(buf, v, decimals);
    std::size_t pad = width > 0 && static_cast<std::size_t>(width) > n ? static_cast<std::size_t>(width) - n : 0;
    std::memset(out, ' ', pad);
    std::memcpy(out + pad, buf, n);
    return pad + n;
}

}  // namespace fixdec
