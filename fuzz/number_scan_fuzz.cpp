// Fuzz target: the "%d" and decimal "%lf" scanners of tabwerk.
//
// Each scanner's claim (where it stopped, whether it read a number) is
// checked against the decimal-only grammar, and its value against strtod or
// strtol applied to the very prefix it claims to have read. The input lies in
// an exact-size buffer, so that a read past the bound is caught. The
// record loop's scan_reading, which relies on a byte that stops the number,
// must agree with the bounded scanner, and so must scan_field, which reads
// a field to its separator, with its plain way.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_check.h"
#include "number_scan.h"

namespace {

bool space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool digit(char c) { return c >= '0' && c <= '9'; }

// Length of the longest prefix that is white space, then
// [sign] digits [. digits] (one digit at least) [e|E [sign] digits];
// 0 when there is no number.
std::size_t decimal_length(const char* p, const char* end) {
    const char* q = p;
    while (q < end && space(*q)) ++q;
    if (q < end && (*q == '+' || *q == '-')) ++q;
    std::size_t n = 0;
    while (q < end && digit(*q)) ++q, ++n;
    if (q < end && *q == '.') {
        ++q;
        while (q < end && digit(*q)) ++q, ++n;
    }
    if (n == 0) return 0;
    if (q < end && (*q == 'e' || *q == 'E')) {
        const char* r = q + 1;
        if (r < end && (*r == '+' || *r == '-')) ++r;
        if (r < end && digit(*r)) {
            while (r < end && digit(*r)) ++r;
            q = r;
        }
    }
    return static_cast<std::size_t>(q - p);
}

// White space, [sign] digits; 0 when there is no number.
std::size_t int_length(const char* p, const char* end) {
    const char* q = p;
    while (q < end && space(*q)) ++q;
    if (q < end && (*q == '+' || *q == '-')) ++q;
    if (q >= end || !digit(*q)) return 0;
    while (q < end && digit(*q)) ++q;
    return static_cast<std::size_t>(q - p);
}

void check_decimal(const char* p, const char* end, const tabwerk::DecimalScan& r) {
    const std::size_t n = decimal_length(p, end);
    if (n == 0) {
        FUZZ_REQUIRE(!r.ok);
        FUZZ_REQUIRE(r.stop == p);
        return;
    }
    FUZZ_REQUIRE(r.ok);
    FUZZ_REQUIRE(r.stop == p + n);
    const std::string prefix(p, n);
    char* stop = nullptr;
    const double want = std::strtod(prefix.c_str(), &stop);
    FUZZ_REQUIRE(stop == prefix.c_str() + n);
    FUZZ_REQUIRE(std::memcmp(&want, &r.value, sizeof want) == 0);
}

void check_int(const char* p, const char* end, const tabwerk::IntScan& r) {
    const std::size_t n = int_length(p, end);
    if (n == 0) {
        FUZZ_REQUIRE(!r.ok);
        FUZZ_REQUIRE(r.stop == p);
        return;
    }
    FUZZ_REQUIRE(r.stop == p + n);
    const std::string prefix(p, n);
    errno = 0;
    char* stop = nullptr;
    const long want = std::strtol(prefix.c_str(), &stop, 10);
    FUZZ_REQUIRE(stop == prefix.c_str() + n);
    const bool fits = errno == 0 && want >= INT_MIN && want <= INT_MAX;
    FUZZ_REQUIRE(r.ok == fits);
    if (fits) FUZZ_REQUIRE(r.value == want);
}

void check_same(const tabwerk::DecimalScan& a, const tabwerk::DecimalScan& b) {
    FUZZ_REQUIRE(a.ok == b.ok);
    FUZZ_REQUIRE(a.stop == b.stop);
    FUZZ_REQUIRE(std::memcmp(&a.value, &b.value, sizeof a.value) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::unique_ptr<char[]> buf(new char[size == 0 ? 1 : size]);
    if (size > 0) std::memcpy(buf.get(), data, size);
    const char* const p = buf.get();
    const char* const end = p + size;

    const tabwerk::DecimalScan fast = tabwerk::scan_decimal(p, end);
    const tabwerk::DecimalScan any = tabwerk::scan_decimal_any(p, end);
    check_decimal(p, end, fast);
    check_decimal(p, end, any);
    // The inline reading and the general one agree to the bit.
    FUZZ_REQUIRE(fast.ok == any.ok && fast.stop == any.stop);
    FUZZ_REQUIRE(std::memcmp(&fast.value, &any.value, sizeof fast.value) == 0 || !fast.ok);
    check_int(p, end, tabwerk::scan_int(p, end));

    // scan_reading, with the number-stopping byte as the record loop has it:
    // the separator written over the line end (last byte of the range), or
    // the byte just after the range (a line cut by a NUL). It must agree
    // with the bounded scanner on the same range.
    if (size > 0) {
        const std::unique_ptr<char[]> field(new char[size + 1]);
        std::memcpy(field.get(), data, size);
        field[size] = '\0';
        const char* const f = field.get();
        check_same(tabwerk::scan_reading(f, f + size), tabwerk::scan_decimal_any(f, f + size));
        field[size - 1] = ',';
        const tabwerk::DecimalScan cut = tabwerk::scan_reading(f, f + size);
        check_same(cut, tabwerk::scan_decimal_any(f, f + size));
        check_decimal(f, f + size, cut);

        // scan_field, its usual form read inline, against the plain way
        // and against the bounded scanner on the field, in both line-end
        // arrangements and for two separators.
        for (const char sep : {',', ';'}) {
            for (const bool cut_line : {false, true}) {
                field[size - 1] = cut_line ? data[size - 1] : sep;
                const tabwerk::FieldScan got = tabwerk::scan_field(f, f + size, sep);
                const tabwerk::FieldScan plain = tabwerk::scan_field_plain(f, f + size, sep);
                FUZZ_REQUIRE(got.sep_at == plain.sep_at);
                if (got.sep_at == nullptr) continue;
                FUZZ_REQUIRE(got.ok == plain.ok);
                const tabwerk::DecimalScan bounded = tabwerk::scan_decimal(f, got.sep_at);
                FUZZ_REQUIRE(got.ok == bounded.ok);
                if (got.ok) {
                    FUZZ_REQUIRE(std::memcmp(&got.value, &plain.value, sizeof got.value) == 0);
                    FUZZ_REQUIRE(std::memcmp(&got.value, &bounded.value, sizeof got.value) == 0);
                }
            }
        }
    }
    return 0;
}
