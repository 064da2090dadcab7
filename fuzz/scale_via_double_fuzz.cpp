// Fuzz target: the scaling's short path (extended::scale_via_double)
// against the integer model, and where long double is the x87 format also
// against the native unit.
//
// The input is read in cases: a byte that picks how the three operands are
// made, then three operands of 9 bytes each (extended_ref::operand: raw
// bits, edge exponents, short significands, neighbours, special values).
// Besides the operands as they come, a case can be shaped like a logger's
// column (a reading and an offset with few decimals, a factor like 0.01), or
// have a difference of a few significant bits, whose products with a full
// factor have 65 to 75 bits and so fall beside the midpoints between
// doubles far more often than random ones.
#include <cstdint>

#include "extended_reference.h"
#include "fuzz_check.h"
#include "scale_via_double.h"

namespace {

using extended_ref::bits;

double decimal(std::uint64_t r) {
    static constexpr double kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1e6, 1e7};
    const double v = static_cast<double>(static_cast<std::int64_t>(r >> 8) % 100000000);
    return v / kPow10[r & 7];
}

void check(double x, double offset, double faktor) {
    const double got = extended::scale_via_double(x, offset, faktor);
    FUZZ_REQUIRE(bits(got) == bits(extended::soft::scale(x, offset, faktor)));
#if LDBL_MANT_DIG == 64
    FUZZ_REQUIRE(bits(got) == bits(extended_ref::native_scale(x, offset, faktor)));
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    extended_ref::Bytes in(data, size);
    double prev = 1.0;
    do {
        const std::uint8_t how = in.byte();
        double x = extended_ref::operand(in, prev);
        double offset = extended_ref::operand(in, x);
        double faktor = extended_ref::operand(in, offset);
        switch (how & 3) {
        case 1:
            // A logger's column: the operands' bits read as decimals.
            x = decimal(bits(x));
            offset = how & 4 ? 0.0 : decimal(bits(offset));
            faktor = decimal(bits(faktor) | 1);
            if (how & 8) x = -x;
            break;
        case 2: {
            // A reading of 1 to 24 significant bits (an odd integer scaled
            // by a power of two), either sign, with offset 0 or one that
            // leaves about the integer itself, times the faktor as it came.
            const std::uint64_t r = bits(x);
            const int n = 1 + static_cast<int>((how >> 2) % 24);
            const double odd = static_cast<double>((r & ((std::uint64_t{1} << n) - 1)) | 1);
            const int shift = static_cast<int>((r >> 32) % 64) - 32;
            x = odd * static_cast<double>(std::uint64_t{1} << (shift & 31));
            if (shift < 0) x /= 4294967296.0;
            if (how & 0x40) x = -x;
            offset = how & 0x80 ? 0.0 : x - odd;
            break;
        }
        default: break;
        }
        check(x, offset, faktor);
        prev = faktor;
    } while (in.left() > 0);
    return 0;
}
