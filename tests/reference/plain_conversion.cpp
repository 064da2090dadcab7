/*
 * Builds the console text and the output table from the bytes of a configuration and a raw data
 * file. convert first reads the configuration into settings and columns, then writes the column
 * list and the table header, and last goes through the raw lines, which need the separator and the
 * columns found before. The first column entry counts in the totals and in the number of fields a
 * raw line must have, but is neither listed nor written. Values carry over from row to row, and a
 * rejected line leaves them as they were.
 */
#include "plain_conversion.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <vector>

#include "extended.h"
#include "fixdec.h"
#include "number_scan.h"

namespace reference {
namespace {

struct TextLine {
    std::string text;
    bool terminated;    // an LF ended it
    bool has_line_end;  // terminated, and no NUL cut the line end away
};

// Text mode: byte 26 ends the file, CR before LF is dropped, a NUL ends the
// line's text.
std::vector<TextLine> lines_of(std::string data) {
    data = data.substr(0, data.find('\x1A'));
    std::vector<TextLine> lines;
    std::size_t at = 0;
    // A final LF adds no empty line after it, and empty data gives no lines at all. Only the last
    // line can be unterminated.
    while (at < data.size()) {
        const std::size_t lf = data.find('\n', at);
        TextLine line;
        line.terminated = lf != std::string::npos;
        line.text = data.substr(at, line.terminated ? lf - at : std::string::npos);
        if (line.terminated && !line.text.empty() && line.text.back() == '\r') line.text.pop_back();
        const std::size_t nul = line.text.find('\0');
        line.has_line_end = line.terminated && nul == std::string::npos;
        if (nul != std::string::npos) line.text.resize(nul);
        lines.push_back(line);
        at = line.terminated ? lf + 1 : data.size();
    }
    return lines;
}

struct Column {
    std::string name;
    double offset = 0, faktor = 0;
    int ausgabe = 0;
};

// On failure v keeps its value, so callers can preset a default. Text after the number does not
// make the reading fail.
bool read_int(const std::string& s, int& v) {
    const tabwerk::IntScan r = tabwerk::scan_int(s.data(), s.data() + s.size());
    if (r.ok) v = r.value;
    return r.ok;
}

bool read_double(const std::string& s, double& v) {
    const tabwerk::DecimalScan r = tabwerk::scan_decimal_any(s.data(), s.data() + s.size());
    if (r.ok) v = r.value;
    return r.ok;
}

// Cells of s split at every c; the last one runs to the end.
std::vector<std::string> split(const std::string& s, char c) {
    std::vector<std::string> cells;
    std::size_t at = 0;
    for (std::size_t k; (k = s.find(c, at)) != std::string::npos; at = k + 1) cells.push_back(s.substr(at, k - at));
    cells.push_back(s.substr(at));
    return cells;
}

std::string exact(double v, int decimals) {
    char text[fixdec::kMaxFixedLen];
    // The result of write_exact bounds the string, so the buffer needs no terminator.
    return std::string(text, fixdec::detail::write_exact(text, v, decimals));
}

std::string right_aligned(const std::string& s, std::size_t width) {
    return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

// "%d.%d.%d" or "%d:%d:%d" over one field: how many numbers were read.
int read_triple(const std::string& field, char lit, int v[3]) {
    const char* p = field.data();
    const char* const end = p + field.size();
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            if (p == end || *p != lit) return k;
            ++p;
        }
        const tabwerk::IntScan s = tabwerk::scan_int(p, end);
        // The numbers read so far stay in v and the rest is untouched, so 12:30 read over three
        // zeros gives 12, 30, 0.
        if (!s.ok) return k;
        v[k] = s.value;
        p = s.stop;
    }
    return 3;
}

// Well-formed UTF-8 by decoding: each sequence's code point must need its
// length and be no surrogate and at most U+10FFFF.
bool is_utf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the length; 0 marks a stray continuation byte or a lead
        // byte of 0xF8 and above.
        const int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) return false;
        // The mask keeps the payload bits of the lead byte. For C3 A4 that is 3, and the loop then
        // gives 3 << 6 | 0x24 = 0xE4.
        std::uint32_t cp = len == 1 ? b : b & (0x7Fu >> len);
        for (int k = 1; k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((c >> 6) != 2) return false;
            cp = cp << 6 | (c & 0x3Fu);
        }
        // The least code point that needs each length: C0 80 decodes to 0, below 0x80, and is
        // refused as overlong.
        static constexpr std::uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += static_cast<std::size_t>(len);
    }
    return true;
}

}  // namespace

