// The calendar caches must give exactly what mktime and localtime_r give,
// in zones with daylight saving time, half-hour shifts, changes of the
// standard offset and leap seconds.
#include "calendar.h"
#include "time_library.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "local_zone.h"
#include "platform.h"

namespace {

// Each test runs once per zone name. ZoneScope holds the process in that zone for the length of
// one test, and a zone that does not become active skips the test instead of comparing results
// from the wrong zone.
class Zone : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        zone_ = std::make_unique<testsupport::ZoneScope>(GetParam());
        if (!zone_->active()) GTEST_SKIP() << zone_->why();
    }
    // Releases the zone before the next parameter sets its own, since the zone is state of the
    // whole process.
    void TearDown() override { zone_.reset(); }
    std::unique_ptr<testsupport::ZoneScope> zone_;
};

// The reference answer. A result of -1 counts as failure although it is also the instant
// 1969-12-31 23:59:59 UTC, so the cache has to report that second as a failure too. t is written
// in both cases and means something only when true is returned.
bool library_time(int y, int mo, int d, int h, int mi, int s, std::int64_t& t) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // 0 tells mktime to read the fields as standard time, also in summer; -1 would let it choose.
    tm.tm_isdst = 0;
    const std::time_t r = std::mktime(&tm);
    t = r;
    return r != static_cast<std::time_t>(-1);
}

struct Request {
    int y, mo, d, h, mi, s;
};

// mktime picks between the two instants of a doubled hour, and answers for
// local times that never happen, by what its previous call found: the
// library's answers are taken for the whole sequence first, then the cache's,
// both from a fresh process's state.
void expect_standard_times(const std::vector<Request>& requests) {
    std::vector<std::int64_t> want(requests.size());
    std::vector<bool> want_ok(requests.size());
    tabwerk::fresh_library_state();
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const Request& r = requests[i];
        std::int64_t t = 0;
        want_ok[i] = library_time(r.y, r.mo, r.d, r.h, r.mi, r.s, t);
        want[i] = t;
    }
    tabwerk::fresh_library_state();
    // One object serves the whole sequence, so later requests meet whatever earlier ones left in
    // the cache. A new object per request would not test that.
    tabwerk::StandardTime st;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const Request& r = requests[i];
        std::int64_t got = 0;
        const bool ok = st.to_time(r.y, r.mo, r.d, r.h, r.mi, r.s, got);
        ASSERT_EQ(ok, want_ok[i]) << r.y << '-' << r.mo << '-' << r.d << ' ' << r.h << ':' << r.mi << ':' << r.s;
        if (ok) {
            ASSERT_EQ(got, want[i]) << r.y << '-' << r.mo << '-' << r.d << ' ' << r.h << ':' << r.mi << ':' << r.s;
        }
    }
}

// An ASSERT leaves only this helper, not the test that called it, so callers in a loop have to
// check HasFatalFailure() themselves.
void expect_local_time(tabwerk::LocalTime& lt, std::int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    ASSERT_TRUE(tabwerk::platform::local_time(tt, tm));
    tabwerk::LocalFields f{};
    lt.at(t, f);
    ASSERT_EQ(f.year, tm.tm_year + 1900) << t;
    ASSERT_EQ(f.month, tm.tm_mon + 1) << t;
    ASSERT_EQ(f.day, tm.tm_mday) << t;
    ASSERT_EQ(f.hour, tm.tm_hour) << t;
    ASSERT_EQ(f.minute, tm.tm_min) << t;
    ASSERT_EQ(f.second, tm.tm_sec) << t;
}

