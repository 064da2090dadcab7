// Fixed-decimal writing of doubles, shared by tabwerk and the formula console.
//
// A value is rounded twice, each time to the nearest with halves away from
// zero: its exact binary value first to 17 significant decimal digits, that
// decimal number then to the requested number of decimals. Digits beyond the
// 17th significant digit are written as 0. A '-' is written whenever the sign
// bit is set, so -0.0 and tiny negative values give "-0.0". Infinite and NaN
// values are written "inf", "-inf", "nan" and "-nan".
#pragma once

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fixdec {

// Longest text write_fixed produces for decimals <= kMaxDecimals:
// sign, 309 integer digits, point and decimals.
inline constexpr int kMaxDecimals = 9;
inline constexpr std::size_t kMaxFixedLen = 1 + 309 + 1 + kMaxDecimals;

namespace detail {

inline constexpr double kPow10[kMaxDecimals + 1] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// Every value, exactly; write_fixed's path for what the short path leaves.
std::size_t write_exact(char* out, double v, int decimals);

inline constexpr char kDigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes q * 10^-decimals, q < 10^19. The text is built in a scratch buffer
// and copied with a fixed length, which out's kMaxFixedLen bytes always hold.
inline char* put_point(char* out, std::uint64_t q, int decimals) {
    char tmp[48] = {};
    char* const end = tmp + 24;
    char* p = end;
    for (int i = 0; i < decimals; ++i) {
        *--p = static_cast<char>('0' + q % 10);
        q /= 10;
    }
    if (decimals > 0) *--p = '.';
    while (q >= 100) {
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * (q % 100), 2);
        q /= 100;
    }
    if (q >= 10) {
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * q, 2);
    } else {
        *--p = static_cast<char>('0' + q);
    }
    std::memcpy(out, p, 24);
    return out + (end - p);
}

}  // namespace detail

// Writes v with `decimals` (0..kMaxDecimals) digits after the point into out,
// which must hold kMaxFixedLen bytes. Returns the number of bytes written; no
// terminator is written.
//
// The common case is done here, in double arithmetic: let r be |v| * 10^decimals
// as a double. Below 1e10, r is off the exact product by at most 1e-6 and the
// rounding to 17 digits moves it by at most 5e-8, so unless r lies within 1e-5
// of a tie, both roundings together give r rounded to the nearest integer.
inline std::size_t write_fixed(char* out, double v, int decimals) {
    const double r = std::fabs(v) * detail::kPow10[decimals];
    if (r < 1e10) {
        const auto whole = static_cast<std::uint64_t>(r);
        const double frac = r - static_cast<double>(whole);  // exact
        if (frac < 0.5 - 1e-5 || frac > 0.5 + 1e-5) {
            char* o = out;
            if (std::signbit(v)) *o++ = '-';
            return static_cast<std::size_t>(detail::put_point(o, whole + (frac > 0.5 ? 1 : 0), decimals) - out);
        }
    }
    return detail::write_exact(out, v, decimals);
}

