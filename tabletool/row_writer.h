// The output table: header row and data rows, ';' between cells, CR LF line
// ends, readings with one decimal and a decimal point or comma.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "calendar.h"
#include "conversion_state.h"
#include "fixdec.h"

namespace tabwerk {

// Where the table's bytes go, a block at a time.
class TableSink {
public:
    // All n bytes, or false.
    virtual bool write(const char* data, std::size_t n) = 0;
    virtual bool flush() = 0;

protected:
    ~TableSink() = default;
};

// A sink that writes to a stream.
class StreamSink final : public TableSink {
public:
    explicit StreamSink(std::FILE* out) : out_(out) {}
    bool write(const char* data, std::size_t n) override { return std::fwrite(data, 1, n, out_) == n; }
    bool flush() override { return std::fflush(out_) == 0; }

private:
    std::FILE* out_;
};

// Buffered writer of the table. Keeps the first write error.
class TableWriter {
public:
    explicit TableWriter(std::FILE* out, std::size_t buffer_size = std::size_t{1} << 18);
    explicit TableWriter(TableSink& out, std::size_t buffer_size = std::size_t{1} << 18);
    TableWriter(const TableWriter&) = delete;
    TableWriter& operator=(const TableWriter&) = delete;

    // Wanted columns and the readings' decimal mark (',' for
    // Dezimalzeichen=44, else '.') are taken from c once, here; with ',' a
    // header of UTF-8 names (not all ASCII) starts with the byte order mark,
    // which tells a spreadsheet the charset.
    void header(const ConversionState& c);
    // One data row for calendar time t from c's werte (and leer), c the
    // state header was given.
    void row(std::int64_t t, const ConversionState& c);
    // The same row, built plainly: the clock asked and the stamp and every
    // cell written afresh. row's twin for the differential checks.
    void row_plain(std::int64_t t, const ConversionState& c);
    // Writes out what is buffered; false if any write failed.
    bool finish();

private:
    void reserve(std::size_t n) {
        if (static_cast<std::size_t>(limit_ - cur_) < n) drain();
    }
    void drain();
    void put(const char* s, std::size_t n);
    // Room for a row, and where it starts. The row is built through a local
    // pointer: stores through char* would make the compiler reload the
    // members after every byte.
    char* start_row() {
        reserve(whole_row_fits_ ? longest_row_ : sizeof date_ + 8 + kCell + 2);
        return cur_;
    }
    // The row's cells from c's readings, and its line end, from p (after
    // the stamp) on: the fast cells for row, the plain ones for row_plain.
    template <bool kPlain>
    void end_row(char* p, const ConversionState& c);
    // end_row for one decimal mark: the comma's pass costs the point's
    // tables nothing.
    template <bool kPlain, bool kComma>
    void cells(char* p, const ConversionState& c);
    // date_ and date_len_ for lf's day, unless they hold it already.
    void set_date(const LocalFields& lf);
    // Asks the clock for t: the stamp of its minute, "DD.MM.YYYY;hh:mm:",
    // and the seconds that minute covers. Returns t's seconds field.
    int new_minute(std::int64_t t);

    StreamSink stream_;
    TableSink* out_;
    std::unique_ptr<char[]> buf_;  // not zero-filled: only what is written is touched
    char* cur_;
    char* limit_;
    bool ok_ = true;
    // Room a cell may take; the longest row, and whether the buffer holds it.
    static constexpr std::size_t kCell = fixdec::kMaxFixedLen + 1;
    std::vector<int> wanted_;
    std::size_t longest_row_ = 0;
    bool whole_row_fits_ = false;
    char decimal_ = '.';
    LocalTime clock_;
    std::int64_t date_day_ = INT64_MIN;
    char date_[16] = {};  // "DD.MM.YYYY;" of date_day_, copied whole
    std::size_t date_len_ = 0;
    // row's stamp: date and "hh:mm:" of the clock's current minute, copied
    // whole, and the times it holds for (see LocalTime::minute).
    char stamp_[sizeof date_ + 8] = {};
    std::size_t stamp_len_ = 0;
    std::int64_t minute_first_ = 0;
    std::uint64_t minute_count_ = 0;
    int minute_second_ = 0;
};

// The row writer the record loop calls for every regular row and gap row:
// the row of time t from the readings c holds, into the run's table.
inline void Ausg(TableWriter& tabelle, const ConversionState& c, int t) { tabelle.row(t, c); }

template <bool kPlain>
inline void TableWriter::end_row(char* p, const ConversionState& c) {
    if (decimal_ == ',')
        cells<kPlain, true>(p, c);
    else
        cells<kPlain, false>(p, c);
}

template <bool kPlain, bool kComma>
inline void TableWriter::cells(char* p, const ConversionState& c) {
    const double* const w = c.werte.data();
    const unsigned char* const empty = c.leer.data();
    const auto cell = [&p, w, empty](int i) {
        *p++ = ';';
        if (empty[i]) return;
        if constexpr (kPlain)
            p += fixdec::write_tenths_plain(p, w[i]);
        else
            p += fixdec::write_tenths(p, w[i]);
        if constexpr (kComma) {
            if (p[-2] == '.') p[-2] = ',';  // inf and nan have none
        }
    };
    if (whole_row_fits_) {
        // Room for the longest row was made above: no test per cell.
        for (const int i : wanted_) cell(i);
    } else {
        const char* limit = limit_;
        for (const int i : wanted_) {
            if (static_cast<std::size_t>(limit - p) < kCell + 2) {
                cur_ = p;
                drain();
                p = cur_;
                limit = limit_;
            }
            cell(i);
        }
    }
    p[0] = '\r';
    p[1] = '\n';
    cur_ = p + 2;
}

// Inline: the record loop writes a row for every line it reads.
inline void TableWriter::row(std::int64_t t, const ConversionState& c) {
    // Within the clock's current minute only the seconds move (unsigned:
    // an earlier t is far out of range).
    const std::uint64_t into = static_cast<std::uint64_t>(t) - static_cast<std::uint64_t>(minute_first_);
    const int second = into < minute_count_ ? minute_second_ + static_cast<int>(into) : new_minute(t);
    char* p = start_row();
    std::memcpy(p, stamp_, sizeof stamp_);
    p += stamp_len_;
    std::memcpy(p, fixdec::detail::kDigitPairs + 2 * second, 2);
    end_row<false>(p + 2, c);
}

}  // namespace tabwerk
