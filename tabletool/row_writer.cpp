/*
 * Turns readings into lines of a semicolon-separated table, gathered in one buffer that goes to a
 * sink when room runs short and at the end. The header has to come first: it fixes the columns,
 * the decimal mark and the room a row needs, and the rows rely on all three. Rows within one clock
 * minute share a prepared stamp. A failed write is remembered while rows are still accepted, so it
 * shows only at the end.
 */
#include "row_writer.h"

#include <algorithm>
#include <cstring>

#include "console.h"
#include "fixdec.h"

namespace tabwerk {
namespace {

// [p, end) is well-formed UTF-8.
bool is_utf8(const char* p, const char* end) {
    const auto* q = reinterpret_cast<const unsigned char*>(p);
    const auto* const stop = reinterpret_cast<const unsigned char*>(end);
    while (q < stop) {
        if (*q < 0x80) {
            ++q;
            continue;
        }
        const std::size_t n = console::utf8_sequence(q, static_cast<std::size_t>(stop - q));
        if (n == 0) return false;
        q += n;
    }
    return true;
}

}  // namespace

TableWriter::TableWriter(std::FILE* out, std::size_t buffer_size)
    : stream_(out),
      out_(&stream_),
      buf_(std::make_unique_for_overwrite<char[]>(buffer_size < 4096 ? 4096 : buffer_size)),
      cur_(buf_.get()),
      limit_(buf_.get() + (buffer_size < 4096 ? 4096 : buffer_size)) {}

// The sink stays the caller's and must outlive the writer; stream_ goes unused, as all output
// passes through out_.
TableWriter::TableWriter(TableSink& out, std::size_t buffer_size)
    : stream_(nullptr),
      out_(&out),
      buf_(std::make_unique_for_overwrite<char[]>(buffer_size < 4096 ? 4096 : buffer_size)),
      cur_(buf_.get()),
      limit_(buf_.get() + (buffer_size < 4096 ? 4096 : buffer_size)) {}

void TableWriter::drain() {
    const std::size_t n = static_cast<std::size_t>(cur_ - buf_.get());
    // After the first failure nothing more is sent, yet the buffer is still emptied, so callers
    // keep getting room.
    if (n > 0 && ok_ && !out_->write(buf_.get(), n)) ok_ = false;
    cur_ = buf_.get();
}

void TableWriter::put(const char* s, std::size_t n) {
    while (n > 0) {
        // Drains only a full buffer, so at least one byte fits each turn and a text longer than
        // the buffer goes out in pieces.
        reserve(1);
        const std::size_t k = std::min(n, static_cast<std::size_t>(limit_ - cur_));
        std::memcpy(cur_, s, k);
        cur_ += k;
        s += k;
        n -= k;
    }
}

void TableWriter::header(const ConversionState& c) {
    decimal_ = c.Dezimalzeichen == 44 ? ',' : '.';
    wanted_.clear();
    bool utf8 = true, ascii = true;
    for (int i = 1; i < c.spalten; ++i) {
        const Spalte& s = c.feld[static_cast<std::size_t>(i)];
        if (s.ausgabe == 0) continue;
        wanted_.push_back(i);
        const std::size_t n = std::strlen(s.name);
        ascii = ascii && std::all_of(s.name, s.name + n, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        utf8 = utf8 && is_utf8(s.name, s.name + n);
    }
    // A German spreadsheet opens a table by double-click in Windows-1252
    // unless it starts with the mark.
    if (decimal_ == ',' && utf8 && !ascii) put("\xEF\xBB\xBF", 3);
    put("Datum;Zeit", 10);
    for (const int i : wanted_) {
        const Spalte& s = c.feld[static_cast<std::size_t>(i)];
        put(";", 1);
        put(s.name, std::strlen(s.name));
    }
    put("\r\n", 2);
    // Date and time, each cell with its ';', the line end.
    longest_row_ = sizeof date_ + 8 + wanted_.size() * (kCell + 1) + 2;
    // If false, cells tests the room before each cell and may drain in mid-row.
    whole_row_fits_ = longest_row_ <= static_cast<std::size_t>(limit_ - buf_.get());
}

void TableWriter::set_date(const LocalFields& lf) {
    if (lf.day_count == date_day_) return;
    char tmp[64];
    date_len_ = static_cast<std::size_t>(std::snprintf(tmp, sizeof tmp, "%02d.%02d.%04d;", lf.day, lf.month, lf.year));
    // A four-digit year gives 11 characters; a much longer one is cut to the 16 that date_ holds.
    date_len_ = std::min(date_len_, sizeof date_);
    std::memcpy(date_, tmp, date_len_);
    date_day_ = lf.day_count;
}

int TableWriter::new_minute(std::int64_t t) {
    LocalFields lf;
    clock_.at(t, lf);
    set_date(lf);
    std::memcpy(stamp_, date_, sizeof date_);
    char* p = stamp_ + date_len_;
    std::memcpy(p, fixdec::detail::kDigitPairs + 2 * lf.hour, 2);
    p[2] = ':';
    std::memcpy(p + 3, fixdec::detail::kDigitPairs + 2 * lf.minute, 2);
    p[5] = ':';
    stamp_len_ = date_len_ + 6;
    std::int64_t count;
    // With minute_first_ 1200, minute_count_ 60 and minute_second_ 0, row takes second 25 for t =
    // 1225 without asking the clock.
    clock_.minute(minute_first_, count, minute_second_);
    minute_count_ = static_cast<std::uint64_t>(count);
    return lf.second;
}

// Leaves stamp_ and its minute's range untouched, so calls of row may be mixed in.
void TableWriter::row_plain(std::int64_t t, const ConversionState& c) {
    LocalFields lf;
    clock_.at(t, lf);
    set_date(lf);
    char* p = start_row();
    std::memcpy(p, date_, sizeof date_);
    p += date_len_;
    std::memcpy(p, fixdec::detail::kDigitPairs + 2 * lf.hour, 2);
    p[2] = ':';
    std::memcpy(p + 3, fixdec::detail::kDigitPairs + 2 * lf.minute, 2);
    p[5] = ':';
    std::memcpy(p + 6, fixdec::detail::kDigitPairs + 2 * lf.second, 2);
    end_row<true>(p + 8, c);
}

// Needed after the last row, since no destructor drains the buffer. Once a write has failed, the
// sink is not flushed and the result stays false.
bool TableWriter::finish() {
    drain();
    if (ok_ && !out_->flush()) ok_ = false;
    return ok_;
}

}  // namespace tabwerk
