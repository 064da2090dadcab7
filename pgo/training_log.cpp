// Writes the logger files the profile-guided build trains tabwerk on: the
// same bytes on every machine (a fixed seed, integer arithmetic only, no
// clock, no locale), so two builds from the same sources get the same
// profile.
//
//   training_log comma|semicolon RECORDS RAW CONFIG
//
// comma: the common shape (as bench/gen_raw.py writes it): ',' between the
//   fields, decimal points, a trailing separator, CR LF.
// semicolon: the other shape users have, ';' and decimal commas, the
//   separator named in the configuration.
// Both: one record a second in local standard time, twelve readings with
// none to three decimals, a restart line and a pause of seven minutes every
// 20 000 records, starting four hours before the change to summer time of
// 29 March 2026.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// xorshift64: the readings' noise, the same sequence everywhere.
struct Noise {
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    // A value in [0, n).
    int below(int n)
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(n));
    }
};

// One reading that wanders between lo and hi in steps up to step, counted
// in units of its last decimal.
struct Walk {
    long value, lo, hi, step;
    long next(Noise& noise)
    {
        value += noise.below(static_cast<int>(2 * step + 1)) - step;
        if (value < lo) value = lo + (lo - value);
        if (value > hi) value = hi - (value - hi);
        return value;
    }
};

void put_number(std::string& out, long v, int decimals, char point)
{
    if (v < 0) {
        out += '-';
        v = -v;
    }
    long scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    out += std::to_string(v / scale);
    if (decimals > 0) {
        out += point;
        std::string frac = std::to_string(v % scale);
        out.append(static_cast<std::size_t>(decimals) - frac.size(), '0');
        out += frac;
    }
}

void put2(std::string& out, int v)
{
    out += static_cast<char>('0' + v / 10);
    out += static_cast<char>('0' + v % 10);
}

int days_in_month(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

// Local standard time, advanced second by second.
struct Clock {
    int year = 2026, month = 3, day = 28, hour = 22, minute = 0, second = 0;
    void advance(int seconds)
    {
        second += seconds;
        minute += second / 60;
        second %= 60;
        hour += minute / 60;
        minute %= 60;
        day += hour / 24;
        hour %= 24;
        while (day > days_in_month(year, month)) {
            day -= days_in_month(year, month);
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
};

const char kChannels[] =
    "T_vorlauf;0;1;1\r\nT_ruecklauf;0;1;1\r\nT_aussen;-19,1;0,1;1\r\nFeuchte;0;0,1;1\r\n"
    "Druck;1000;1;1\r\nSpannung;0;0,001;1\r\nStrom;2,5;-2,5;1\r\nDrehzahl;0;1;0\r\n"
    "Leistung;0;0,01;1\r\nZaehler;0;1;0\r\nFluss;0,5;1,25;1\r\nStatus;0;1;0\r\n";

const char* const kNames[] = {"T_vorlauf", "T_ruecklauf", "T_aussen", "Feuchte", "Druck", "Spannung",
                              "Strom", "Drehzahl", "Leistung", "Zaehler", "Fluss", "Status"};

bool write_file(const char* path, const std::string& text)
{
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5 || (std::strcmp(argv[1], "comma") != 0 && std::strcmp(argv[1], "semicolon") != 0)) {
        std::fprintf(stderr, "usage: training_log comma|semicolon RECORDS RAW CONFIG\n");
        return 2;
    }
    const bool comma = std::strcmp(argv[1], "comma") == 0;
    const char sep = comma ? ',' : ';';
    const char point = comma ? '.' : ',';
    const long records = std::strtol(argv[2], nullptr, 10);

    std::string config = "Kanal;Offset;Faktor;Ausgabe\r\n";
    if (!comma) config += "\"Separator=59\";;;\r\n";
    config += "Minzeit=60\r\n";
    config += kChannels;

    // Readings in units of their last decimal, with that many decimals.
    Walk walks[12] = {
        {4500, 3000, 6000, 7},       {3650, 2200, 5200, 6},    {50, -150, 250, 2},
        {700, 500, 900, 5},          {101320, 100900, 101700, 4}, {12650, 11750, 12650, 3},
        {2500, 2500, 3400, 9},       {1400, 1400, 1700, 6},    {220000, 190000, 250000, 150},
        {100000, 100000, 100000, 0}, {500, 500, 1500, 11},     {0, 0, 3, 1},
    };
    const int decimals[12] = {2, 2, 1, 0, 2, 0, 3, 0, 2, 0, 3, 0};

    std::string raw = "Datum";
    raw += sep;
    raw += "Zeit";
    for (const char* name : kNames) {
        raw += sep;
        raw += name;
    }
    raw += "\r\n";
    Noise noise;
    Clock clock;
    for (long n = 0; n < records; ++n) {
        put2(raw, clock.day);
        raw += '.';
        put2(raw, clock.month);
        raw += '.';
        raw += std::to_string(clock.year);
        raw += sep;
        put2(raw, clock.hour);
        raw += ':';
        put2(raw, clock.minute);
        raw += ':';
        put2(raw, clock.second);
        for (int i = 0; i < 12; ++i) {
            raw += sep;
            // The meter counts up one a record.
            const long v = i == 9 ? walks[i].value + n : walks[i].next(noise);
            put_number(raw, v, decimals[i], point);
        }
        raw += sep;
        raw += "\r\n";
        if ((n + 1) % 20000 == 0) {
            raw += "Logger neu gestartet\r\n";
            clock.advance(7 * 60);
        }
        clock.advance(1);
    }
    if (!write_file(argv[3], raw) || !write_file(argv[4], config)) {
        std::fprintf(stderr, "training_log: cannot write %s or %s\n", argv[3], argv[4]);
        return 1;
    }
    return 0;
}
