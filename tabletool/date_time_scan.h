// The date and time fields at the start of a raw data line:
// day.month.year<sep>hours:minutes:seconds<sep>.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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

// read_date_time for the lines of a file in order. Records come seconds
// apart, so a line mostly begins as the line before: when its first 14
// bytes, "DD.MM.YYYY<sep>hh:", are those of the last line read in the fixed
// form, it has that line's date and hours, and only the minutes and seconds
// are read.
class DateTimeReader {
public:
    DateTimeReader(char sep, bool fixed_form) : sep_(sep), fixed_form_(fixed_form) {}

    bool read(const char* text, const char* end, DateTime& dt, const char*& after) {
        using detail::digits2;
        const std::size_t len = static_cast<std::size_t>(end - text);
        if (have_last_ && len >= 20) {
            std::uint64_t a, b;
            std::memcpy(&a, text, sizeof a);
            std::memcpy(&b, text + 6, sizeof b);
            int mi, s;
            if (a == head_[0] && b == head_[1] && text[16] == ':' && text[19] == sep_ && digits2(text + 14, mi) &&
                digits2(text + 17, s)) {
                dt = last_;
                dt.clock[1] = mi;
                dt.clock[2] = s;
                after = text + 20;
                return true;
            }
        }
        if (fixed_form_ && read_date_time_fixed(text, len, sep_, dt)) {
            std::memcpy(&head_[0], text, sizeof head_[0]);
            std::memcpy(&head_[1], text + 6, sizeof head_[1]);
            last_ = dt;
            have_last_ = true;
            after = text + 20;
            return true;
        }
        return read_date_time_general(text, end, sep_, dt, after);
    }

private:
    char sep_;
    bool fixed_form_;
    bool have_last_ = false;
    std::uint64_t head_[2] = {};  // bytes 0..7 and 6..13 of the last fixed-form line
    DateTime last_{};
};

}  // namespace tabwerk
