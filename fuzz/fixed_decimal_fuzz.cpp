// Fuzz target: the fixed-decimal writer against the slow exact reference.
//
// The first 8 bytes are the double (any bit pattern: subnormals, infinities,
// NaNs with any payload). write_fixed, its exact path write_exact and the
// padded form must all give the reference's text, for 1 and 6 decimals, and
// stay within the bytes they are given.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "exact_reference.h"
#include "fixed_decimal.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    double v;
    std::memcpy(&v, data, sizeof v);
    // Exactly the bytes the writer is promised, so an overrun is caught.
    const std::unique_ptr<char[]> out(new char[fixdec::kMaxFixedLen]);
    for (const int decimals : {1, 6}) {
        const std::string want = fixdec_ref::write_fixed(v, decimals);
        FUZZ_REQUIRE(want.size() <= fixdec::kMaxFixedLen);

        std::size_t n = fixdec::write_fixed(out.get(), v, decimals);
        FUZZ_REQUIRE(std::string(out.get(), n) == want);

        n = fixdec::detail::write_exact(out.get(), v, decimals);
        FUZZ_REQUIRE(std::string(out.get(), n) == want);

        n = fixdec::write_fixed_padded(out.get(), v, decimals, 15);
        const std::string padded = want.size() < 15 ? std::string(15 - want.size(), ' ') + want : want;
        FUZZ_REQUIRE(std::string(out.get(), n) == padded);
    }
    return 0;
}