namespace detail {

// Whether |v| = mag, with mag * 10 within 1e-5 of whole + 0.5 and below 1e10,
// rounds up to (whole + 1) / 10 under the two roundings. Exact.
bool tenths_tie_up(double mag, std::uint64_t whole);

inline constexpr std::uint64_t kPow10Int[18] = {1,
                                                10,
                                                100,
                                                1000,
                                                10000,
                                                100000,
                                                1000000,
                                                10000000,
                                                100000000,
                                                1000000000,
                                                10000000000,
                                                100000000000,
                                                1000000000000,
                                                10000000000000,
                                                100000000000000,
                                                1000000000000000,
                                                10000000000000000,
                                                100000000000000000};

// The texts "0.0" to "99.9" of q / 10 for q < 1000, four bytes each (the
// shorter ones padded), most cells' values.
struct SmallTenths {
    char text[1000][4];
    constexpr SmallTenths() : text{} {
        for (int q = 0; q < 1000; ++q) {
            char* t = text[q];
            if (q >= 100) *t++ = static_cast<char>('0' + q / 100);
            *t++ = static_cast<char>('0' + q / 10 % 10);
            *t++ = '.';
            *t = static_cast<char>('0' + q % 10);
        }
    }
};
inline constexpr SmallTenths kSmallTenths{};

// Writes q / 10 with one decimal, q < 10^11; returns the end. Writes 4
// bytes whatever the length.
inline char* put_tenths(char* out, std::uint64_t q) {
    if (q < 1000) {
        std::memcpy(out, kSmallTenths.text[q], 4);
        return out + (q >= 100 ? 4 : 3);
    }
    std::uint64_t n = q / 10;
    const char last = static_cast<char>('0' + (q - n * 10));
    int len = 1;
    while (len < 10 && n >= kPow10Int[len]) ++len;
    char* p = out + len;
    p[0] = '.';
    p[1] = last;
    while (n >= 100) {
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * (n % 100), 2);
        n /= 100;
    }
    if (n >= 10) {
        std::memcpy(p - 2, kDigitPairs + 2 * n, 2);
    } else {
        p[-1] = static_cast<char>('0' + n);
    }
    return out + len + 2;
}

}  // namespace detail

// write_fixed(out, v, 1) in double arithmetic: write_tenths's plain twin,
// which the differential checks compare it with. Below 1e9 the value
// is taken as integer tenths: the short test of write_fixed decides all but
// the near ties, and those are decided exactly by one integer comparison
// instead of the general exact path.
inline std::size_t write_tenths_plain(char* out, double v) {
    const double mag = std::fabs(v);
    const double r = mag * 10.0;
    if (!(r < 1e10)) return detail::write_exact(out, v, 1);  // NaN too
    // 0 <= r < 2^52: adding 2^52 rounds r to the nearest integer q, which
    // the sum's low bits hold (no conversion to and from an integer); the
    // rest d = r - q, in [-0.5, 0.5], is exact.
    // The sum must be rounded to double right here: with excess precision
    // (x87 arithmetic, FLT_EVAL_METHOD 2) it keeps r's fraction and q is
    // wrong. The number scanner's one division relies on the same. Every
    // build satisfies it; 32-bit x86 with -msse2 -mfpmath=sse.
    static_assert(FLT_EVAL_METHOD == 0, "double arithmetic without excess precision");
    const double t = r + 0x1p52;
    std::uint64_t q = std::bit_cast<std::uint64_t>(t) - std::bit_cast<std::uint64_t>(0x1p52);
    const double d = r - (t - 0x1p52);
    // One test for the near ties, rare enough to be predicted: |d| within
    // 1e-5 of 0.5 is r's fraction within 1e-5 of 0.5 (both differences exact).
    if (std::fabs(std::fabs(d) - 0.5) <= 1e-5) {
        const auto whole = static_cast<std::uint64_t>(static_cast<std::int64_t>(r));
        q = whole + (detail::tenths_tie_up(mag, whole) ? 1 : 0);
    }
    *out = '-';  // kept only for a negative value
    char* const o = out + (std::signbit(v) ? 1 : 0);
    return static_cast<std::size_t>(detail::put_tenths(o, q) - out);
}