// Consecutive records, as a logger writes them, through two years with their
// changes of daylight saving time.
TEST_P(Zone, StandardTimeMatchesMktimeAlongARecording) {
    std::vector<Request> requests;
    for (int y : {1996, 2010, 2011, 2037}) {
        // 366 days of quarter hours for each year; in a year of 365 days the last 96 records fall
        // on the next 1 January.
        for (std::int64_t k = 0; k < 366 * 24 * 4; ++k) {
            // A wall clock reading counted in seconds, not an instant. The extra 0 to 366 seconds
            // vary minutes and seconds while the sequence still rises: k = 7 gives 01:45:00, k = 8
            // gives 7200 + 61 seconds, which is 02:01:01.
            const std::int64_t local = tabwerk::days_from_civil(y, 1, 1) * 86400 + k * 900 + (k % 7) * 61;
            std::int64_t yy;
            int mo, d;
            tabwerk::civil_from_days(local / 86400, yy, mo, d);
            const int sod = static_cast<int>(local % 86400);
            requests.push_back({static_cast<int>(yy), mo, d, sod / 3600, sod / 60 % 60, sod % 60});
        }
    }
    expect_standard_times(requests);
}

TEST_P(Zone, StandardTimeMatchesMktimeAnywhere) {
    std::vector<Request> requests;
    // The fixed seed gives the same requests on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int i = 0; i < 30000; ++i) {
        const int y = 1969 + static_cast<int>(rng() % 71);
        // Every fifth request has months from -8 to 21, days from -20 to 59, hours from -10 to 39
        // and seconds from -50 to 149, which mktime carries over into the neighbouring fields. The
        // others can still name days such as 31 February.
        const bool odd = i % 5 == 0;  // fields outside their usual range too
        const int mo = odd ? static_cast<int>(rng() % 30) - 8 : 1 + static_cast<int>(rng() % 12);
        const int d = odd ? static_cast<int>(rng() % 80) - 20 : 1 + static_cast<int>(rng() % 31);
        const int h = odd ? static_cast<int>(rng() % 50) - 10 : static_cast<int>(rng() % 24);
        const int mi = static_cast<int>(rng() % 60);
        const int s = odd ? static_cast<int>(rng() % 200) - 50 : static_cast<int>(rng() % 60);
        requests.push_back({y, mo, d, h, mi, s});
    }
    expect_standard_times(requests);
}

TEST_P(Zone, LocalTimeMatchesLocaltime) {
    tabwerk::LocalTime lt;
    // 599 seconds is just under ten minutes, so the second of the minute moves on with each step
    // and the samples do not stay on round times.
    for (std::int64_t t = 820454400; t < 820454400 + 2 * 366 * 86400; t += 599) {  // 1996 and 1997
        expect_local_time(lt, t);
        if (HasFatalFailure()) return;
    }
    // After the rising walk the same LocalTime gets instants in random order, so jumps backwards
    // and across many years are covered as well.
    std::mt19937 rng(11);
    for (int i = 0; i < 30000; ++i) {
        expect_local_time(lt, static_cast<std::int64_t>(rng() % 2147483648u));
        if (HasFatalFailure()) return;
    }
    // The two ends of the range of a signed 32-bit time.
    expect_local_time(lt, 0);
    expect_local_time(lt, 2147483647);
}

INSTANTIATE_TEST_SUITE_P(Zones, Zone,
                         testing::Values("UTC", "Europe/Berlin", "America/New_York", "Australia/Lord_Howe",
                                         "Asia/Kolkata", "Pacific/Apia", "Europe/Dublin", "America/Sao_Paulo",
                                         "right/Europe/Berlin", "Antarctica/Troll"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names: Europe/Berlin becomes Europe_Berlin.
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == '/') c = '_';
                             return n;
                         });

TEST(CivilDays, RoundTrips) {
    // About 2190 years to either side of 1970, so years before 0 are included.
    for (std::int64_t days = -800000; days < 800000; days += 13) {
        std::int64_t y;
        int m, d;
        tabwerk::civil_from_days(days, y, m, d);
        ASSERT_EQ(tabwerk::days_from_civil(y, m, d), days);
    }
    // The round trip would also hold if both functions were shifted by the same number of days;
    // these two fixed dates rule that out. 2000-03-01 is 10957 days up to 1 January 2000 plus 31
    // and 29.
    EXPECT_EQ(tabwerk::days_from_civil(1970, 1, 1), 0);
    EXPECT_EQ(tabwerk::days_from_civil(2000, 3, 1), 11017);
}

}  // namespace
