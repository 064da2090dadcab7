// Scanners for the numbers of configuration cells and raw data fields.
//
// Both read like the formatted input "%d" and "%lf" in the default locale,
// bounded by [p, end): leading white space is skipped, then an optional sign
// and the number. They never throw and never read past end; they report where
// they stopped and whether they read a number.
#pragma once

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

// White space as the formatted input skips it.
inline bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace tabwerk
