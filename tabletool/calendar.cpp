#include "calendar.h"

#include <climits>
#include <initializer_list>

#include "platform.h"

namespace tabwerk {
namespace {

// The date and second of the day of a local calendar count.
void split_local(std::int64_t local, std::int64_t& year, int& month, int& day, int& second_of_day) {
    const std::int64_t days = floor_div(local, 86400);
    civil_from_days(days, year, month, day);
    second_of_day = static_cast<int>(local - days * 86400);
}

// Local calendar count in seconds of a broken-down time.
std::int64_t local_count(const std::tm& tm) {
    return days_from_civil(std::int64_t{tm.tm_year} + 1900, tm.tm_mon + 1, tm.tm_mday) * 86400 +
           tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

}  // namespace

std::int64_t days_from_civil(std::int64_t year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = floor_div(year, 400);
    const std::int64_t yoe = year - era * 400;
    const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civil_from_days(std::int64_t days, std::int64_t& year, int& month, int& day) {
    days += 719468;
    const std::int64_t era = floor_div(days, 146097);
    const std::int64_t doe = days - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

bool StandardTime::from_library(std::int64_t year, std::int64_t month, int day, int hour, int minute, int second,
                                std::int64_t& t) {
    const std::int64_t tm_year = year - 1900;
    const std::int64_t tm_mon = month - 1;
    if (tm_year < INT_MIN || tm_year > INT_MAX || tm_mon < INT_MIN || tm_mon > INT_MAX) return false;
    std::tm tm{};
    tm.tm_year = static_cast<int>(tm_year);
    tm.tm_mon = static_cast<int>(tm_mon);
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = 0;
    return library_mktime(library_, tm, t);
}

namespace {

// Standard time must run evenly from this many hours before an hour block to
// as many after it for the block to be cached (see far_from_changes).
constexpr int kQuietHours = kQuietSeconds / 3600;

}  // namespace

void StandardTime::probe(std::int64_t block) {
    probed_ = true;
    linear_ = false;
    library_exact_ = false;
    std::int64_t y;
    int mo, d, sod;
    split_local(block * 3600, y, mo, d, sod);
    const int h = sod / 3600;
    std::int64_t before, t0, t1, after;
    // Hours outside the day are normalised by the library itself.
    if (!from_library(y, mo, d, h - kQuietHours, 0, 0, before) || !from_library(y, mo, d, h, 0, 0, t0) ||
        !from_library(y, mo, d, h + 1, 0, 0, t1) || !from_library(y, mo, d, h + 1 + kQuietHours, 0, 0, after) ||
        t0 - before != kQuietHours * 3600 || t1 - t0 != 3600 || after - t1 != kQuietHours * 3600)
        return;
    linear_ = true;
    shift_ = t0 - block * 3600;
}

// far_from_changes from the zone's offsets this conversion has seen.
bool StandardTime::quiet(std::int64_t t) {
    std::int64_t o0, o1, o2;
    int d0, d1, d2;
    return zone_.at(t - kQuietSeconds, o0, d0) && zone_.at(t, o1, d1) && zone_.at(t + kQuietSeconds, o2, d2) &&
           o0 == o1 && o1 == o2 && d0 == d1 && d1 == d2;
}

// A local time near a change that exactly one instant has. glibc's mktime
// finds that instant from any start; when its flag is the one asked (0) it
// is the answer, otherwise the answer comes from a search of the instants
// around it, the same from any start too. Either way the state that the
// line-by-line calls leave is the answer's own, so no state of the library
// needs to be set, and it needs no lock for long.
bool StandardTime::one_instant(std::int64_t local, std::int64_t& t, std::int64_t& instant, int& isdst) {
    if (!zone_.only_instant(local, instant, isdst)) return false;
    // Where time_t is 32 bits, mktime gives up near its ends.
    if (sizeof(std::time_t) < 8 && (instant < INT32_MIN + 4 * 86400 || instant > INT32_MAX - 4 * 86400)) return false;
    if (isdst == 0) {
        t = instant;
        return true;
    }
    std::int64_t y;
    int mo, d, sod;
    split_local(local, y, mo, d, sod);
    std::tm tm{};
    tm.tm_year = static_cast<int>(y - 1900);
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = sod / 3600;
    tm.tm_min = sod / 60 % 60;
    tm.tm_sec = sod % 60;
    tm.tm_isdst = 0;
    return library_mktime_one_instant(tm, t);
}

// one_instant for a whole hour block at once, where its first and last
// second are such lines with one flag, their instants and answers both an
// hour apart (a line in between is then one too: no zone changes twice
// within an hour); otherwise line by line. Far from changes is known for
// the block where its first and last answer agree on it.
bool StandardTime::near_change(std::int64_t local, std::int64_t& t, bool& quiet_after) {
    const std::int64_t block = floor_div(local, 3600);
    if (near_block_ != block) {
        near_block_ = block;
        near_even_ = false;
        const std::int64_t start = block * 3600, last = start + 3599;
        std::int64_t a, b, i0, i1;
        int d0, d1;
        if (one_instant(start, a, i0, d0) && one_instant(last, b, i1, d1) && d0 == d1 && i1 - i0 == 3599 &&
            b - a == 3599) {
            near_even_ = true;
            near_shift_ = a - start;
            const bool q0 = quiet(a), q1 = quiet(b);
            near_quiet_known_ = q0 == q1;
            near_quiet_ = q0;
        }
    }
    if (near_even_) {
        t = local + near_shift_;
    } else {
        std::int64_t instant;
        int isdst;
        if (!one_instant(local, t, instant, isdst)) return false;
    }
    quiet_after = near_even_ && near_quiet_known_ ? near_quiet_ : quiet(t);
    return true;
}

// The line is kept by its local count, and the hour's later lines take the
// inline path with this shift.
void StandardTime::cache_hour(std::int64_t local, int hour, int minute, int second, std::int64_t shift) {
    previous_cached_ = true;
    cached_local_ = local;
    hour_cached_ = true;
    hour_ = hour;
    hour_local_ = local - minute * 60 - second;
    hour_shift_ = shift;
}

bool StandardTime::to_time_checked(int year, int month, int day, int hour, int minute, int second, std::int64_t& t) {
    hour_cached_ = false;
    const bool usual = month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 && hour <= 23 &&
                       minute >= 0 && minute <= 59 && second >= 0 && second <= 59 && year >= 1800 && year <= 2200;
    if (usual) {
        if (day != day_ || month != month_ || year != year_) {
            year_ = year;
            month_ = month;
            day_ = day;
            days_ = days_from_civil(year, month, 1) + (day - 1);
        }
        const std::int64_t local = days_ * 86400 + hour * 3600 + minute * 60 + second;
        const std::int64_t block = floor_div(local, 3600);
        if (block != block_) {
            block_ = block;
            probed_ = false;
        }
        // Probes disturb the library's state; only when the last line can
        // set it again.
        if (!probed_ && repeatable_) probe(block);
        if (linear_ && probed_) {
            t = local + shift_;
            library_exact_ = false;
            cache_hour(local, hour, minute, second, shift_);
            // mktime's answer for the second before 1970 is its error value.
            return t != -1;
        }
        bool quiet_after;
        if (platform::mktime_has_state() && near_change(local, t, quiet_after)) {
            library_.offset = t - local;
            library_exact_ = true;
            have_previous_ = true;
            repeatable_ = quiet_after;
            if (near_even_ && near_quiet_known_ && !near_quiet_) {
                // The hour's later lines have this shift, leave this state and
                // are near the change too: only the line is kept, as a cached
                // line's (one instant has it, so asking again gives it).
                cache_hour(local, hour, minute, second, near_shift_);
            } else {
                previous_ = Request{year, month, day, hour, minute, second};
                previous_cached_ = false;
            }
            return t != -1;
        }
    }

    if (!library_exact_) {
        // Ask for the last line again, as the line-by-line calls left it.
        std::int64_t ignored;
        if (previous_cached_) {
            std::int64_t y;
            int mo, d, sod;
            split_local(cached_local_, y, mo, d, sod);
            from_library(y, mo, d, sod / 3600, sod / 60 % 60, sod % 60, ignored);
        } else if (have_previous_) {
            const Request& p = previous_;
            from_library(p.year, p.month, p.day, p.hour, p.minute, p.second, ignored);
        }
        library_exact_ = true;
    }
    previous_ = Request{year, month, day, hour, minute, second};
    have_previous_ = true;
    previous_cached_ = false;
    const bool ok = from_library(year, month, day, hour, minute, second, t);
    // Fields outside their range are searched for in a normalised form (the
    // seconds cut to 0..59 first), which may lie near a change although the
    // answer does not: such a line is not asked again.
    repeatable_ = usual && ok && far_from_changes(t);
    return ok;
}

void LocalTime::at_checked(std::int64_t t, LocalFields& out) {
    have_last_ = false;
    const std::int64_t block = floor_div(t, 3600);
    if (block != block_) {
        block_ = block;
        linear_ = false;
        const std::time_t t0 = static_cast<std::time_t>(block * 3600);
        const std::time_t t1 = t0 + 3600;
        std::tm a{}, b{};
        if (library_localtime(t0, a) && library_localtime(t1, b)) {
            local0_ = local_count(a);
            linear_ = local_count(b) - local0_ == 3600 && a.tm_sec < 60 && b.tm_sec < 60;
        }
    }
    std::int64_t local;
    if (linear_) {
        local = local0_ + (t - block * 3600);
    } else {
        const std::time_t tt = static_cast<std::time_t>(t);
        std::tm tm{};
        if (!library_localtime(tt, tm)) tm = std::tm{};
        // A leap second (tm_sec 60) cannot be expressed as a count; write the
        // fields as the library gives them.
        out.day_count = days_from_civil(std::int64_t{tm.tm_year} + 1900, tm.tm_mon + 1, tm.tm_mday);
        out.year = tm.tm_year + 1900;
        out.month = tm.tm_mon + 1;
        out.day = tm.tm_mday;
        out.hour = tm.tm_hour;
        out.minute = tm.tm_min;
        out.second = tm.tm_sec;
        return;
    }
    const std::int64_t days = floor_div(local, 86400);
    const int sod = static_cast<int>(local - days * 86400);
    if (days != day_) {
        day_ = days;
        std::int64_t y;
        civil_from_days(days, y, month_, mday_);
        year_ = static_cast<int>(y);
    }
    out.day_count = days;
    out.year = year_;
    out.month = month_;
    out.day = mday_;
    out.hour = sod / 3600;
    out.minute = sod / 60 % 60;
    out.second = sod % 60;
    have_last_ = true;
    last_t_ = t;
    last_ = out;
}

}  // namespace tabwerk
