#include "record_loop.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "calendar.h"
#include "date_time_scan.h"
#include "extended.h"
#include "field_shape.h"
#include "line_shape.h"
#include "number_scan.h"
#include "row_writer.h"

namespace tabwerk {
namespace {

inline char* find(char* p, char* end, char c) {
    if (p >= end) return nullptr;
    return static_cast<char*>(std::memchr(p, c, static_cast<std::size_t>(end - p)));
}

// find for the short fields of a data line: a few bytes by hand before the
// library call, whose start-up costs more than such a field.
inline char* find_near(char* p, char* end, char c) {
    char* const near = end - p > 16 ? p + 16 : end;
    for (; p < near; ++p)
        if (*p == c) return p;
    return find(p, end, c);
}

// A number scan cannot run over such a separator, so a field's end is where
// the scan of its number stopped when a separator stands there.
bool stops_numbers(char sep) {
    return !(is_space(sep) || (sep >= '0' && sep <= '9') || sep == '.' || sep == '+' || sep == '-' || sep == 'e' ||
             sep == 'E');
}

// What the loop does with one reading field, set up once from the column
// table: compact, so that a line's fields walk one small array.
struct Step {
    enum Use : unsigned char { skip, scale, as_read };
    std::size_t slot;
    Use use;  // scale and as_read are both stored as read; see Scaling
    FieldShape shape;  // the column's field in the line before
    std::size_t at = 0;  // where the field began in the last line walked

