#include "time_library.h"

#include <cerrno>
#include <atomic>
#include <mutex>
#include <thread>

#include "calendar.h"
#include "platform.h"

namespace tabwerk {
namespace {

// The calls are short (a microsecond) and come often from every conversion:
// waiting threads spin a while rather than sleep, whose wake-up would cost
// more than the call.
class SpinLock {
public:
    void lock() {
        for (int spins = 0; busy_.exchange(1, std::memory_order_acquire) != 0; ++spins) {
            while (busy_.load(std::memory_order_relaxed) != 0) {
                if (++spins > 200) std::this_thread::yield();
            }
        }
    }
    void unlock() { busy_.store(0, std::memory_order_release); }

private:
    // A word, not a byte: some targets (riscv64) swap bytes only through
    // libatomic.
    std::atomic<int> busy_{0};
};

SpinLock library_lock;
// The library's state as its last call left it; a fresh process's at first.
// Unknown when it could not be set.
bool library_known = true;
std::int64_t library_offset = 0;

// The fields as a count of seconds, months and days carried as mktime
// carries them.
std::int64_t fields_count(const std::tm& tm) {
    const std::int64_t months = std::int64_t{tm.tm_year} * 12 + tm.tm_mon;
    std::int64_t year = months / 12;
    std::int64_t month = months % 12;
    if (month < 0) {
        month += 12;
        --year;
    }
    return (days_from_civil(year + 1900, static_cast<int>(month) + 1, 1) + tm.tm_mday - 1) * 86400 +
           std::int64_t{tm.tm_hour} * 3600 + std::int64_t{tm.tm_min} * 60 + tm.tm_sec;
}

// The zone's offset (local count minus t, leap seconds included) and
// daylight-saving flag at t; the lock held.
bool offset_at(std::int64_t t, std::int64_t& offset, int& isdst) {
    std::tm tm{};
    if (!platform::local_time(static_cast<std::time_t>(t), tm) || tm.tm_sec > 59) return false;
    offset = (days_from_civil(std::int64_t{tm.tm_year} + 1900, tm.tm_mon + 1, tm.tm_mday) * 86400 +
              tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) - t;
    isdst = tm.tm_isdst;
    return true;
}

// Fields in their ranges, a day of their month: mktime searches for others in
// a normalised form (the seconds cut to 0..59 first) whose search may pass a
// change although the answer lies far from one.
bool in_range(const std::tm& tm) {
    if (tm.tm_sec < 0 || tm.tm_sec > 59 || tm.tm_min < 0 || tm.tm_min > 59 || tm.tm_hour < 0 || tm.tm_hour > 23 ||
        tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1)
        return false;
    const std::int64_t year = std::int64_t{tm.tm_year} + 1900;
    const std::int64_t first = days_from_civil(year, tm.tm_mon + 1, 1);
    const std::int64_t next = tm.tm_mon == 11 ? days_from_civil(year + 1, 1, 1) : days_from_civil(year, tm.tm_mon + 2, 1);
    return tm.tm_mday <= next - first;
}

// far_from_changes with the lock held.
bool quiet_at(std::int64_t t) {
    std::int64_t o0, o1, o2;
    int d0, d1, d2;
    return offset_at(t - kQuietSeconds, o0, d0) && offset_at(t, o1, d1) && offset_at(t + kQuietSeconds, o2, d2) &&
           o0 == o1 && o1 == o2 && d0 == d1 && d1 == d2;
}

// mktime with the lock held, library_offset kept up with it: -1 is also
// the answer for the second before 1970, which moves the state as every
// answer does; a failure (errno set) leaves it. The state it leaves goes
// to *after too.
bool mktime_locked(std::tm fields, std::int64_t& t, std::int64_t* after) {
    const std::int64_t asked = fields_count(fields);
    errno = 0;
    const std::time_t r = std::mktime(&fields);
    if (r != static_cast<std::time_t>(-1) || errno == 0) {
        library_offset = static_cast<std::int64_t>(r) - asked;
        if (after != nullptr) *after = library_offset;
    }
    if (r == static_cast<std::time_t>(-1)) return false;
    t = static_cast<std::int64_t>(r);
    return true;
}

}  // namespace

bool far_from_changes(std::int64_t t) {
    const std::lock_guard<SpinLock> hold(library_lock);
    return quiet_at(t);
}

bool library_mktime(MktimeState& state, std::tm fields, std::int64_t& t) {
    const std::lock_guard<SpinLock> hold(library_lock);
    if (platform::mktime_has_state() && (!library_known || library_offset != state.offset)) {
        // Asked as the library stands: for fields in their ranges an answer
        // far from any change is the one this conversion's state would give
        // too, and setting the state (the zone read again) is spared, as it
        // mostly is at a file's first line.
        std::tm trial = fields;
        const std::time_t r = in_range(fields) ? std::mktime(&trial) : static_cast<std::time_t>(-1);
        if (r != static_cast<std::time_t>(-1) && quiet_at(r)) {
            state.offset = static_cast<std::int64_t>(r) - fields_count(fields);
            library_known = true;
            library_offset = state.offset;
            t = static_cast<std::int64_t>(r);
            return true;
        }
        library_known = platform::set_mktime_state(state.offset);
        library_offset = state.offset;
    }
    return mktime_locked(fields, t, &state.offset);
}

bool library_mktime_one_instant(std::tm fields, std::int64_t& t) {
    const std::lock_guard<SpinLock> hold(library_lock);
    return mktime_locked(fields, t, nullptr);
}

bool library_offset_at(std::int64_t t, std::int64_t& offset, int& isdst) {
    if (static_cast<std::int64_t>(static_cast<std::time_t>(t)) != t) return false;
    const std::lock_guard<SpinLock> hold(library_lock);
    return offset_at(t, offset, isdst);
}

void fresh_library_state() {
    const std::lock_guard<SpinLock> hold(library_lock);
    if (platform::mktime_has_state()) platform::set_mktime_state(0);
    library_known = false;
}

bool library_localtime(std::time_t t, std::tm& out) {
    const std::lock_guard<SpinLock> hold(library_lock);
    return platform::local_time(t, out);
}

}  // namespace tabwerk
