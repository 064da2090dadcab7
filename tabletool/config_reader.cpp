/*
 * Turns configuration lines into a ConversionState and lists the column definitions held in it.
 * read_config pulls lines from a LineReader and hands those with '=' to read_setting; of the
 * others, those with enough semicolons go to read_definition, whose result is appended to feld.
 * werte and leer run parallel to feld and are sized once the last line is in. print_listing then
 * walks feld through listing_row, to a file or to the console.
 */
#include "config_reader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "console.h"
#include "fixdec.h"
#include "number_scan.h"

namespace tabwerk {
namespace {

std::size_t count_of(const char* p, const char* end, char c) {
    return static_cast<std::size_t>(std::count(p, end, c));
}

// Key=value line. The key may carry one leading double quote.
void read_setting(const char* text, const char* eq, const char* end, ConversionState& c) {
    const char* key = text;
    if (key < eq && *key == '"') ++key;
    const std::size_t key_len = static_cast<std::size_t>(eq - key);
    // Length and bytes must both match, so case counts and a blank before '=' makes the key
    // unknown, which drops the line.
    auto is_key = [&](const char* name) { return key_len == std::strlen(name) && std::memcmp(key, name, key_len) == 0; };
    const bool is_separator = is_key("Separator");
    const bool is_decimal = is_key("Dezimalzeichen");
    if (!is_separator && !is_decimal && !is_key("Minzeit")) return;
    const IntScan v = scan_int(eq + 1, end);
    if (!v.ok) return;
    if (is_separator) {
        // A value outside 1..255 leaves the earlier separator in place.
        if (v.value >= 1 && v.value <= 255) c.separator = v.value;
    } else if (is_decimal) {
        c.Dezimalzeichen = v.value;
    } else {
        c.Minzeit = std::max(v.value, 0);
    }
}

// Name cell, then offset, faktor and ausgabe cells. text[0, len) is the line
// with decimal commas still in it.
Spalte read_definition(char* text, char* end) {
    Spalte s{};
    // The first ';' ends the name even between quotes, so the search for a closing quote stays
    // within the first cell.
    char* semi = static_cast<char*>(std::memchr(text, ';', static_cast<std::size_t>(end - text)));
    char* name_end = semi != nullptr ? semi : end;
    const char* name = text;
    if (name < name_end && *name == '"') {
        ++name;
        if (const void* q = std::memchr(name, '"', static_cast<std::size_t>(name_end - name)))
            name_end = static_cast<char*>(const_cast<void*>(q));
    }
    // A longer name is cut to leave the last byte of the zeroed array as its terminator.
    const std::size_t name_len = std::min<std::size_t>(static_cast<std::size_t>(name_end - name), sizeof s.name - 1);
    std::memcpy(s.name, name, name_len);
    if (semi == nullptr) return s;

    char* cell = semi + 1;
    // Changes the caller's line in place, from the second cell on: "0,5" becomes "0.5", while a
    // comma in the name stays.
    std::replace(cell, end, ',', '.');
    auto next_cell = [&](char*& c) {
        // After the last cell c rests on end, so cells missing from a short line come out as empty
        // ranges.
        char* stop = static_cast<char*>(std::memchr(c, ';', static_cast<std::size_t>(end - c)));
        char* cell_end = stop != nullptr ? stop : end;
        char* start = c;
        c = stop != nullptr ? stop + 1 : end;
        return std::pair<char*, char*>(start, cell_end);
    };
    auto [o0, o1] = next_cell(cell);
    if (const DecimalScan v = scan_decimal(o0, o1); v.ok) s.offset = v.value;
    auto [f0, f1] = next_cell(cell);
    if (const DecimalScan v = scan_decimal(f0, f1); v.ok) s.faktor = v.value;
    auto [a0, a1] = next_cell(cell);
    if (const IntScan v = scan_int(a0, a1); v.ok) s.ausgabe = v.value;
    return s;
}

}  // namespace

ConfigCounts read_config(LineReader& in, ConversionState& c) {
    ConfigCounts counts{0, 0, true};
    c.feld.clear();
    c.Dezimalzeichen = 0;
    Line line{};
    try {
        while (in.next(line)) {
            char* const text = line.text;
            char* const end = text + line.len;
            // The line end, replaced by ';', counts as one more ';' except in
            // the first position, which is never counted.
            const std::size_t semis = line.len > 0 ? count_of(text + 1, end, ';') : 0;
            if (semis > 2) ++counts.counted;
            // An '=' anywhere makes the line a setting: "a=b;1;2;3" raises counted but is never
            // stored.
            if (const char* eq = static_cast<const char*>(std::memchr(text, '=', line.len))) {
                read_setting(text, eq, end, c);
                continue;
            }
            // "a;1;2" has two semicolons: with a line end it reaches 3 and is stored, as a last
            // line without one it is skipped. counted ignores the line end, so it can differ from
            // stored.
            const std::size_t with_end = semis + (line.has_line_end && line.len > 0 ? 1 : 0);
            if (with_end <= 2) continue;
            c.feld.push_back(read_definition(text, end));
        }
        // Kept inside the try because these allocations can run out of memory too.
        c.werte.assign(c.feld.size(), 0.0);
        c.leer.assign(c.feld.size(), 0);
    } catch (const std::bad_alloc&) {
        // More definitions than the memory holds: the file cannot be read.
        std::vector<Spalte>().swap(c.feld);
        // Swapping with an empty temporary gives the memory back, which clear() would not; stored
        // and spalten then become 0.
        std::vector<double>().swap(c.werte);
        std::vector<unsigned char>().swap(c.leer);
        counts.read_ok = false;
    }
    // After a read error the definitions gathered so far stay in c; only read_ok tells the caller.
    if (in.failed()) counts.read_ok = false;
    counts.stored = static_cast<int>(c.feld.size());
    c.spalten = counts.stored;
    return counts;
}

namespace {

void listing_row(const ConversionState& c, int i, std::string& row) {
    char num[fixdec::kMaxFixedLen + 16];
    const Spalte& s = c.feld[static_cast<std::size_t>(i)];
    // Room for the longest int: 11 characters plus blank, newline and NUL make 14.
    char head[16];
    std::snprintf(head, sizeof head, "%4d ", i);
    row = head;
    const std::size_t name_len = std::strlen(s.name);
    // Right-aligns the name in 30 columns; a longer one is written whole and shifts the rest of
    // its row.
    if (name_len < 30) row.append(30 - name_len, ' ');
    row.append(s.name, name_len);
    row += ' ';
    row.append(num, fixdec::write_fixed_padded(num, s.offset, 6, 15));
    row += ' ';
    row.append(num, fixdec::write_fixed_padded(num, s.faktor, 6, 15));
    std::snprintf(head, sizeof head, " %3d\n", s.ausgabe);
    row += head;
}

}  // namespace

void print_listing(const ConversionState& c, std::FILE* out) {
    std::string row;
    // Starts at 1, so the first definition is not listed and a single one prints nothing.
    for (int i = 1; i < c.spalten; ++i) {
        listing_row(c, i, row);
        std::fwrite(row.data(), 1, row.size(), out);
    }
}

void print_listing(const ConversionState& c) {
    std::string row;
    for (int i = 1; i < c.spalten; ++i) {
        listing_row(c, i, row);
        console::write(row.data(), row.size());
    }
}

}  // namespace tabwerk
