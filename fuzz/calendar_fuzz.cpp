// Fuzz target: the calendar caches against the C library, over a sequence of
// times as a raw data file would bring them.
//
// The first byte chooses the zone (fuzz_zones.h) and a starting point near
// one of its changes of the UTC offset; every further group of four bytes is
// one record: a step (forwards mostly, sometimes back) from the record before
// it, or now and then fields outside their usual range. The sequence goes
// once through StandardTime and once through mktime called for each record,
// both after the same first call, and each answer through LocalTime and
// localtime_r: all must agree.
#include <cstdint>
#include <ctime>
#include <vector>

#include "calendar.h"
#include "fuzz_check.h"
#include "fuzz_zones.h"

namespace {

struct Record {
    int y, mo, d, h, mi, s;
};

// Local standard times near the zones' changes, as seconds of the local count.
constexpr std::int64_t kStarts[] = {
    57721800,    // 1971-10-31 01:50, London
    1414284600,  // 2014-10-26 00:50, Moscow
    1774746000,  // 2026-03-29 01:00, Berlin
    1792890000,  // 2026-10-25 01:00, Berlin
    760017600,   // 1994-01-31 12:00, Vostok
    1414267200,  // 2014-10-25 20:00, Magadan
    1325188800,  // 2011-12-29 20:00, Apia
    0,
};

Record fields_of(std::int64_t local) {
    std::int64_t days = local / 86400;
    if (local % 86400 < 0) --days;
    std::int64_t y;
    int mo, d;
    tabwerk::civil_from_days(days, y, mo, d);
    const int sod = static_cast<int>(local - days * 86400);
    return {static_cast<int>(y), mo, d, sod / 3600, sod / 60 % 60, sod % 60};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    fuzzutil::use_zone(data[0] % fuzzutil::kZoneCount);
    std::int64_t local = kStarts[(data[0] / fuzzutil::kZoneCount) % (sizeof kStarts / sizeof kStarts[0])];
    std::vector<Record> records;
    for (std::size_t i = 1; i + 4 <= size; i += 4) {
        const std::uint8_t kind = data[i];
        const std::int64_t arg = data[i + 1] | (data[i + 2] << 8) | (std::int64_t{data[i + 3]} << 16);
        if (kind < 200) {
            local += arg % 7200;          // seconds to two hours on
        } else if (kind < 230) {
            local += (arg % 86400) * 30;  // up to a month on
        } else if (kind < 250) {
            local -= arg % 14400;         // back
        } else {
            // Fields outside their usual range, straight to the library.
            Record r = fields_of(local);
            r.h += static_cast<int>(arg % 50) - 10;
            r.s += static_cast<int>(arg >> 8) - 30;
            records.push_back(r);
            continue;
        }
        records.push_back(fields_of(local));
    }

    std::vector<std::int64_t> want(records.size());
    std::vector<bool> want_ok(records.size());
    fuzzutil::reset_mktime();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        std::tm tm{};
        tm.tm_year = r.y - 1900;
        tm.tm_mon = r.mo - 1;
        tm.tm_mday = r.d;
        tm.tm_hour = r.h;
        tm.tm_min = r.mi;
        tm.tm_sec = r.s;
        const std::time_t t = std::mktime(&tm);
        want[i] = t;
        want_ok[i] = t != static_cast<std::time_t>(-1);
    }

    fuzzutil::reset_mktime();
    tabwerk::StandardTime st;
    tabwerk::LocalTime lt;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        std::int64_t t = 0;
        const bool ok = st.to_time(r.y, r.mo, r.d, r.h, r.mi, r.s, t);
        FUZZ_REQUIRE(ok == want_ok[i]);
        if (!ok) continue;
        FUZZ_REQUIRE(t == want[i]);
        if (t < 0 || t > 2147483647) continue;
        tabwerk::LocalFields f{};
        lt.at(t, f);
        const std::time_t tt = static_cast<std::time_t>(t);
        std::tm tm{};
        FUZZ_REQUIRE(localtime_r(&tt, &tm) != nullptr);
        FUZZ_REQUIRE(f.year == tm.tm_year + 1900 && f.month == tm.tm_mon + 1 && f.day == tm.tm_mday &&
                     f.hour == tm.tm_hour && f.minute == tm.tm_min && f.second == tm.tm_sec);
    }
    return 0;
}
