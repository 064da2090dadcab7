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
        for (int spins = 0; busy_.exchange(true, std::memory_order_acquire); ++spins) {
            while (busy_.load(std::memory_order_relaxed)) {
                if (++spins > 200) std::this_thread::yield();
            }
        }
    }
    void unlock() { busy_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> busy_{false};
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

}  // namespace

bool library_mktime(MktimeState& state, std::tm fields, std::int64_t& t) {
    const std::lock_guard<SpinLock> hold(library_lock);
    if (platform::mktime_has_state() && (!library_known || library_offset != state.offset)) {
        library_known = platform::set_mktime_state(state.offset);
        library_offset = state.offset;
    }
    const std::int64_t asked = fields_count(fields);
    errno = 0;
    const std::time_t r = std::mktime(&fields);
    // -1 is also the answer for the second before 1970, which moves the
    // state as every answer does; a failure (errno set) leaves it.
    if (r != static_cast<std::time_t>(-1) || errno == 0) {
        state.offset = static_cast<std::int64_t>(r) - asked;
        library_offset = state.offset;
    }
    if (r == static_cast<std::time_t>(-1)) return false;
    t = static_cast<std::int64_t>(r);
    return true;
}

bool library_localtime(std::time_t t, std::tm& out) {
    const std::lock_guard<SpinLock> hold(library_lock);
    return platform::local_time(t, out);
}

}  // namespace tabwerk
