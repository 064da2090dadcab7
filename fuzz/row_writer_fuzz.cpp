// Fuzz target: the row writer's short paths (the stamp kept for a minute,
// the cells' one-decimal writer, the one reservation for a whole row)
// against its plain twin row_plain, which asks the clock and writes every
// cell afresh.
//
// The first byte chooses the zone (fuzz_zones.h) and a starting time near
// one of its changes of the UTC offset or a leap second; the second the
// buffer size (the smallest, where a row may not fit, or a large one) and
// the number of columns; the third and fourth which of them are written
// (the fourth's high bits also the decimal mark and the names' bytes:
// ASCII, UTF-8, Windows-1252 or broken UTF-8).
// Every further group of five bytes is one row: a step of the time (forwards
// mostly, sometimes back or far), then four bytes from which every column's
// reading is drawn: near a tie of one decimal, a reading of two decimals,
// any bit pattern, or an empty cell. Both writers must give the same bytes.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "conversion_state.h"
#include "fuzz_check.h"
#include "fuzz_zones.h"
#include "row_writer.h"
#include "string_sink.h"

namespace {

using testsupport::StringSink;

// Calendar times near changes of the zones' offsets, and a leap second.
constexpr std::int64_t kStarts[] = {
    1774745940,  // 2026-03-29 00:59 UTC: Berlin, London to summer time
    1792889940,  // 2026-10-25 00:59 UTC: back
    1483228740,  // 2016-12-31 23:59 UTC, before a leap second
    1414274340,  // 2014-10-25 21:59 UTC: Moscow lowers its offset
    1325239140,  // 2011-12-30 09:59 UTC: Apia skips a day
    1711846800,  // 2024-03-31 01:00 UTC
    57722400,    // 1971-10-31 02:00 UTC: London
    0,
};

std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 31;
    x *= 0x9E3779B97F4A7C15u;
    x ^= x >> 29;
    return x;
}

// A reading drawn from x; sets empty for an empty cell.
double reading(std::uint64_t x, unsigned char& empty) {
    empty = 0;
    const std::int64_t sign = (x >> 2) & 1 ? -1 : 1;
    switch (x & 3) {
        case 0: {  // a few steps of the last bit from (n + 1/2) / 10, n of any digit count below 10^10
            double v = (static_cast<double>((x >> 16) % fixdec::detail::kPow10Int[(x >> 8) % 11]) + 0.5) / 10.0;
            const int steps = static_cast<int>((x >> 3) & 15) - 8;
            for (int k = 0; k < (steps < 0 ? -steps : steps); ++k) v = std::nextafter(v, steps < 0 ? 0.0 : 1e300);
            return static_cast<double>(sign) * v;
        }
        case 1:  // a logger's reading of two decimals, scaled
            return static_cast<double>(sign * static_cast<std::int64_t>((x >> 8) % 2000000)) / 100.0 *
                   ((x >> 3) & 1 ? 1.0 : 0.1);
        case 2: {  // any bit pattern: infinities, NaNs, subnormals, huge values
            const std::uint64_t bits = mix(x);
            double v;
            std::memcpy(&v, &bits, sizeof v);
            return v;
        }
        default:
            empty = (x >> 3) % 4 == 0 ? 1 : 0;
            return static_cast<double>(sign) * std::ldexp(static_cast<double>(x >> 8), -static_cast<int>((x >> 3) % 64));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    static const bool quiet = (fuzzutil::silence_stdout(), true);
    (void)quiet;
    fuzzutil::use_zone(data[0] % fuzzutil::kZoneCount);
    std::int64_t t = kStarts[(data[0] / fuzzutil::kZoneCount) % (sizeof kStarts / sizeof kStarts[0])];
    const std::size_t buffer = data[1] & 1 ? 4096 : std::size_t{1} << 18;
    const int columns = 1 + (data[1] >> 1) % 12;
    const unsigned wanted = data[2] | static_cast<unsigned>(data[3]) << 8;
    const char decimal = data[3] & 0x10 ? ',' : '.';
    static constexpr const char* kNameEnds[4] = {"", "\xC3\xA4", "\xE4", "\xC3"};
    const char* const name_end = kNameEnds[(data[3] >> 5) & 3];

    tabwerk::ConversionState state;
    state.spalten = columns + 1;
    state.feld.assign(static_cast<std::size_t>(columns) + 1, tabwerk::Spalte{});
    for (int i = 1; i <= columns; ++i) {
        tabwerk::Spalte& s = state.feld[static_cast<std::size_t>(i)];
        std::memset(s.name, 'k', 150);  // long names: a narrow buffer's rows do not fit
        s.name[150] = static_cast<char>('0' + i % 10);
        std::memcpy(s.name + 151, name_end, std::strlen(name_end));
        s.ausgabe = (wanted >> (i - 1)) & 1;
    }
    state.werte.assign(static_cast<std::size_t>(columns) + 1, 0.0);
    state.leer.assign(static_cast<std::size_t>(columns) + 1, 0);

    StringSink short_sink, plain_sink;
    {
        tabwerk::TableWriter short_writer(short_sink, buffer);
        tabwerk::TableWriter plain_writer(plain_sink, buffer);
        state.Dezimalzeichen = decimal == ',' ? 44 : 0;
        short_writer.header(state);
        plain_writer.header(state);
        for (std::size_t i = 4; i + 5 <= size; i += 5) {
            const std::uint8_t step = data[i];
            if (step < 170) {
                t += step % 3 == 0 ? step / 3 : 1;  // one second mostly, up to about a minute
            } else if (step < 220) {
                t += (step - 169) * 613;  // minutes to hours
            } else if (step < 245) {
                t -= step - 219;  // back
            } else {
                t += (step - 244) * 86399;  // days
            }
            if (t < 0) t = 0;
            if (t > 2147483647) t = 2147483647;
            std::uint64_t x = 0;
            for (int k = 1; k <= 4; ++k) x = x << 8 | data[i + static_cast<std::size_t>(k)];
            for (int c = 1; c <= columns; ++c) {
                x = mix(x + static_cast<std::uint64_t>(c));
                state.werte[static_cast<std::size_t>(c)] = reading(x, state.leer[static_cast<std::size_t>(c)]);
            }
            short_writer.row(t, state);
            plain_writer.row_plain(t, state);
        }
        FUZZ_REQUIRE(short_writer.finish());
        FUZZ_REQUIRE(plain_writer.finish());
    }
    FUZZ_REQUIRE(short_sink.bytes == plain_sink.bytes);
    return 0;
}
