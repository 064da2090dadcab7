#include "table_recognition.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "field_shape.h"
#include "line_shape.h"

namespace tabwerk {
namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr char kHeaderStart[] = "Datum;Zeit";
constexpr std::size_t kHeaderStartLen = sizeof kHeaderStart - 1;
// The first read: a header of a few hundred columns and the window behind it.
constexpr std::size_t kFirstRead = kRowWindow + 4096;
// The most judge_head asks for.
constexpr std::size_t kMostRead = kHeaderLimit + kRowWindow;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The 19 bytes of a stamp DD.MM.YYYY;hh:mm:ss as three words of eight, at 0,
// 8 and 11: each has its two separators at bytes 2 and 5 and digits around
// them, the separators put to '0' for the eight-digit test.
bool is_stamp(const char* p) {
    using namespace shape_detail;
    constexpr std::uint64_t kSeparators = 0xFFull << 16 | 0xFFull << 40;
    constexpr std::uint64_t kZeros = kOnes * '0';
    constexpr std::uint64_t kWant[3] = {
        std::uint64_t{'.'} << 16 | std::uint64_t{'.'} << 40,
        std::uint64_t{';'} << 16 | std::uint64_t{':'} << 40,
        std::uint64_t{':'} << 16 | std::uint64_t{':'} << 40,
    };
    constexpr int kAt[3] = {0, 8, 11};
    for (int k = 0; k < 3; ++k) {
        const std::uint64_t w = load_word(p + kAt[k]);
        if ((w & kSeparators) != kWant[k] || !eight_digits((w & ~kSeparators) | (kZeros & kSeparators))) return false;
    }
    return true;
}

// [p, lf) a line before its LF: a row with a cell for each of `cells` names,
// each cell as the row writer writes a reading (see fixdec::write_tenths):
// empty (no reading), inf or nan, or digits, a decimal mark ('.' or ',') and
// one digit; with '-' before whenever the sign bit is set. One pass over the
// line: the cells are a few bytes each.
bool is_row(const char* p, const char* lf, std::size_t cells) {
    constexpr std::size_t kStampLen = 19;
    if (static_cast<std::size_t>(lf - p) < kStampLen + 1 || lf[-1] != '\r' || !is_stamp(p)) return false;
    const char* const end = lf - 1;
    const char* c = p + kStampLen;
    // Every cell takes a byte at least: a line with too many names for its
    // length ends the loop early.
    for (std::size_t i = 0; i < cells; ++i) {
        if (c == end || *c != ';') return false;
        ++c;
        if (c == end || *c == ';') continue;  // no reading
        if (*c == '-') ++c;
        if (end - c >= 3 && (std::memcmp(c, "inf", 3) == 0 || std::memcmp(c, "nan", 3) == 0) &&
            (end - c == 3 || c[3] == ';')) {
            c += 3;
            continue;
        }
        const char* d = c;
        while (d != end && is_digit(*d)) ++d;
        if (d == c || end - d < 2 || (*d != '.' && *d != ',') || !is_digit(d[1])) return false;
        d += 2;
        if (d != end && *d != ';') return false;
        c = d;
    }
    return c == end;
}

// judge_head and its plain twin, which parses every row.
HeadVerdict judge(const char* head, std::size_t n, bool whole, bool by_shape) {
    const HeadVerdict no{HeadVerdict::no_table};
    const HeadVerdict yes{HeadVerdict::table};
    const auto more = [n](std::size_t wanted) { return HeadVerdict{HeadVerdict::more, std::max(wanted, n + 1)}; };
    // The first line goes on past n, so far as it looks like a header.
    const auto longer = [&] {
        if (whole || n >= kHeaderLimit) return no;
        return more(std::min(std::max(2 * n, kFirstRead), kMostRead));
    };
    if (n == 0) return whole ? yes : more(kFirstRead);

    std::size_t pos = 0;
    if (n >= 3 && std::memcmp(head, kByteOrderMark, 3) == 0) {
        pos = 3;
    } else if (n < 3 && std::memcmp(head, kByteOrderMark, n) == 0) {
        return longer();
    }
    const std::size_t have = std::min(n - pos, kHeaderStartLen);
    if (std::memcmp(head + pos, kHeaderStart, have) != 0) return no;
    if (have < kHeaderStartLen) return longer();
    pos += kHeaderStartLen;

    // The names, up to CR or LF: one for each ';'.
    std::size_t names = 0;
    const std::size_t scan_end = std::min(n, kHeaderLimit);
    std::size_t i = pos;
    for (; i < scan_end && head[i] != '\r' && head[i] != '\n'; ++i) names += head[i] == ';' ? 1 : 0;
    if (i > pos && head[pos] != ';') return no;  // "Datum;Zeitpunkt"
    if (i == scan_end) {
        if (scan_end < n) return no;  // no line end within the limit
        return whole ? yes : longer();
    }
    if (head[i] == '\n') return no;
    // CR: LF must follow, within the limit.
    if (i + 2 > kHeaderLimit) return no;
    if (i + 1 == n) return longer();
    if (head[i + 1] != '\n') return no;

    const std::size_t rows = i + 2;
    const std::size_t window_end = rows + kRowWindow;
    const char* p = head + rows;
    const char* const stop = head + std::min(n, window_end);
    // A line of the last row's shape is a row; any other is parsed, and a
    // row becomes the shape.
    LineShape shape;
    for (;;) {
        if (by_shape && shape.fits(p, static_cast<std::size_t>(stop - p))) {
            p += shape.length();
            continue;
        }
        const char* const lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(stop - p)));
        if (lf == nullptr) break;
        if (!is_row(p, lf, names)) return no;
        if (by_shape) shape.take(p, static_cast<std::size_t>(lf - p) + 1);
        p = lf + 1;
    }
    if (n < window_end && !whole) return more(window_end);
    return yes;
}

}  // namespace

HeadVerdict judge_head(const char* head, std::size_t n, bool whole) { return judge(head, n, whole, true); }

HeadVerdict judge_head_plain(const char* head, std::size_t n, bool whole) { return judge(head, n, whole, false); }

Recognized recognize_table(platform::TableFiles& files, const char* path) {
    std::size_t size = kFirstRead;
    for (;;) {
        // Not zero-filled: only what was read is looked at.
        const std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
        // No memory for the look: kept, as a file that is not known to be
        // a table.
        if (buffer == nullptr) return Recognized::no_table;
        std::size_t got = 0;
        switch (files.read_head(path, buffer.get(), size, got)) {
            case platform::Head::busy: return Recognized::busy;
            case platform::Head::unreadable: return Recognized::unreadable;
            case platform::Head::read: break;
        }
        // Each round asks for more than the last one got, and at most
        // kMostRead: a file read whole is always decided.
        const HeadVerdict v = judge_head(buffer.get(), got, got < size);
        if (v.kind == HeadVerdict::table) return Recognized::table;
        if (v.kind == HeadVerdict::no_table) return Recognized::no_table;
        size = v.wanted;
    }
}

}  // namespace tabwerk
