#include "row_writer.h"

#include <cstring>

#include "fixed_decimal.h"
#include "tabwerk_state.h"

namespace tabwerk {
namespace {

inline char* put2(char* p, int v) {
    p[0] = static_cast<char>('0' + v / 10);
    p[1] = static_cast<char>('0' + v % 10);
    return p + 2;
}

}  // namespace

TableWriter::TableWriter(std::FILE* out, std::size_t buffer_size)
    : out_(out),
      buf_(std::make_unique_for_overwrite<char[]>(buffer_size < 4096 ? 4096 : buffer_size)),
      cur_(buf_.get()),
      limit_(buf_.get() + (buffer_size < 4096 ? 4096 : buffer_size)) {}

void TableWriter::drain() {
    const std::size_t n = static_cast<std::size_t>(cur_ - buf_.get());
    if (n > 0 && ok_ && std::fwrite(buf_.get(), 1, n, out_) != n) ok_ = false;
    cur_ = buf_.get();
}

void TableWriter::put(const char* s, std::size_t n) {
    while (n > 0) {
        reserve(1);
        const std::size_t k = std::min(n, static_cast<std::size_t>(limit_ - cur_));
        std::memcpy(cur_, s, k);
        cur_ += k;
        s += k;
        n -= k;
    }
}

void TableWriter::header() {
    wanted_.clear();
    put("Datum;Zeit", 10);
    for (int i = 1; i < spalten; ++i) {
        const Spalte& s = feld[static_cast<std::size_t>(i)];
        if (s.ausgabe == 0) continue;
        wanted_.push_back(i);
        put(";", 1);
        put(s.name, std::strlen(s.name));
    }
    put("\r\n", 2);
}

void TableWriter::row(std::int64_t t) {
    LocalFields lf;
    clock_.at(t, lf);
    if (lf.day_count != date_day_) {
        char tmp[64];
        date_len_ = static_cast<std::size_t>(std::snprintf(tmp, sizeof tmp, "%02d.%02d.%04d;", lf.day, lf.month, lf.year));
        date_len_ = std::min(date_len_, sizeof date_);
        std::memcpy(date_, tmp, date_len_);
        date_day_ = lf.day_count;
    }
    reserve(date_len_ + 8);
    std::memcpy(cur_, date_, date_len_);
    char* p = cur_ + date_len_;
    p = put2(p, lf.hour);
    *p++ = ':';
    p = put2(p, lf.minute);
    *p++ = ':';
    p = put2(p, lf.second);
    cur_ = p;
    const double* w = werte.data();
    const unsigned char* empty = leer.data();
    for (const int i : wanted_) {
        reserve(fixdec::kMaxFixedLen + 1);
        *cur_++ = ';';
        if (!empty[i]) cur_ += fixdec::write_fixed(cur_, w[i], 1);
    }
    reserve(2);
    cur_[0] = '\r';
    cur_[1] = '\n';
    cur_ += 2;
}

TableWriter* tabelle = nullptr;

int Ausg(int t) {
    tabelle->row(t);
    return 0;
}

bool TableWriter::finish() {
    drain();
    if (ok_ && std::fflush(out_) != 0) ok_ = false;
    return ok_;
}

}  // namespace tabwerk
