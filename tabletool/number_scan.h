// Scanners for the numbers of configuration cells and raw data fields.
//
// Both read like the formatted input "%d" and "%lf" in the default locale,
// bounded by [p, end): leading white space is skipped, then an optional sign
// and the number. They never throw and never read past end; they report where
// they stopped and whether they read a number.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tabwerk {

struct IntScan {
    const char* stop;  // first character after the number (p when none was read)
    int value;
    bool ok;           // false: no number, or one that does not fit an int
};

struct DecimalScan {
    const char* stop;
    double value;
    bool ok;
};

// "%d": decimal digits only. A number beyond the range of int counts as none.
IntScan scan_int(const char* p, const char* end);

// "%lf", decimal notation only: [sign] digits [. digits] (at least one digit)
// [e|E [sign] digits]. Hex, inf and nan are not numbers. The value is the
// correctly rounded double; beyond the range of double it is +-infinity,
// below it +-0 (or the nearest subnormal).
DecimalScan scan_decimal(const char* p, const char* end);

// scan_decimal for every form; the inline version below takes the short ones.
DecimalScan scan_decimal_any(const char* p, const char* end);

// White space as the formatted input skips it.
inline bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

namespace detail {

// [-] digits [. digits] from p, gathered into the integer w (it wraps past
// 19 digits; callers test digits first). Bounded: every byte is checked
// against end; unbounded: a byte that stops every number is known to come
// at the latest at end.
struct ShortForm {
    const char* stop;  // the first byte after the form
    std::uint64_t w;
    std::ptrdiff_t digits;  // before and after the point (a field may be longer than 2^31 bytes)
    std::ptrdiff_t frac;    // after the point
    bool negative;
};

template <bool Bounded>
inline ShortForm gather_short_form(const char* p, const char* end) {
    const auto in = [end](const char* q) { return !Bounded || q < end; };
    const char* q = p;
    const bool negative = in(q) && *q == '-';
    if (negative) ++q;
    const char* const first = q;
    std::uint64_t w = 0;
    std::uint64_t d;  // 64 bits wide, as w: no extension per digit
    while (in(q) && (d = static_cast<std::uint64_t>(static_cast<unsigned char>(*q)) - '0') < 10) {
        w = w * 10 + d;
        ++q;
    }
    std::ptrdiff_t frac = 0;
    const bool point = in(q) && *q == '.';
    if (point) {
        const char* const f = ++q;
        while (in(q) && (d = static_cast<std::uint64_t>(static_cast<unsigned char>(*q)) - '0') < 10) {
            w = w * 10 + d;
            ++q;
        }
        frac = q - f;
    }
    return {q, w, static_cast<long>((q - first) - (point ? 1 : 0)), frac, negative};
}

// The form readings mostly have: [-] digits [. digits], at most 19 digits
// that make an integer w below 2^53, no exponent. Its value w / 10^f (f <= 19)
// is one correctly rounded division of two exact doubles. Any other form
// goes to scan_decimal_any from p.
template <bool Bounded>
inline DecimalScan scan_short_decimal(const char* p, const char* end) {
    static constexpr double kPow10[20] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                          1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
    const ShortForm f = gather_short_form<Bounded>(p, end);
    const char* const q = f.stop;
    if (f.digits < 1 || f.digits > 19 || f.w > (std::uint64_t{1} << 53) ||
        ((!Bounded || q < end) && (*q == 'e' || *q == 'E')))
        return scan_decimal_any(p, end);
    const double v = static_cast<double>(f.w) / kPow10[f.frac];
    return {q, f.negative ? -v : v, true};
}

}  // namespace detail

inline DecimalScan scan_decimal(const char* p, const char* end) { return detail::scan_short_decimal<true>(p, end); }

// scan_decimal for a raw data field that is followed, at the latest at end,
// by a byte that stops every number (neither a digit, '.', 'e' nor 'E'):
// within [p, end) or at end itself, and readable. p < end. The short form
// is read without bound checks, since its digits cannot run past that byte;
// any other form is handed, from p, to the bounded scan_decimal_any.
inline DecimalScan scan_reading(const char* p, const char* end) { return detail::scan_short_decimal<false>(p, end); }

// A raw data field read to its separator, where no number can run over the
// separator (it is none of white space, digits, '.', '+', '-', 'e', 'E'):
// sep_at is the first sep in [p, end) (nullptr when there is none) and the
// reading is scan_decimal's of [p, sep_at). As for scan_reading, p < end and
// a byte that stops every number comes at end at the latest.
struct FieldScan {
    const char* sep_at;
    double value;
    bool ok;
};

// scan_field the plain way: scan_reading, then the separator looked for
// from where it stopped.
FieldScan scan_field_plain(const char* p, const char* end, char sep);

// The usual field, [-] digits [. digits] with at most 15 digits and the
// separator right after it, is read here: at most 15 digits make w < 10^15,
// below 2^53, and the separator rules out an exponent, so one test stands
// for the short form's three. Every other field goes the plain way.
inline FieldScan scan_field(const char* p, const char* end, char sep) {
    static constexpr double kPow10[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const detail::ShortForm f = detail::gather_short_form<false>(p, end);
    if (f.stop < end && *f.stop == sep && static_cast<std::size_t>(f.digits) - 1 < 15) {
        const double v = static_cast<double>(f.w) / kPow10[f.frac];
        return {f.stop, f.negative ? -v : v, true};
    }
    return scan_field_plain(p, end, sep);
}

}  // namespace tabwerk
