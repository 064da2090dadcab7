#include "calendar.h"

#include <climits>

#include "platform.h"

namespace tabwerk {
namespace {

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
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
    const std::time_t r = std::mktime(&tm);
    if (r == static_cast<std::time_t>(-1)) return false;
    t = static_cast<std::int64_t>(r);
    return true;
}

bool StandardTime::to_time(int year, int month, int day, int hour, int minute, int second, std::int64_t& t) {
    const bool usual = month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 && hour <= 23 &&
                       minute >= 0 && minute <= 59 && second >= 0 && second <= 59 && year >= 1800 && year <= 2200;
    if (!usual) return from_library(year, month, day, hour, minute, second, t);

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
        linear_ = false;
        std::int64_t y;
        int mo, d;
        civil_from_days(floor_div(block * 3600, 86400), y, mo, d);
        const int h = static_cast<int>(block * 3600 - floor_div(block * 3600, 86400) * 86400) / 3600;
        std::int64_t t0, t1;
        // The next block's start, given as hour h + 1 of the same day, is
        // normalised by the library itself.
        if (from_library(y, mo, d, h, 0, 0, t0) && from_library(y, mo, d, h + 1, 0, 0, t1) && t1 - t0 == 3600) {
            linear_ = true;
            shift_ = t0 - block * 3600;
        }
    }
    if (!linear_) return from_library(year, month, day, hour, minute, second, t);
    t = local + shift_;
    return true;
}

void LocalTime::at(std::int64_t t, LocalFields& out) {
    const std::int64_t block = floor_div(t, 3600);
    if (block != block_) {
        block_ = block;
        linear_ = false;
        const std::time_t t0 = static_cast<std::time_t>(block * 3600);
        const std::time_t t1 = t0 + 3600;
        std::tm a{}, b{};
        if (platform::local_time(t0, a) && platform::local_time(t1, b)) {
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
        if (!platform::local_time(tt, tm)) tm = std::tm{};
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
}

}  // namespace tabwerk
