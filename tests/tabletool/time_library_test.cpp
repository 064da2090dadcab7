// Conversions side by side must each get the zone answers of a process that
// converts its file alone: glibc's mktime answers a doubled hour from the
// state its previous call left, and the conversions' calls interleave.
#include "time_library.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "local_zone.h"

namespace {

#ifndef _WIN32
struct Ask {
    int y, mo, d, h, mi, s;
};

std::tm fields(const Ask& a) {
    std::tm tm{};
    tm.tm_year = a.y - 1900;
    tm.tm_mon = a.mo - 1;
    tm.tm_mday = a.d;
    tm.tm_hour = a.h;
    tm.tm_min = a.mi;
    tm.tm_sec = a.s;
    return tm;
}

// The answers of plain mktime calls in a process that makes no other.
std::vector<long long> alone(const std::vector<Ask>& asks) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        for (const Ask& a : asks) {
            std::tm tm = fields(a);
            const long long t = std::mktime(&tm);
            if (write(fds[1], &t, sizeof t) != sizeof t) _exit(1);
        }
        _exit(0);
    }
    close(fds[1]);
    std::vector<long long> got(asks.size());
    std::size_t n = 0;
    for (long long& t : got) n += static_cast<std::size_t>(read(fds[0], &t, sizeof t)) == sizeof t;
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (n != asks.size()) got.clear();
    return got;
}

// Moscow lowered its standard offset by an hour on 26 October 2014, so
// 01:00 to 01:59 happened twice; which one mktime gives depends on the offset
// it found last. Sequences that leave it at +4, at +3, and ask the doubled
// hour first, as a fresh process would.
const std::vector<std::vector<Ask>> kSequences = {
    {{2014, 10, 20, 12, 0, 0}, {2014, 10, 26, 1, 30, 0}, {2014, 10, 26, 1, 59, 59}, {2014, 10, 25, 23, 0, 0},
     {2014, 10, 26, 1, 0, 0}},
    {{2014, 11, 20, 12, 0, 0}, {2014, 10, 26, 1, 30, 0}, {2014, 10, 26, 1, 10, 62}, {2014, 10, 26, 1, 59, 59}},
    {{2014, 10, 26, 1, 30, 0}, {2014, 10, 26, 1, 45, 0}, {2014, 10, 24, 30, 0, 0}, {2014, 10, 26, 1, 5, 0}},
    {{2014, 10, 26, 1, 20, 0}, {2015, 1, 1, 0, 0, 0}, {2014, 10, 26, 1, 20, 0}},
};

TEST(TimeLibrary, InterleavedConversionsAnswerAsAlone) {
    testsupport::ZoneScope zone("Europe/Moscow");
    if (!zone.active()) GTEST_SKIP() << zone.why();
    std::vector<std::vector<long long>> want;
    for (const auto& seq : kSequences) {
        want.push_back(alone(seq));
        ASSERT_EQ(want.back().size(), seq.size());
    }
    // The doubled hour's answers differ between the sequences, or the check
    // would not see a state that went astray.
    ASSERT_NE(want[0][1], want[1][1]);

    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<tabwerk::MktimeState> states(kSequences.size());
        std::vector<std::size_t> next(kSequences.size(), 0);
        std::size_t left = 0;
        for (const auto& seq : kSequences) left += seq.size();
        for (; left > 0; --left) {
            std::size_t c;
            do c = rng() % kSequences.size();
            while (next[c] == kSequences[c].size());
            const std::size_t i = next[c]++;
            std::int64_t t = -1;
            tabwerk::library_mktime(states[c], fields(kSequences[c][i]), t);
            ASSERT_EQ(t, want[c][i]) << "round " << round << ", sequence " << c << ", call " << i;
        }
    }
}
#endif

}  // namespace
