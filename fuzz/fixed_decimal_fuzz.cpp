// Fuzz target: the fixed-decimal writer against the slow exact reference.
//
// The first 8 bytes are the double (any bit pattern: subnormals, infinities,
// NaNs with any payload). write_fixed, its exact path write_exact and the
// padded form must all give the reference's text, for 1 and 6 decimals, and
// stay within the bytes they are given; so must the table's one-decimal
// writer write_tenths. The next 8 bytes, where present, are an integer n whose
// quotient n / 20 (n / 100, n / 1000 by the byte after) and its neighbours
// lie on or next to ties of the tenths, where the short paths must decide.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "exact_reference.h"
#include "fixed_decimal.h"
#include "fuzz_check.h"

namespace {

void check_tenths(double v, char* out) {
    const std::string want = fixdec_ref::write_fixed(v, 1);
    const std::size_t n = fixdec::write_tenths(out, v);
    FUZZ_REQUIRE(std::string(out, n) == want);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    double v;
    std::memcpy(&v, data, sizeof v);
    // Exactly the bytes the writer is promised, so an overrun is caught.
    const std::unique_ptr<char[]> out(new char[fixdec::kMaxFixedLen]);
    check_tenths(v, out.get());
    if (size >= 16) {
        std::int64_t n;
        std::memcpy(&n, data + 8, sizeof n);
        const double divisor = size > 16 ? (data[16] % 3 == 0 ? 20.0 : data[16] % 3 == 1 ? 100.0 : 1000.0) : 20.0;
        const double near = static_cast<double>(n % 1000000000000) / divisor;
        check_tenths(near, out.get());
        check_tenths(std::nextafter(near, 0.0), out.get());
        check_tenths(std::nextafter(near, 1e300), out.get());
    }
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
