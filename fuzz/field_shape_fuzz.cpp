// Fuzz target: the record loop's fields read by their column's shape
// against the plain way, line after line as the loop reads them.
//
// The first byte is the separator (one that no number runs over; any other
// byte gives ','), the second says which of the first eight columns are
// skipped (bit c for column c, c mod 8). The rest are lines, split at LF;
// each line's LF is overwritten with the separator, as the loop does, and
// its fields are walked one after the other, each column keeping its shape
// from the line before. A reading whose shape fits must give what
// scan_field_plain gives for it, bit for bit, and end at the same
// separator; a skipped field's end must be the first separator. The input
// lies in a buffer with just the bytes after it that the reader keeps
// readable, so a load past them is caught.
#include <cstdint>
#include <cstring>
#include <vector>

#include "field_shape.h"
#include "fuzz_check.h"
#include "line_reader.h"
#include "number_scan.h"

namespace {

bool stops_numbers(char c) {
    return !(tabwerk::is_space(c) || (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' ||
             c == 'E');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const char sep = stops_numbers(static_cast<char>(data[0])) ? static_cast<char>(data[0]) : ',';
    const unsigned skipped = data[1];
    const std::size_t n = size - 2;
    // The reader keeps kReadAhead bytes readable after a line's end byte.
    std::vector<char> buf(n + 1 + tabwerk::LineReader::kReadAhead, 'x');
    std::memcpy(buf.data(), data + 2, n);
    buf[n] = '\n';
    std::vector<tabwerk::FieldShape> shapes(64);

    char* line = buf.data();
    char* const stop = buf.data() + n + 1;
    while (line < stop) {
        char* lf = static_cast<char*>(std::memchr(line, '\n', static_cast<std::size_t>(stop - line)));
        *lf = sep;
        char* const end = lf + 1;
        const char* p = line;
        for (std::size_t c = 0; c < shapes.size() && p < end; ++c) {
            tabwerk::FieldShape& shape = shapes[c];
            const char* const first_sep = static_cast<const char*>(std::memchr(p, sep, static_cast<std::size_t>(end - p)));
            FUZZ_REQUIRE(first_sep != nullptr);  // the line's end is one
            if (skipped >> (c % 8) & 1) {
                const char* at = shape.skip(p, end, sep);
                if (at != nullptr) {
                    FUZZ_REQUIRE(at == first_sep);
                } else {
                    shape.learn_skip(p, first_sep);
                }
            } else {
                const tabwerk::FieldScan want = tabwerk::scan_field_plain(p, end, sep);
                FUZZ_REQUIRE(want.sep_at == first_sep);
                const char* at = nullptr;
                double v = 0;
                if (shape.read(p, end, sep, at, v)) {
                    FUZZ_REQUIRE(at == want.sep_at);
                    FUZZ_REQUIRE(want.ok);
                    FUZZ_REQUIRE(std::memcmp(&v, &want.value, sizeof v) == 0);
                } else {
                    shape.learn_reading(p, first_sep);
                }
            }
            p = first_sep + 1;
        }
        *lf = '\n';
        line = end;
    }
    return 0;
}
