#include "date_time_scan.h"

#include <cstring>

#include "number_scan.h"

namespace tabwerk {
namespace {

// "%d<lit>%d<lit>%d" over [p, end), as the formatted input reads it: white
// space before each number, the literal characters exactly. Returns how many
// numbers were read.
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

const char* find(const char* p, const char* end, char c) {
    if (p >= end) return nullptr;
    return static_cast<const char*>(std::memchr(p, c, static_cast<std::size_t>(end - p)));
}

}  // namespace

bool read_date_time_general(const char* text, const char* end, char sep, DateTime& dt, const char*& after) {
    const char* const s1 = find(text, end, sep);
    const char* const s2 = s1 != nullptr ? find(s1 + 1, end, sep) : nullptr;
    if (s2 == nullptr) return false;
    if (scan_triple(text, s1, '.', dt.date) != 3) return false;
    scan_triple(s1 + 1, s2, ':', dt.clock);
    after = s2 + 1;
    return true;
}

}  // namespace tabwerk
