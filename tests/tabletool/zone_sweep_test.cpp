// Every zone of the system's time zone data: lines crowded around each change
// of the UTC offset from 1970 to 2038, converted by the calendar caches in
// file order, must give what mktime and localtime_r give when called for each
// line. Where an hour of standard time happens twice, mktime's choice depends
// on its previous call, so both runs start from a fresh process's state and
// the caches must keep the library's order of calls as it would be line by
// line.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calendar.h"
#include "time_library.h"

namespace {

struct Fields {
    int y, mo, d, h, mi, s;
};

Fields fields_of(std::int64_t local) {
    std::int64_t y;
    int mo, d;
    const std::int64_t days = local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
    tabwerk::civil_from_days(days, y, mo, d);
    const int sod = static_cast<int>(local - days * 86400);
    return {static_cast<int>(y), mo, d, sod / 3600, sod / 60 % 60, sod % 60};
}

long offset_at(std::int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    return tm.tm_gmtoff;
}

std::vector<std::string> zone_names() {
    std::vector<std::string> names;
    std::ifstream in("/usr/share/zoneinfo/tzdata.zi");
    std::string line;
    while (std::getline(in, line))
        if (line.size() > 2 && line[0] == 'Z' && line[1] == ' ') {
            std::istringstream words(line.substr(2));
            std::string name;
            words >> name;
            names.push_back(name);
        }
    return names;
}

// Local standard times to convert: for every change of the offset, every
// ten minutes from two hours before the earlier of the two wall clocks to two
// hours after the later one, and the same lines once more backwards.
std::vector<Fields> lines_around_changes() {
    std::vector<Fields> lines;
    const std::int64_t from = 0, to = 2147483647;
    const std::int64_t step = 2 * 86400;
    long before = offset_at(from);
    for (std::int64_t t = from; t < to;) {
        const std::int64_t next = t + step < to ? t + step : to;
        const long after = offset_at(next);
        if (after != before) {
            std::int64_t lo = t, hi = next;  // the change lies in (lo, hi]
            while (hi - lo > 1) {
                const std::int64_t mid = lo + (hi - lo) / 2;
                (offset_at(mid) == before ? lo : hi) = mid;
            }
            const long o1 = offset_at(lo), o2 = offset_at(hi);
            const std::int64_t first = hi + (o1 < o2 ? o1 : o2) - 7200;
            const std::int64_t last = hi + (o1 < o2 ? o2 : o1) + 7200;
            const std::size_t begin = lines.size();
            for (std::int64_t l = first - first % 600; l <= last; l += 600) lines.push_back(fields_of(l));
            for (std::size_t i = lines.size(); i-- > begin;) lines.push_back(lines[i]);
            t = hi;
            before = o2;
            continue;
        }
        t = next;
    }
    return lines;
}

// Both runs start as a fresh process does.
void reset_library() { tabwerk::fresh_library_state(); }

std::string row(std::int64_t t, bool ok) {
    if (!ok) return "-";
    char text[64];
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    std::snprintf(text, sizeof text, "%lld %02d.%02d.%04d;%02d:%02d:%02d", static_cast<long long>(t), tm.tm_mday,
                  tm.tm_mon + 1, tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

std::string cached_row(tabwerk::LocalTime& lt, std::int64_t t, bool ok) {
    if (!ok) return "-";
    tabwerk::LocalFields f{};
    lt.at(t, f);
    char text[64];
    std::snprintf(text, sizeof text, "%lld %02d.%02d.%04d;%02d:%02d:%02d", static_cast<long long>(t), f.day, f.month,
                  f.year, f.hour, f.minute, f.second);
    return text;
}

TEST(ZoneSweep, CachesGiveTheLibrarysAnswersLineByLine) {
    const std::vector<std::string> zones = zone_names();
    if (zones.empty()) GTEST_SKIP() << "no /usr/share/zoneinfo/tzdata.zi";
    const char* saved = std::getenv("TZ");
    const std::string saved_tz = saved != nullptr ? saved : "";
    int differing = 0;
    for (const std::string& zone : zones) {
        setenv("TZ", zone.c_str(), 1);
        tzset();
        const std::vector<Fields> lines = lines_around_changes();

        std::vector<std::string> want;
        want.reserve(lines.size());
        reset_library();
        for (const Fields& f : lines) {
            std::tm tm{};
            tm.tm_year = f.y - 1900;
            tm.tm_mon = f.mo - 1;
            tm.tm_mday = f.d;
            tm.tm_hour = f.h;
            tm.tm_min = f.mi;
            tm.tm_sec = f.s;
            const std::time_t r = std::mktime(&tm);
            want.push_back(row(r, r != static_cast<std::time_t>(-1)));
        }

        reset_library();
        tabwerk::StandardTime st;
        tabwerk::LocalTime lt;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Fields& f = lines[i];
            std::int64_t t = 0;
            const bool ok = st.to_time(f.y, f.mo, f.d, f.h, f.mi, f.s, t);
            const std::string got = cached_row(lt, t, ok);
            if (got != want[i]) {
                ADD_FAILURE() << zone << ": line " << i << " " << f.d << '.' << f.mo << '.' << f.y << ' ' << f.h
                              << ':' << f.mi << ':' << f.s << " gives " << got << ", line by line " << want[i];
                ++differing;
                break;
            }
        }
        if (differing > 5) break;
    }
    if (saved != nullptr) setenv("TZ", saved_tz.c_str(), 1); else unsetenv("TZ");
    tzset();
}

}  // namespace
