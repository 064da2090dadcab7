// Slow, obviously exact reference for the fixed-decimal writer: the exact
// decimal value of the double (glibc prints it in full with enough digits)
// rounded twice by hand on the digit string.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace fixdec_ref {

// Adds one unit at digit index i of a digit string (no point inside), with carry;
// returns true when the carry ran out of the front.
inline bool bump(std::string& digits, long i) {
    for (; i >= 0; --i) {
        if (digits[static_cast<std::size_t>(i)] == '9') {
            digits[static_cast<std::size_t>(i)] = '0';
        } else {
            ++digits[static_cast<std::size_t>(i)];
            return false;
        }
    }
    return true;
}

inline std::string write_fixed(double v, int decimals) {
    std::string sign = std::signbit(v) ? "-" : "";
    if (std::isinf(v)) return sign + "inf";
    if (std::isnan(v)) return sign + "nan";
    std::vector<char> buf(1500);
    std::snprintf(buf.data(), buf.size(), "%.1100f", std::fabs(v));
    std::string s(buf.data());
    const std::size_t point = s.find('.');
    std::string digits = "0" + s.substr(0, point) + s.substr(point + 1);
    long int_len = static_cast<long>(point) + 1;  // digits before the point, with the spare 0
    // First rounding: 17 significant digits.
    const std::size_t first = digits.find_first_not_of('0');
    if (first != std::string::npos) {
        const long cut = static_cast<long>(first) + 17;
        if (cut < static_cast<long>(digits.size())) {
            const bool up = digits[static_cast<std::size_t>(cut)] >= '5';
            for (std::size_t i = static_cast<std::size_t>(cut); i < digits.size(); ++i) digits[i] = '0';
            if (up) bump(digits, cut - 1);
        }
    }
    // Second rounding: `decimals` places.
    const long cut = int_len + decimals;
    const bool up = digits[static_cast<std::size_t>(cut)] >= '5';
    digits.resize(static_cast<std::size_t>(cut));
    if (up) bump(digits, cut - 1);
    std::string ip = digits.substr(0, static_cast<std::size_t>(int_len));
    ip.erase(0, std::min(ip.find_first_not_of('0'), ip.size() - 1));
    std::string out = sign + ip;
    if (decimals > 0) out += "." + digits.substr(static_cast<std::size_t>(int_len));
    return out;
}

}  // namespace fixdec_ref
