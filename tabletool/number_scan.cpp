#include "number_scan.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace tabwerk {
namespace {

inline bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// White space and an optional sign, as both readings take them before the
// number; returns where the number itself begins.
const char* skip_to_number(const char* p, const char* end, bool& negative) {
    while (p < end && is_space(*p)) ++p;
    negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    return p;
}

}  // namespace

IntScan scan_int(const char* p, const char* end) {
    const char* const start = p;
    bool negative;
    p = skip_to_number(p, end, negative);
    if (p >= end || !is_digit(*p)) return {start, 0, false};
    // Nine digits never overflow; only longer numbers need the checks.
    std::int64_t v = 0;
    for (int k = 0; k < 9 && p < end && is_digit(*p); ++k, ++p) v = v * 10 + (*p - '0');
    if (p >= end || !is_digit(*p)) return {p, static_cast<int>(negative ? -v : v), true};
    bool fits = true;
    for (; p < end && is_digit(*p); ++p) {
        v = v * 10 + (*p - '0');
        if (v > 2147483648LL) {
            fits = false;
            v = 2147483648LL;  // keep consuming digits without overflow
        }
    }
    if (negative) v = -v;
    if (!fits || v > 2147483647LL) return {p, 0, false};
    return {p, static_cast<int>(v), true};
}

FieldScan scan_field_plain(const char* p, const char* end, char sep) {
    const DecimalScan v = scan_reading(p, end);
    const char* at = v.stop;
    if (!(at < end && *at == sep)) {
        const void* found = at < end ? std::memchr(at, sep, static_cast<std::size_t>(end - at)) : nullptr;
        at = static_cast<const char*>(found);
    }
    return {at, v.value, v.ok};
}

DecimalScan scan_decimal_any(const char* p, const char* end) {
    const char* const start = p;
    bool negative;
    p = skip_to_number(p, end, negative);
    // The grammar first: digits, an optional fraction, an optional exponent
    // that counts only with at least one digit. Up to 19 digits are gathered
    // on the way for the exact short path.
    const char* const number = p;
    std::uint64_t w = 0;
    int digits = 0;
    int point_shift = 0;
    for (; p < end && is_digit(*p); ++p, ++digits) w = w * 10 + static_cast<unsigned>(*p - '0');
    int total = digits;
    if (p < end && *p == '.') {
        ++p;
        const char* const frac = p;
        for (; p < end && is_digit(*p); ++p) w = w * 10 + static_cast<unsigned>(*p - '0');
        point_shift = static_cast<int>(p - frac);
        total += point_shift;
    }
    if (total == 0) return {start, 0.0, false};  // no digit: no number (".", "-", "inf", "0x" stays "0")
    int exp10 = 0;
    bool exp_big = false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool exp_negative = false;
        if (q < end && (*q == '+' || *q == '-')) {
            exp_negative = *q == '-';
            ++q;
        }
        if (q < end && is_digit(*q)) {
            for (; q < end && is_digit(*q); ++q) {
                if (exp10 < 100000) exp10 = exp10 * 10 + (*q - '0'); else exp_big = true;
            }
            if (exp_negative) exp10 = -exp10;
            p = q;
        }
    }
    // Exact when the digits form an integer below 2^53 and the power of ten
    // is exact too: one correctly rounded multiplication or division.
    static constexpr double kPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const int e = exp10 - point_shift;
    if (total <= 19 && !exp_big && w <= (std::uint64_t{1} << 53) && e >= -22 && e <= 22) {
        double v = static_cast<double>(w);
        v = e < 0 ? v / kPow10[-e] : v * kPow10[e];
        return {p, negative ? -v : v, true};
    }
    double v = 0.0;
    const std::from_chars_result r = std::from_chars(number, p, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone; the C library's reading gives
        // +-HUGE_VAL or the rounded tiny value.
        const std::string text(number, p);
        v = std::strtod(text.c_str(), nullptr);
    }
    return {p, negative ? -v : v, true};
}

}  // namespace tabwerk
