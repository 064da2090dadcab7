#include "number_scan.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>

namespace tabwerk {
namespace {

inline bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

}  // namespace

IntScan scan_int(const char* p, const char* end) {
    const char* const start = p;
    while (p < end && is_space(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p >= end || !is_digit(*p)) return {start, 0, false};
    std::int64_t v = 0;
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

DecimalScan scan_decimal(const char* p, const char* end) {
    const char* const start = p;
    while (p < end && is_space(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // Only decimal notation starts here, so from_chars cannot take inf or nan.
    const bool starts = p < end && (is_digit(*p) || (*p == '.' && p + 1 < end && is_digit(p[1])));
    if (!starts) return {start, 0.0, false};
    double v = 0.0;
    const std::from_chars_result r = std::from_chars(p, end, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone; the C library's reading gives
        // +-HUGE_VAL or the rounded tiny value.
        const std::string text(p, r.ptr);
        v = std::strtod(text.c_str(), nullptr);
    }
    return {r.ptr, negative ? -v : v, true};
}

}  // namespace tabwerk
