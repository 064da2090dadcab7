// The date and time fields at the start of a raw data line:
// day.month.year<sep>hours:minutes:seconds<sep>.
#pragma once

#include <cstddef>

namespace tabwerk {

struct DateTime {
    int date[3];   // day, month 1 to 12, year, as read
    int clock[3];  // hours, minutes, seconds; a field that was not read stays as it was
};

// The general reading: "%d.%d.%d" over the text before the first separator
// and "%d:%d:%d" up to the second. False when there is no second separator
// or the date does not give all three numbers; after is then unchanged.
bool read_date_time_general(const char* text, const char* end, char sep, DateTime& dt, const char*& after);

namespace detail {

inline bool digits2(const char* p, int& v) {
    const unsigned a = static_cast<unsigned char>(p[0]) - '0';
    const unsigned b = static_cast<unsigned char>(p[1]) - '0';
    v = static_cast<int>(a * 10 + b);
    return a < 10 && b < 10;
}

}  // namespace detail

// "DD.MM.YYYY<sep>hh:mm:ss<sep>", the form loggers write. The fields are
// stored only when the whole form fits, so a line that turns out not to fit
// reaches the general reading untouched.
inline bool read_date_time_fixed(const char* text, std::size_t len, char sep, DateTime& dt) {
    using detail::digits2;
    if (len < 20 || text[2] != '.' || text[5] != '.' || text[10] != sep || text[13] != ':' || text[16] != ':' ||
        text[19] != sep)
        return false;
    int d, mo, y1, y2, h, mi, s;
    if (!(digits2(text, d) && digits2(text + 3, mo) && digits2(text + 6, y1) && digits2(text + 8, y2) &&
          digits2(text + 11, h) && digits2(text + 14, mi) && digits2(text + 17, s)))
        return false;
    dt = DateTime{{d, mo, y1 * 100 + y2}, {h, mi, s}};
    return true;
}

// The fixed form where it can apply (it holds digits, '.' and ':' between
// its separators, so only where the separator is none of those and cannot be
// skipped as white space), else the general reading.
inline bool read_date_time(const char* text, const char* end, char sep, bool fixed_form, DateTime& dt,
                           const char*& after) {
    if (fixed_form && read_date_time_fixed(text, static_cast<std::size_t>(end - text), sep, dt)) {
        after = text + 20;
        return true;
    }
    return read_date_time_general(text, end, sep, dt, after);
}

}  // namespace tabwerk