    // Stores a field's reading as read; a field without a number leaves
    // the value and marks it empty. The scaling comes once the whole line
    // is read (see Scaling).
    void take(const DecimalScan& v, double* w, unsigned char* empty) const {
        if (v.ok) w[slot] = v.value;
        empty[slot] = !v.ok;
    }
};

// The readings the table holds scaled: (reading - offset) * faktor with a
// 64-bit significand, rounded to double once (offset +0 and factor 1
// change no value, -0 included, so that scaling is left out). Done for a
// whole line after its fields are read: the scalings of a line do not
// wait on one another, nor on the reading of the next field.
struct Scaling {
    std::size_t slot;
    double offset;
    double faktor;
};

// A reading of a line of the shape of the last line whose fields all had
// their column's shapes: where that line had it, of its column's shape.
struct LineReading {
    std::size_t slot;
    std::size_t at;  // from the line's start
    const FieldShape* shape;
};

// A field's word may reach past the line's end into the bytes the reader
// keeps readable after it.
static_assert(FieldShape::kReadAhead <= LineReader::kReadAhead);

// record_loop, and with by_line false its plain twin.
bool loop(LineReader& in, ConversionState& c, TableWriter& tabelle, RowCounts* counts, bool by_line) {
    const int separator = c.separator;
    const char sep = static_cast<char>(separator);
    // Where no number can run over the separator, a reading's field ends
    // where the scan of its number stopped, and the line end (the separator
    // written over it, or the byte after a line cut by a NUL) stops every
    // scan.
    const bool fused = stops_numbers(sep);
    // A reader that changes the commas of its blocks as it reads them has
    // done it for every line, off the loop (see LineReader's Commas).
    const bool line_commas = separator != ',' && !in.changes_commas();
    // The fixed form holds digits, '.' and ':' between its separators.
    const bool fixed_form = fused && sep != ':';
    const int columns = c.spalten;
    std::vector<Step> steps;
    std::vector<Scaling> scalings;
    for (int i = 1; i < columns; ++i) {
        const Spalte& s = c.feld[static_cast<std::size_t>(i)];
        const bool as_read = std::bit_cast<std::uint64_t>(s.offset) == 0 && s.faktor == 1.0;
        const Step::Use use = s.ausgabe == 0 ? Step::skip : as_read ? Step::as_read : Step::scale;
        steps.push_back({static_cast<std::size_t>(i), use, {}});
        if (use == Step::scale) scalings.push_back({static_cast<std::size_t>(i), s.offset, s.faktor});
    }
    // A data line holds spalten + 2 separators after its first character, the
    // line end counted as one: date and time end at the first two, reading i
    // at separator i + 2, and one more is asked for after the last reading.
    const bool needs_extra = columns >= 1;
    // Readings are scanned into the spare tables and swapped in once the line
    // proves to be a data line: a gap row still repeats the previous record.
    std::vector<double> spare(c.werte.size());
    std::vector<unsigned char> spare_empty(c.leer.size());

    // The last line walked field by field whose every field had its
    // column's shape, while no column's shape has changed since: a line of
    // its shape (digits where it had digits, every other byte as there) has
    // each field where it had it, of the same shape.
    LineShape line_shape;
    std::size_t line_date_end = 0;  // where its date and time ended
    std::vector<LineReading> line_readings;
    line_readings.reserve(steps.size());

    DateTimeReader date_time(sep, fixed_form);
    StandardTime clock;
    bool have_previous = false;
    std::int64_t previous_time = 0;
    const std::int64_t gap = c.Minzeit;

    // Counted in locals: a store through counts each line would be reloaded.
    unsigned long long lines = 0;
    unsigned long long data_rows = 0;
    unsigned long long gap_rows = 0;
    Line line{};
    while (in.next(line)) {
        ++lines;
        if (!line.terminated) break;  // a last line without line end is not used
        char* const text = line.text;
        std::size_t len = line.len;
        if (line_commas) commas_to_points(text, text + len);
        if (line.has_line_end) text[len++] = sep;
        char* const end = text + len;
        if (len == 0 || text[0] == sep) continue;  // no date field

        DateTime dt{};
        const char* after;
        if (!date_time.read(text, end, dt, after)) continue;
        char* p = text + (after - text);

        // Local pointers: the stores through unsigned char* below would
        // otherwise make the compiler reload the vectors' data each field.
        double* const w = spare.data();
        unsigned char* const empty = spare_empty.data();
        Step* const first = steps.data();
        Step* const last = first + steps.size();
        bool complete = true;
        if (fused && by_line && len == line_shape.length() && static_cast<std::size_t>(after - text) == line_date_end &&
            line_shape.fits(text, len)) {
            for (const LineReading& r : line_readings) {
                w[r.slot] = r.shape->reading_at(text + r.at);
                empty[r.slot] = 0;
            }
        } else if (fused) {
            // A field that has its column's shape of the line before is
            // read at once; any other the plain way, which then teaches
            // the column its shape.
            bool by_shape = true;
            for (Step* st = first; st != last; ++st) {
                st->at = static_cast<std::size_t>(p - text);
                const char* field_end;
                if (st->use == Step::skip) {
                    field_end = st->shape.skip(p, end, sep);
                    if (field_end == nullptr) {
                        by_shape = false;
                        field_end = find_near(p, end, sep);
                        if (field_end != nullptr) st->shape.learn_skip(p, field_end);
                    }
                } else {
                    double v;
                    if (st->shape.read(p, end, sep, field_end, v)) {
                        st->take({field_end, v, true}, w, empty);
                    } else {
                        by_shape = false;
                        // No field fits a shape at the line's end.
                        if (p >= end) {
                            complete = false;
                            break;
                        }
                        const FieldScan f = scan_field(p, end, sep);
                        field_end = f.sep_at;
                        if (field_end != nullptr) {
                            st->take({f.sep_at, f.value, f.ok}, w, empty);
                            st->shape.learn_reading(p, field_end);
                        }
                    }
                }
                if (field_end == nullptr) {
                    complete = false;
                    break;
                }
                p += field_end - p + 1;
            }
            complete = complete && !(needs_extra && find_near(p, end, sep) == nullptr);
            if (by_line) {
                const bool taken = complete && by_shape;
                line_shape.take(text, taken ? len : 0);
                if (taken) {
                    line_date_end = static_cast<std::size_t>(after - text);
                    line_readings.clear();
                    for (const Step* st = first; st != last; ++st)
                        if (st->use != Step::skip) line_readings.push_back({st->slot, st->at, &st->shape});
                }
            }
        } else {
            for (const Step* st = first; st != last; ++st) {
                char* const field_end = find_near(p, end, sep);
                if (field_end == nullptr) {
                    complete = false;
                    break;
                }
                if (st->use != Step::skip) st->take(scan_decimal(p, field_end), w, empty);
                p = field_end + 1;
            }
            complete = complete && !(needs_extra && find_near(p, end, sep) == nullptr);
        }
        if (!complete) continue;
        for (const Scaling& sc : scalings)
            if (!empty[sc.slot]) w[sc.slot] = extended::scale(w[sc.slot], sc.offset, sc.faktor);

        std::int64_t t;
        if (!clock.to_time(dt.date[2], dt.date[1], dt.date[0], dt.clock[0], dt.clock[1], dt.clock[2], t)) continue;
        if (t < 0 || t > 2147483647) continue;

        if (gap > 0 && have_previous && t - previous_time > gap) {
            Ausg(tabelle, c, static_cast<int>(t - gap));
            ++gap_rows;
        }
        c.werte.swap(spare);
        c.leer.swap(spare_empty);
        Ausg(tabelle, c, static_cast<int>(t));
        ++data_rows;
        previous_time = t;
        have_previous = true;
    }
    if (counts != nullptr) *counts = {data_rows, gap_rows, lines - data_rows};
    return !in.failed();
}

}  // namespace

bool record_loop(LineReader& in, ConversionState& c, TableWriter& tabelle, RowCounts* counts) {
    return loop(in, c, tabelle, counts, true);
}

bool record_loop_plain(LineReader& in, ConversionState& c, TableWriter& tabelle, RowCounts* counts) {
    return loop(in, c, tabelle, counts, false);
}

}  // namespace tabwerk
