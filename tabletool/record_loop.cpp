#include "record_loop.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "calendar.h"
#include "number_scan.h"
#include "row_writer.h"
#include "tabwerk_state.h"

namespace tabwerk {
namespace {

inline char* find(char* p, char* end, char c) {
    return static_cast<char*>(std::memchr(p, c, static_cast<std::size_t>(end - p)));
}

// "%d<sep>%d<sep>%d" over [p, end), as the formatted input reads it: white
// space before each number, the literal characters exactly.
int scan_triple(const char* p, const char* end, char lit, int v[3]) {
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            if (p >= end || *p != lit) return k;
            ++p;
        }
        const IntScan s = scan_int(p, end);
        if (!s.ok) return k;
        v[k] = s.value;
        p = s.stop;
    }
    return 3;
}

}  // namespace

bool record_loop(LineReader& in, int separator) {
    const char sep = static_cast<char>(separator);
    const int columns = spalten;
    // Readings needed per line: slots 1 .. spalten-1; whether each is written.
    std::vector<unsigned char> wanted(static_cast<std::size_t>(std::max(columns, 1)), 0);
    for (int i = 1; i < columns; ++i) wanted[static_cast<std::size_t>(i)] = feld[static_cast<std::size_t>(i)].ausgabe != 0;
    // Separators after the first character a data line must hold: the line
    // end counts as one, and one more than the fields use is asked for.
    const std::size_t needed = static_cast<std::size_t>(columns) + 2;
    std::vector<char*> field_end(needed);

    StandardTime clock;
    bool have_previous = false;
    std::int64_t previous_time = 0;
    const std::int64_t gap = Minzeit;

    Line line{};
    while (in.next(line)) {
        if (!line.terminated) break;  // a last line without line end is not used
        char* const text = line.text;
        std::size_t len = line.len;
        if (separator != ',') std::replace(text, text + len, ',', '.');
        if (line.has_line_end) text[len++] = sep;
        char* const end = text + len;
        if (len == 0 || text[0] == sep) continue;  // no date field

        // Locate the separators; a line with too few is no data line.
        char* p = text;
        std::size_t found = 0;
        for (; found < needed; ++found) {
            char* s = find(p, end, sep);
            if (s == nullptr) break;
            field_end[found] = s;
            p = s + 1;
        }
        if (found < needed) continue;

        int date[3];
        if (scan_triple(text, field_end[0], '.', date) != 3) continue;
        int clock_fields[3] = {0, 0, 0};
        scan_triple(field_end[0] + 1, field_end[1], ':', clock_fields);
        std::int64_t t;
        if (!clock.to_time(date[2], date[1], date[0], clock_fields[0], clock_fields[1], clock_fields[2], t)) continue;
        if (t < 0 || t > 2147483647) continue;

        if (gap > 0 && have_previous && t - previous_time > gap) Ausg(static_cast<int>(t - gap));

        double* const w = werte.data();
        unsigned char* const empty = leer.data();
        for (int i = 1; i < columns; ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            if (!wanted[k]) continue;
            const DecimalScan v = scan_decimal(field_end[k] + 1, field_end[k + 1]);
            if (v.ok) {
                const Spalte& s = feld[k];
                w[k] = static_cast<double>((static_cast<long double>(v.value) - s.offset) * static_cast<long double>(s.faktor));
                empty[k] = 0;
            } else {
                empty[k] = 1;
            }
        }
        Ausg(static_cast<int>(t));
        previous_time = t;
        have_previous = true;
    }
    return !in.failed();
}

}  // namespace tabwerk
