// The zone's UTC offset near a change of it, for the calendar's caches: the
// C library's localtime_r answers kept by UTC hour, and from them the
// instants whose local time is a given one.
//
// An hour whose start and end have the same offset and daylight-saving flag
// is taken to have them throughout (no zone changes twice within an hour);
// any other hour is asked about each instant.
#pragma once

#include <cstdint>

namespace tabwerk {

class ZoneOffsets {
public:
    // The offset (local count minus t) and daylight-saving flag at t; false
    // where the library gives none or a leap second.
    bool at(std::int64_t t, std::int64_t& offset, int& isdst);

    // The one instant t whose local count is `local`, and its flag; false
    // where there is none (skipped), more than one (repeated), or the zone
    // cannot tell.
    bool only_instant(std::int64_t local, std::int64_t& t, int& isdst);

private:
    // The library's answer at the start of a UTC hour.
    struct Hour {
        std::int64_t index = INT64_MIN;
        bool known = false;
        std::int64_t offset = 0;
        int isdst = 0;
    };
    const Hour& hour(std::int64_t index);
    // One offset and flag for the whole hour: its start and the next hour's
    // start agree.
    bool even(std::int64_t index);
    bool gather(std::int64_t local_block);

    static constexpr int kHours = 64;  // more than the window of gather()
    Hour hours_[kHours];
    // The offsets the zone takes on the instants whose local time may lie
    // in the local hour block `block_`.
    std::int64_t block_ = INT64_MIN;
    bool gathered_ = false;
    static constexpr int kMostOffsets = 4;
    std::int64_t offsets_[kMostOffsets] = {};
    int offset_count_ = 0;
};

}  // namespace tabwerk
