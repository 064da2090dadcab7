// Time zones for the fuzz targets, chosen by one input byte: zones with
// daylight saving time on either half of the globe, half-hour steps, leap
// seconds and drops of the standard offset (an hour of standard time that
// happens twice).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <cstring>

#include "time_library.h"

namespace fuzzutil {

inline constexpr const char* kZones[] = {
    "Europe/Berlin", "Europe/London",       "Europe/Moscow", "America/New_York", "Australia/Lord_Howe",
    "Asia/Magadan",  "Antarctica/Vostok",   "UTC",           "right/Europe/Berlin", "Africa/Casablanca",
    "Pacific/Apia",  "America/Sao_Paulo",
};
inline constexpr std::size_t kZoneCount = sizeof kZones / sizeof kZones[0];

// Sets TZ (and calls tzset) only when the zone changes.
inline void use_zone(std::size_t i) {
    static const char* current = nullptr;
    const char* const zone = kZones[i % kZoneCount];
    if (current == zone) return;
    setenv("TZ", zone, 1);
    tzset();
    current = zone;
}

// mktime picks between the two instants of an hour that happens twice by
// what its previous call found; runs that are compared start as a fresh
// process does, and tabwerk's own calls then give each conversion its state
// whatever the reference's plain calls left.
inline void reset_mktime() { tabwerk::fresh_library_state(); }

}  // namespace fuzzutil
