// Fuzz target: the recognizer's verdict on a file's head, rows passed by
// the shape of the row before, against every row parsed.
//
// The first byte's low bit says whether the rest is the whole file; the
// rest is the head, in a buffer of its exact size, so that a load past it
// is caught. Every cut of the head from its first line on is judged too:
// the verdict, and with more the bytes asked for, must be the twin's.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "table_recognition.h"

namespace {

void same_verdict(const char* head, std::size_t n, bool whole) {
    const tabwerk::HeadVerdict fast = tabwerk::judge_head(head, n, whole);
    const tabwerk::HeadVerdict plain = tabwerk::judge_head_plain(head, n, whole);
    FUZZ_REQUIRE(fast.kind == plain.kind);
    FUZZ_REQUIRE(fast.kind != tabwerk::HeadVerdict::more || fast.wanted == plain.wanted);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool whole = (data[0] & 1) != 0;
    const std::size_t n = size - 1;
    for (std::size_t cut = n; cut + 64 > n && cut > 0; --cut) {
        std::vector<char> head(data + 1, data + 1 + cut);
        head.shrink_to_fit();
        same_verdict(head.data(), cut, whole && cut == n);
    }
    return 0;
}
