// The C library's zone functions, for conversions that run side by side.
//
// glibc's mktime starts its search from the offset its previous call found
// (the answer minus the fields asked, as a count), so where a local time
// happens twice its answer depends on that call. Each conversion keeps that
// state of its own, and every call goes through here behind one lock: the
// library is given the conversion's state before it is asked, and the
// answers are those of a process that converts that file alone. A fresh
// process's state is 0.
#pragma once

#include <cstdint>
#include <ctime>

namespace tabwerk {

struct MktimeState {
    std::int64_t offset = 0;
};

// mktime of the fields (tm_isdst as given); false when it gives -1. t is
// set only on success.
bool library_mktime(MktimeState& state, std::tm fields, std::int64_t& t);

// mktime of fields in their ranges that exactly one instant has: the
// library's search finds it from any start, so its answer is the same
// whatever state a conversion gave it; the state it leaves is that answer's
// (for the caller's MktimeState: t minus the fields as a count).
bool library_mktime_one_instant(std::tm fields, std::int64_t& t);

// For code that calls the C library's mktime itself (a test's reference of
// plain calls): gives the library a fresh process's state, and has the next
// call here give its conversion's state whatever was called in between.
void fresh_library_state();

// The zone's offset (local count minus t, leap seconds included) and
// daylight-saving flag at t; false when the library cannot convert t or
// gives a leap second.
bool library_offset_at(std::int64_t t, std::int64_t& offset, int& isdst);

// localtime of t; false when the library cannot convert it.
bool library_localtime(std::time_t t, std::tm& out);

// No change of the zone's offset within kQuietSeconds of t: a local time
// with this answer has it whatever the library's previous call found. More
// than the largest change of a UTC offset since 1970 (a whole day, when Apia
// skipped 30 December 2011).
constexpr std::int64_t kQuietSeconds = 25 * 3600;
bool far_from_changes(std::int64_t t);

}  // namespace tabwerk
