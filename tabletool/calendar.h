// Calendar time for the record loop: the C library's mktime (daylight-saving
// flag 0) and localtime_r, with caches that reuse one call for a whole hour.
//
// Within an hour block where the zone's rules change nothing, both functions
// are a fixed offset from a plain calendar count. Each cache entry asks the C
// library for the block's start and the next block's start and is only used
// when the two differ by exactly one hour; any other block, and any field
// outside its usual range, goes to the C library on every call.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ctime>

#include "time_library.h"
#include "zone_offsets.h"

namespace tabwerk {

// a / b rounded toward minus infinity (b != 0).
inline std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar
// (month 1 to 12).
std::int64_t days_from_civil(std::int64_t year, int month, int day);

// The date of a day count from 1970-01-01 (month 1 to 12).
void civil_from_days(std::int64_t days, std::int64_t& year, int& month, int& day);

// mktime of the given local standard time (daylight-saving flag 0), called
// line by line in file order: the result is what those calls give.
// Fields as read: month 1 to 12, the full year. Returns false when the date
// cannot be represented as a calendar time.
//
// Where an hour of standard time happens twice (a zone lowered its standard
// offset) or never happens (a zone skipped a day), the C library's answer
// depends on what its previous call found. So the cache answers only for hour
// blocks where standard time runs evenly for a day on either side, and the
// library's state is kept as the line-by-line calls would leave it: the
// probes that judge a block are made only when the last line can be asked
// again with the same outcome (its answer lies a day away from any change of
// the zone's offset), and it is asked again before the next line the library
// answers.
class StandardTime {
public:
    bool to_time(int year, int month, int day, int hour, int minute, int second, std::int64_t& t) {
        // Another line of the hour the last cached answer came from (or,
        // near a change, the last answer of a block that runs evenly): the
        // answer without the checks that found that hour.
        if (hour_cached_ && hour == hour_ && day == day_ && month == month_ && year == year_ &&
            static_cast<unsigned>(minute) < 60 && static_cast<unsigned>(second) < 60) {
            cached_local_ = hour_local_ + minute * 60 + second;
            t = cached_local_ + hour_shift_;
            return t != -1;
        }
        return to_time_checked(year, month, day, hour, minute, second, t);
    }

private:
    bool to_time_checked(int year, int month, int day, int hour, int minute, int second, std::int64_t& t);
    void cache_hour(std::int64_t local, int hour, int minute, int second, std::int64_t shift);
    struct Request {
        int year, month, day, hour, minute, second;
    };
    bool from_library(std::int64_t year, std::int64_t month, int day, int hour, int minute, int second,
                      std::int64_t& t);
    void probe(std::int64_t block);
    bool one_instant(std::int64_t local, std::int64_t& t, std::int64_t& instant, int& isdst);
    bool near_change(std::int64_t local, std::int64_t& t, bool& quiet_after);
    bool quiet(std::int64_t t);

    std::int64_t block_ = INT64_MIN;  // local count / 3600 of the current block
    bool probed_ = false;             // the block has been judged
    bool linear_ = false;             // and may be answered from shift_
    std::int64_t shift_ = 0;          // t - local count within the block
    int year_ = 0, month_ = 0, day_ = 0;  // the last date, and its day count
    std::int64_t days_ = 0;
    // The last line, when asking for it again gives the same answer and
    // leaves the library as it was after it: a cached line (its local count)
    // or a line the library answered far from any change.
    bool repeatable_ = false;
    bool previous_cached_ = false;
    std::int64_t cached_local_ = 0;
    Request previous_{};
    bool have_previous_ = false;
    bool library_exact_ = true;  // the library's state is the line-by-line one
    // The hour of the last answer from the cache, while its block stays
    // the current one: what a cached answer leaves in the state above
    // (previous_cached_ set, library_exact_ cleared) is already there.
    bool hour_cached_ = false;
    int hour_ = 0;
    std::int64_t hour_local_ = 0;  // local count of the hour's start
    // t - local count for the hour's lines: shift_ of a cached block, or
    // near a change the shift of a block whose lines run evenly.
    std::int64_t hour_shift_ = 0;
    MktimeState library_;          // what this conversion's calls left
    // Near a change of the offset: the zone's offsets, and for the hour
    // block near_block_ whether its lines run evenly from near_shift_, and
    // whether they all lie far from changes or all near one.
    ZoneOffsets zone_;
    std::int64_t near_block_ = INT64_MIN;
    bool near_even_ = false;
    std::int64_t near_shift_ = 0;
    bool near_quiet_known_ = false;
    bool near_quiet_ = false;
};

// Local broken-down time of t, as localtime_r gives it.
struct LocalFields {
    std::int64_t day_count;  // days since 1970-01-01 of the local date
    int year, month, day;    // month 1 to 12
    int hour, minute, second;
};

class LocalTime {
public:
    void at(std::int64_t t, LocalFields& out) {
        // A later second of the minute of the last answer, within its
        // block: only the seconds field moves.
        if (have_last_ && t >= last_t_ && t - last_t_ <= 59 - last_.second && t - block_ * 3600 < 3600) {
            out = last_;
            out.second += static_cast<int>(t - last_t_);
            return;
        }
        at_checked(t, out);
    }

    // The minute of the last answer, where at() only moves the seconds: for
    // first <= t < first + count, at(t) gives that answer with its second
    // field `second` + (t - first). count is 0 while there is none.
    void minute(std::int64_t& first, std::int64_t& count, int& second) const {
        count = 0;
        if (!have_last_) return;
        first = last_t_;
        second = last_.second;
        const std::int64_t in_block = block_ * 3600 - last_t_ + 3600;  // 1..3600
        count = std::min<std::int64_t>(60 - last_.second, in_block);
    }

private:
    void at_checked(std::int64_t t, LocalFields& out);

    std::int64_t block_ = INT64_MIN;  // t / 3600 of the cached block
    std::int64_t local0_ = 0;         // local count in seconds at the block start
    bool linear_ = false;
    std::int64_t day_ = INT64_MIN;    // last converted local day
    int year_ = 0, month_ = 0, mday_ = 0;
    // The last answer of the linear path within the block: a later second
    // of the same minute only moves its seconds field.
    bool have_last_ = false;
    std::int64_t last_t_ = 0;
    LocalFields last_{};
};

}  // namespace tabwerk