namespace detail {

// The magnitudes write_tenths takes in integers: biased exponents from
// kTenthsLow, the binade of 2^-11 (all written "0.0", as is everything
// below, which is taken as one of it), to kTenthsHigh, the binade of 1e9.
inline constexpr int kTenthsLow = 1012;
inline constexpr int kTenthsHigh = 1052;

// Per binade: the limit of the rest (see tenths_rounded) for the digit count
// of its smaller values and, from whole part `more_digits` on, of its larger
// ones (a binade spans less than a factor 10).
struct TenthsBinade {
    std::uint64_t more_digits;
    std::uint64_t limit[2];
};

struct TenthsBinades {
    TenthsBinade of[kTenthsHigh - kTenthsLow + 1];
    constexpr TenthsBinades() : of{} {
        for (int b = kTenthsLow; b <= kTenthsHigh; ++b) {
            const int s = 1075 - b;
            const std::uint64_t half = std::uint64_t{1} << (s - 1);
            const std::uint64_t lo = (std::uint64_t{10} << 52) >> s;  // whole parts of the binade
            const std::uint64_t hi = (std::uint64_t{10} * ((std::uint64_t{1} << 53) - 1)) >> s;
            int digits = 0;  // of lo; 0 for 0
            while (digits < 10 && lo >= kPow10Int[digits]) ++digits;
            TenthsBinade& t = of[b - kTenthsLow];
            t.more_digits = kPow10Int[digits] <= hi ? kPow10Int[digits] : UINT64_MAX;
            for (int i = 0; i < 2; ++i) {
                const int k = digits + i - 1;  // integer digits of |v|; -1 below 0.1
                t.limit[i] = half - half / kPow10Int[16 - k];
            }
        }
    }
};

inline constexpr TenthsBinades kTenthsBinades{};

// The tenths of |v| (bits mag, below 1e9) under the two roundings: the
// whole tenths w below it or w + 1, decided exactly and in integers.
//
// |v| = m 2^-s with m < 2^53, so 10 |v| = X 2^-s with X = 10 m exact in 64
// bits: w = X >> s, rest = X mod 2^s. The result is w + 1 exactly when the
// 17-digit form of |v| reaches the tie T = (w + 1/2) / 10, a multiple of its
// unit u = 10^(k-17) (k the integer digits of |v|), that is when
// |v| >= T - u/2:
//   rest >= 2^(s-1) - 5 u 2^s = 2^(s-1) - 2^(s-1) / 10^(16-k),
// and for the integer rest the floor of the last quotient may be taken.
// k is read off w: digits(w) - 1, and -1 for w = 0, which overstates u only
// below 0.01, far from any tie.
inline std::uint64_t tenths_rounded(std::uint64_t mag) {
    int b = static_cast<int>(mag >> 52);
    // Below 2^-11 (zero and subnormals too): as a value of 2^-11's binade.
    b = b < kTenthsLow ? kTenthsLow : b;
    const int s = 1075 - b;  // 23..63
    const std::uint64_t x = ((mag & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52)) * 10;
    const std::uint64_t whole = x >> s;
    const std::uint64_t rest = x & ((std::uint64_t{1} << s) - 1);
    const TenthsBinade& t = kTenthsBinades.of[b - kTenthsLow];
    return whole + (rest >= t.limit[whole >= t.more_digits ? 1 : 0] ? 1 : 0);
}

}  // namespace detail

// write_fixed(out, v, 1), the form of every table cell. Below 1e9: r as
// in write_tenths_plain, rounded to the nearest 1/256 by adding 2^44
// (0 <= r < 2^44: the sum's low 52 bits hold r8 = 256 r so rounded). If
// r8's last byte is not 128, r lies more than 1e-5 from a tie and q is r
// rounded to the nearest, as there; the rest, a window of about 1/256
// around each tie, is decided exactly in integers.
inline std::size_t write_tenths(char* out, double v) {
    const double r = std::fabs(v) * 10.0;
    if (!(r < 1e10)) return detail::write_exact(out, v, 1);  // NaN too
    // The sum must be rounded to double right here (see write_tenths_plain).
    static_assert(FLT_EVAL_METHOD == 0, "double arithmetic without excess precision");
    const std::uint64_t r8 = std::bit_cast<std::uint64_t>(r + 0x1p44) & ((std::uint64_t{1} << 52) - 1);
    std::uint64_t q = (r8 + 128) >> 8;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    if ((r8 & 255) == 128) q = detail::tenths_rounded(bits & ~(std::uint64_t{1} << 63));
    *out = '-';  // kept only for a negative value
    char* const o = out + (bits >> 63);
    return static_cast<std::size_t>(detail::put_tenths(o, q) - out);
}

// As write_fixed, right-aligned with blanks in a field of at least `width`
// bytes (the effect of "%<width>.<decimals>f"); out must hold
// max(width, kMaxFixedLen) bytes.
std::size_t write_fixed_padded(char* out, double v, int decimals, int width);

}  // namespace fixdec