Conversion convert(const std::string& config, const std::string& raw) {
    Conversion out;
    int separator = 44, minzeit = 0, decimal = 0, counted = 0;
    std::vector<Column> columns;
    for (const TextLine& line : lines_of(config)) {
        const std::string& s = line.text;
        // The first character is left out of the count; the test for an empty line keeps begin() +
        // 1 within the string.
        const auto semis = s.empty() ? 0 : std::count(s.begin() + 1, s.end(), ';');
        if (semis > 2) ++counted;
        // A line with an equals sign is a setting, known or not, and never becomes a column,
        // though it may already have been counted above.
        if (const std::size_t eq = s.find('='); eq != std::string::npos) {
            std::string key = s.substr(0, eq);
            if (!key.empty() && key[0] == '"') key.erase(0, 1);
            int v;
            if (key == "Separator" && read_int(s.substr(eq + 1), v) && v >= 1 && v <= 255) separator = v;
            if (key == "Minzeit" && read_int(s.substr(eq + 1), v)) minzeit = std::max(v, 0);
            if (key == "Dezimalzeichen" && read_int(s.substr(eq + 1), v)) decimal = v;
            continue;
        }
        // The line end stands for one more separator: A;0;1 with its LF is a column whose ausgabe
        // stays 0, but without the LF it is dropped. counted leaves the line end out, so the two
        // totals printed can differ.
        if (semis + (line.has_line_end && !s.empty() ? 1 : 0) <= 2) continue;
        std::vector<std::string> cells = split(s, ';');
        Column c;
        c.name = cells[0];
        // With a closing quote at index q the name has q - 1 characters; without one the length is
        // huge and substr runs to the end.
        if (!c.name.empty() && c.name[0] == '"') c.name = c.name.substr(1, c.name.find('"', 1) - 1);
        c.name = c.name.substr(0, 199);
        // Comes after the name is taken, so commas in names stay while an offset of 0,5 reads as
        // 0.5.
        for (std::string& cell : cells) std::replace(cell.begin(), cell.end(), ',', '.');
        if (cells.size() > 1) read_double(cells[1], c.offset);
        if (cells.size() > 2) read_double(cells[2], c.faktor);
        if (cells.size() > 3) read_int(cells[3], c.ausgabe);
        columns.push_back(c);
    }

    const int spalten = static_cast<int>(columns.size());
    char text[64];
    std::snprintf(text, sizeof text, "%d Spalten\n %d gelesene Spalten\n", counted, spalten);
    out.console = text;
    for (int i = 1; i < spalten; ++i) {
        const Column& c = columns[static_cast<std::size_t>(i)];
        std::snprintf(text, sizeof text, "%4d ", i);
        out.console += text + right_aligned(c.name, 30) + ' ' + right_aligned(exact(c.offset, 6), 15) + ' ' +
                       right_aligned(exact(c.faktor, 6), 15);
        std::snprintf(text, sizeof text, " %3d\n", c.ausgabe);
        out.console += text;
    }
    out.console += "Beginne mit konvertieren...\n";

    const bool comma = decimal == 44;
    std::string names;
    for (int i = 1; i < spalten; ++i)
        if (columns[static_cast<std::size_t>(i)].ausgabe != 0) names += ";" + columns[static_cast<std::size_t>(i)].name;
    const bool all_ascii = std::all_of(names.begin(), names.end(), [](char c) { return (c & 0x80) == 0; });
    // The byte order mark needs all three: decimal comma, a non-ASCII name among the written
    // columns, and names that are valid UTF-8.
    out.table = comma && !all_ascii && is_utf8(names) ? "\xEF\xBB\xBF" : "";
    out.table += "Datum;Zeit" + names + "\r\n";

    const char sep = static_cast<char>(separator);
    std::vector<double> values(columns.size(), 0.0);
    std::vector<bool> empty(columns.size(), false);
    // Writes whatever values and empty hold at the moment of the call, so the caller decides by
    // order whether a row shows the old or the new readings.
    auto write_row = [&](std::int64_t t) {
        const std::time_t tt = static_cast<std::time_t>(t);
        std::tm tm{};
        localtime_r(&tt, &tm);
        std::snprintf(text, sizeof text, "%02d.%02d.%04d;%02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1,
                      tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
        out.table += text;
        for (int i = 1; i < spalten; ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            if (columns[k].ausgabe == 0) continue;
            out.table += ';';
            if (empty[k]) continue;
            std::string cell = exact(values[k], 1);
            if (comma) std::replace(cell.begin(), cell.end(), '.', ',');
            out.table += cell;
        }
        out.table += "\r\n";
    };

    bool have_previous = false;
    std::int64_t previous_time = 0;
    for (TextLine line : lines_of(raw)) {
        if (!line.terminated) break;
        std::string& s = line.text;
        // With another separator a comma can only be a decimal sign; with the comma as separator
        // it has to stay for split.
        if (separator != ',') std::replace(s.begin(), s.end(), ',', '.');
        // The line end closes the last field. With two columns, 15.01.2010,12:00:00,1, has three
        // commas and reaches the required four only through this.
        if (line.has_line_end) s += sep;
        if (s.empty() || s[0] == sep) continue;
        // Date, time, a field for each column, and one more separator.
        if (std::count(s.begin(), s.end(), sep) < spalten + 2) continue;
        const std::vector<std::string> fields = split(s, sep);
        // A missing or partial time is accepted and filled with zeros, whereas the date needs all
        // three numbers.
        int date[3], clock[3] = {0, 0, 0};
        if (read_triple(fields[0], '.', date) != 3) continue;
        read_triple(fields[1], ':', clock);

        // Works on copies because the date can still reject the line below; values and empty
        // change only once the time is valid.
        std::vector<double> next = values;
        std::vector<bool> next_empty = empty;
        for (int i = 1; i < spalten; ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            if (columns[k].ausgabe == 0) continue;
            double v;
            next_empty[k] = !read_double(fields[k + 1], v);
            if (!next_empty[k])
                next[k] = extended::scale(v, columns[k].offset, columns[k].faktor);
        }

        // Computed in 64 bits, since subtracting from a very small int would overflow before the
        // range check.
        const std::int64_t year = std::int64_t{date[2]} - 1900, month = std::int64_t{date[1]} - 1;
        if (year < INT32_MIN || year > INT32_MAX || month < INT32_MIN) continue;
        // tm_isdst stays 0, so mktime takes the clock as standard time, and it carries excess days
        // and minutes over into the next unit.
        std::tm tm{};
        tm.tm_mday = date[0];
        tm.tm_mon = static_cast<int>(month);
        tm.tm_year = static_cast<int>(year);
        tm.tm_hour = clock[0];
        tm.tm_min = clock[1];
        tm.tm_sec = clock[2];
        const std::time_t r = std::mktime(&tm);
        if (r == static_cast<std::time_t>(-1) || r < 0 || r > 2147483647) continue;
        const std::int64_t t = r;

        // After a long gap the old readings are repeated minzeit seconds before the new row, so
        // this must run before values is replaced. With minzeit 60, rows at 1000 and 1100 get one
        // at 1040 between them; a gap of exactly 60 gets none.
        if (minzeit > 0 && have_previous && t - previous_time > minzeit) write_row(t - minzeit);
        values = next;
        empty = next_empty;
        write_row(t);
        previous_time = t;
        have_previous = true;
    }
    return out;
}

}  // namespace reference
