// Fuzz target: the inline search for a line's end against memchr.
//
// The input lies in a buffer with just the bytes after it that the search
// may read (which hold LFs, never to be taken), so a load past them is
// caught. Every start in the input is searched to the input's end, and the
// first bytes of the input also say where a shorter search ends.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "line_end.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<char> buf(size + tabwerk::kLineEndReadAhead, '\n');
    if (size > 0) std::memcpy(buf.data(), data, size);
    const char* const p = buf.data();
    const std::size_t cut = size > 0 ? data[0] % (size + 1) : 0;
    for (std::size_t from = 0; from <= size; ++from) {
        FUZZ_REQUIRE(tabwerk::find_line_end(p + from, p + size) == tabwerk::find_line_end_plain(p + from, p + size));
        if (from <= cut)
            FUZZ_REQUIRE(tabwerk::find_line_end(p + from, p + cut) == tabwerk::find_line_end_plain(p + from, p + cut));
    }
    return 0;
}
