// A reading field read by the shape its column had in the line before.
//
// A logger writes each column in a fixed form ("45.23", "1013.25",
// "100000"), so a field mostly has the length, sign and point position of
// the field above it. That shape is kept per column; a field that fits it,
// byte for byte, is then checked and converted as one 64-bit word: the
// separator where the shape puts it, the point where it was, every other
// byte a digit, and the eight digits combined in three steps of pairs.
// Any other field goes the plain way (scan_field for a reading, find for
// a skipped field), and its shape is learnt from what that found.
//
// The word holds the field's bytes in line order from its low byte up,
// whatever the machine's byte order, so every step gives the same value on
// a big-endian machine. A field that does not fit has changed nothing.
#pragma once

#include <bit>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tabwerk {

namespace shape_detail {

inline constexpr std::uint64_t kOnes = 0x0101010101010101u;

// The 8 bytes at p in line order from the low byte.
inline std::uint64_t load_word(const char* p) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t r = 0;
        for (int b = 0; b < 8; ++b) r |= ((x >> (8 * b)) & 0xFF) << (8 * (7 - b));
        x = r;
    }
    return x;
}

// The low n bytes (n <= 8).
inline std::uint64_t low_bytes(unsigned n) { return n >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1; }

// 0x80 in each byte of x that is zero, nothing elsewhere (exact: no borrow
// between bytes).
inline std::uint64_t zero_bytes(std::uint64_t x) {
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Fu;
    return ~(((x & low7) + low7) | x | low7);
}

// The SWAR ("SIMD within a register") eight-digit test and value of the published work on fast number parsing.
// Every byte of x a decimal digit: each byte's high bit stays clear with
// 0x46 added and with 0x30 taken away, which only the digits do. Only a
// byte that is not a digit sends a carry or borrow on, so the lowest such
// byte gets none and shows its high bit in one of the two.
inline bool eight_digits(std::uint64_t x) {
    return (((x + 0x4646464646464646u) | (x - 0x3030303030303030u)) & 0x8080808080808080u) == 0;
}

// The number of eight digits, the first in the low byte.
inline std::uint64_t eight_digit_value(std::uint64_t x) {
    x -= kOnes * '0';
    x = (x * 10) + (x >> 8);
    return (((x & 0x000000FF000000FFu) * (100 + (1000000ULL << 32))) +
            (((x >> 16) & 0x000000FF000000FFu) * (1 + (10000ULL << 32)))) >>
           32;
}

// A field's value n / 10^f (n < 10^8, f <= 7) without a division: 10^-f
// split as hi + lo, hi its first 26 bits and lo the rest rounded, so that
// n * hi (27 + 26 bits) is exact and n * hi + n * lo, rounded once, is the
// quotient correctly rounded.
//
// Why: the sum's error is below 1.5 * 2^-78 of the quotient (n * lo's
// rounding and lo's own). A midpoint M between doubles lies farther
// away: with 2^E <= n / 10^f < 2^(E+1) and M = (2k+1) 2^(E-53),
// (n / 10^f - M) 10^f 2^(53-E) = 2^f (n 2^(53-E-f) - (2k+1) 5^f), an
// even number less an odd one times 2^f (E <= 26, so 53 - E - f >= 20),
// so |n / 10^f - M| >= 1 / (5^f 2^(53-E)), at least 2^-71 of the quotient.
// Needs double arithmetic without excess precision; a fused multiply-add
// would give the same, n * hi being exact.
struct Reciprocal {
    double hi;
    double lo;
};

struct Reciprocals {
    Reciprocal of[8];
    constexpr Reciprocals() : of{} {
        std::uint64_t p = 1;  // 10^f
        for (int f = 0; f < 8; ++f, p *= 10) {
            // hi = h 2^-k with 2^25 <= h < 2^26, h = floor(2^k / 10^f).
            int k = 0;
            while ((std::uint64_t{1} << k) / p < (std::uint64_t{1} << 25)) ++k;
            const std::uint64_t h = (std::uint64_t{1} << k) / p;
            const std::uint64_t rest = (std::uint64_t{1} << k) - h * p;  // 10^-f - hi = rest / 10^f 2^-k
            double scale = 1;
            for (int i = 0; i < k; ++i) scale /= 2;
            of[f].hi = static_cast<double>(h) * scale;
            of[f].lo = static_cast<double>(rest) / static_cast<double>(p) * scale;
        }
    }
};

inline constexpr Reciprocals kReciprocals{};

inline double over_pow10(std::uint64_t n, unsigned f) {
    static_assert(FLT_EVAL_METHOD == 0, "double arithmetic without excess precision");
    const double d = static_cast<double>(n);
    const Reciprocal& r = kReciprocals.of[f];
    return d * r.hi + d * r.lo;
}

}  // namespace shape_detail

class FieldShape {
public:
    // Bytes that may be read after a field's separator: a whole word is
    // loaded from where its digits begin.
    static constexpr std::size_t kReadAhead = 8;

