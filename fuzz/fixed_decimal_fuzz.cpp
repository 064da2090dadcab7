// Fuzz target: the fixed-decimal writer against the slow exact reference.
//
// The first 8 bytes are the double (any bit pattern: subnormals, infinities,
// NaNs with any payload). write_fixed, its exact path write_exact and the
// padded form must all give the reference's text, for 1 and 6 decimals, and
// stay within the bytes they are given; so must the table's one-decimal
// writer write_tenths and its plain twin. Seven more bytes give a second
// double a few steps from a tie of the writer's short path, where it must
// hand over to the exact path: (n + 1/2) / 10^d for n below 10^10, where the
// short path works, moved by up to seven steps of the last bit. An eighth
// byte gives a third near the edges of write_tenths's window around a tie,
// (n + 1/2 + j/512) / 10 for j from -3 to 3, moved as the second.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "exact_reference.h"
#include "fixdec.h"
#include "fuzz_check.h"

namespace {

void check(double v) {
    // Exactly the bytes the writer is promised, so an overrun is caught.
    const std::unique_ptr<char[]> out(new char[fixdec::kMaxFixedLen]);
    for (const int decimals : {1, 6}) {
        const std::string want = fixdec_ref::write_fixed(v, decimals);
        FUZZ_REQUIRE(want.size() <= fixdec::kMaxFixedLen);

        std::size_t n = fixdec::write_fixed(out.get(), v, decimals);
        FUZZ_REQUIRE(std::string(out.get(), n) == want);

        n = fixdec::detail::write_exact(out.get(), v, decimals);
        FUZZ_REQUIRE(std::string(out.get(), n) == want);

        if (decimals == 1) {
            n = fixdec::write_tenths(out.get(), v);
            FUZZ_REQUIRE(std::string(out.get(), n) == want);
            n = fixdec::write_tenths_plain(out.get(), v);
            FUZZ_REQUIRE(std::string(out.get(), n) == want);
        }

        n = fixdec::write_fixed_padded(out.get(), v, decimals, 15);
        const std::string padded = want.size() < 15 ? std::string(15 - want.size(), ' ') + want : want;
        FUZZ_REQUIRE(std::string(out.get(), n) == padded);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    double v;
    std::memcpy(&v, data, sizeof v);
    check(v);
    if (size >= 15) {
        std::uint64_t n = 0;
        for (int i = 8; i < 13; ++i) n = n << 8 | data[i];
        n %= 10000000000u;
        const int d = data[13] % 2 == 0 ? 1 : 6;
        double near = (static_cast<double>(n) + 0.5) / (d == 1 ? 1e1 : 1e6);
        const int steps = static_cast<std::int8_t>(data[14]) % 8;
        for (int k = 0; k < (steps < 0 ? -steps : steps); ++k) near = std::nextafter(near, steps < 0 ? 0.0 : 1e300);
        check(near);
        if (size >= 16) {
            const int j = data[15] % 7 - 3;
            double edge = (static_cast<double>(n) + 0.5 + j / 512.0) / 1e1;
            for (int k = 0; k < (steps < 0 ? -steps : steps); ++k) edge = std::nextafter(edge, steps < 0 ? 0.0 : 1e300);
            check(edge);
        }
    }
    return 0;
}
