// Fuzz target: the portable 128-bit integer (wide::Pair) against the
// compiler's unsigned __int128, and by identities where that is missing.
//
// The input is read in groups of 33 bytes: two operands of 16 bytes (high
// half first), then a shift count (mod 128). A short last group is padded
// with zeros.
#include <cstdint>
#include <cstring>

#include "fuzz_check.h"
#include "uint128_reference.h"

namespace {

std::uint64_t take64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    do {
        std::uint8_t g[33] = {};
        const std::size_t n = size - at < sizeof g ? size - at : sizeof g;
        if (n > 0) std::memcpy(g, data + at, n);
        at += n;
        const wide::Pair a = wide::Pair::halves(take64(g), take64(g + 8));
        const wide::Pair b = wide::Pair::halves(take64(g + 16), take64(g + 24));
        const std::string bad = uint128_ref::check(a, b, g[32] % 128);
        if (!bad.empty()) std::fprintf(stderr, "differs: %s\n", bad.c_str());
        FUZZ_REQUIRE(bad.empty());
    } while (at < size);
    return 0;
}