    // The reading of the field at p, when it fits the shape: [p, p + n)
    // holds it and p[n] is sep, p + n < end. Bytes up to p + kReadAhead
    // may be read when p < end; at end (p == end) no field fits.
    bool read(const char* p, const char* end, char sep, const char*& sep_at, double& value) const {
        using namespace shape_detail;
        if (end - p <= static_cast<std::ptrdiff_t>(n_) || p[n_] != sep) return false;
        const std::uint64_t x = load_word(p) & keep_;
        if ((x & mark_mask_) != marks_) return false;  // the sign and the point where they were
        const std::uint64_t digits = digits_of(x);
        if (!eight_digits(digits)) return false;
        value = value_of(digits);
        sep_at = p + n_;
        return true;
    }

    // The reading of the field at p, known to fit the shape: its bytes are
    // those of a field that read() took but for the values of its digits.
    // The same bytes may be read as there.
    double reading_at(const char* p) const { return value_of(digits_of(shape_detail::load_word(p) & keep_)); }

    // The separator of a skipped field at p, when the field has the
    // shape's length and no separator before it.
    const char* skip(const char* p, const char* end, char sep) const {
        using namespace shape_detail;
        if (end - p <= static_cast<std::ptrdiff_t>(n_) || p[n_] != sep) return nullptr;
        const std::uint64_t x = load_word(p);
        if ((zero_bytes(x ^ (kOnes * static_cast<std::uint8_t>(sep))) & keep_) != 0) return nullptr;
        return p + n_;
    }

    // The shape of the reading field [p, sep_at): [-] digits [. digits],
    // at least one digit, at most eight bytes; any other field leaves a
    // shape that no field fits.
    void learn_reading(const char* p, const char* sep_at) {
        using namespace shape_detail;
        *this = FieldShape{};
        const std::ptrdiff_t n = sep_at - p;
        if (n < 1 || n > 8) return;
        const bool negative = *p == '-';
        int point = -1;
        for (std::ptrdiff_t i = negative; i < n; ++i) {
            if (p[i] == '.' && point < 0) {
                point = static_cast<int>(i - negative);
            } else if (static_cast<unsigned char>(p[i] - '0') >= 10) {
                return;
            }
        }
        const unsigned digits = static_cast<unsigned>(n - negative) - (point >= 0 ? 1 : 0);
        if (digits == 0) return;
        n_ = static_cast<unsigned>(n);
        keep_ = low_bytes(n_);
        sign_shift_ = negative ? 8 : 0;
        mark_mask_ = negative ? 0xFF : 0;
        marks_ = negative ? '-' : 0;
        sign_ = negative ? std::uint64_t{1} << 63 : 0;
        if (point >= 0) {
            mark_mask_ |= std::uint64_t{0xFF} << (8 * (point + negative));
            marks_ |= std::uint64_t{'.'} << (8 * (point + negative));
            below_ = (std::uint64_t{1} << (8 * point)) - 1;
            frac_ = digits - static_cast<unsigned>(point);
        } else {
            below_ = ~std::uint64_t{0};
            frac_ = 0;
        }
        above_ = ~below_;
        pad_ = 8 * (8 - digits);
        fill_ = pad_ == 0 ? 0 : (kOnes * '0') >> (64 - pad_);
    }

    // The shape of a skipped field [p, sep_at): its length, up to eight
    // (a longer one leaves the empty field's).
    void learn_skip(const char* p, const char* sep_at) {
        const std::ptrdiff_t n = sep_at - p;
        n_ = n <= 8 ? static_cast<unsigned>(n) : 0;
        keep_ = shape_detail::low_bytes(n_);
    }

private:
    // The field's digits as eight, '0' before them: sign and point taken out.
    std::uint64_t digits_of(std::uint64_t x) const {
        x >>= sign_shift_;
        x = (x & below_) | ((x >> 8) & above_);  // the point taken out
        return (x << pad_) | fill_;              // the digits moved up, '0' below them
    }

    double value_of(std::uint64_t digits) const {
        using namespace shape_detail;
        const double v = over_pow10(eight_digit_value(digits), frac_);
        return std::bit_cast<double>(std::bit_cast<std::uint64_t>(v) | sign_);
    }

    // As learnt; the default fits no field (no word has marks_ 1 in no bits).
    unsigned n_ = 0;  // the field's bytes, sign included
    unsigned frac_ = 0;
    unsigned pad_ = 0;
    unsigned sign_shift_ = 0;
    std::uint64_t keep_ = 0;       // the field's bytes
    std::uint64_t mark_mask_ = 0;  // the bytes of the sign and the point, and what they hold
    std::uint64_t marks_ = 1;
    std::uint64_t below_ = 0;  // after the sign, the bytes before the point (all without one)
    std::uint64_t above_ = 0;
    std::uint64_t fill_ = 0;
    std::uint64_t sign_ = 0;  // the sign bit of a negative reading
};

}  // namespace tabwerk
