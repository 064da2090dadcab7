#include "zone_offsets.h"

#include "calendar.h"
#include "time_library.h"

namespace tabwerk {
namespace {

// No zone's offset has been larger than this (at most 15 hours in the
// zone data); an offset beyond it makes the window below too small.
constexpr std::int64_t kLargestOffset = 26 * 3600;
constexpr std::int64_t kWindowHours = kLargestOffset / 3600;

}  // namespace

const ZoneOffsets::Hour& ZoneOffsets::hour(std::int64_t index) {
    Hour& h = hours_[static_cast<std::uint64_t>(index) % kHours];
    if (h.index != index) {
        h.index = index;
        h.known = library_offset_at(index * 3600, h.offset, h.isdst);
    }
    return h;
}

bool ZoneOffsets::even(std::int64_t index) {
    const Hour next = hour(index + 1);
    const Hour& h = hour(index);
    return h.known && next.known && h.offset == next.offset && h.isdst == next.isdst;
}

bool ZoneOffsets::at(std::int64_t t, std::int64_t& offset, int& isdst) {
    const std::int64_t index = floor_div(t, 3600);
    if (even(index)) {
        const Hour& h = hour(index);
        offset = h.offset;
        isdst = h.isdst;
        return true;
    }
    return library_offset_at(t, offset, isdst);
}

// Every instant whose local count lies in the block is within the largest
// offset of it: the offsets of those hours, each hour's start and end (the
// next hour's start).
bool ZoneOffsets::gather(std::int64_t local_block) {
    block_ = local_block;
    gathered_ = false;
    offset_count_ = 0;
    const std::int64_t first = local_block - kWindowHours - 1, last = local_block + kWindowHours + 1;
    // Each hour's start and end: the starts of this hour and the next.
    for (std::int64_t i = first; i <= last + 1; ++i) {
        const Hour& h = hour(i);
        if (!h.known || h.offset > kLargestOffset || h.offset < -kLargestOffset) return false;
        bool seen = false;
        for (int j = 0; j < offset_count_; ++j) seen = seen || offsets_[j] == h.offset;
        if (seen) continue;
        if (offset_count_ == kMostOffsets) return false;
        offsets_[offset_count_++] = h.offset;
    }
    gathered_ = true;
    return true;
}

bool ZoneOffsets::only_instant(std::int64_t local, std::int64_t& t, int& isdst) {
    const std::int64_t block = floor_div(local, 3600);
    if (block != block_) gather(block);
    if (!gathered_) return false;
    int found = 0;
    for (int j = 0; j < offset_count_; ++j) {
        const std::int64_t candidate = local - offsets_[j];
        std::int64_t o;
        int d;
        if (!at(candidate, o, d)) return false;
        if (o == offsets_[j]) {
            if (++found > 1) return false;
            t = candidate;
            isdst = d;
        }
    }
    return found == 1;
}

}  // namespace tabwerk
