// Fuzz target: the soft extended unit against the native x87 long double.
//
// The input is read in groups of three operands of 9 bytes each (a selector
// byte, then raw bits or the parameters of a value near a boundary, see
// extended_ref::operand). a + b, a - b, a * b, a / b and the scaling
// (a - b) * c must give the native bits exactly. Where long double is not
// the x87 format only the unit's own symmetries are checked.
#include <cstdint>

#include "extended_reference.h"
#include "fuzz_check.h"

namespace {

using extended_ref::bits;

void check(double a, double b, double c) {
    for (const extended_ref::Op op : extended_ref::kOps) {
        const double got = extended_ref::soft(op, a, b);
#if LDBL_MANT_DIG == 64
        FUZZ_REQUIRE(bits(got) == bits(extended_ref::native(op, a, b)));
#else
        if (op == extended_ref::kAdd || op == extended_ref::kMul)
            FUZZ_REQUIRE(bits(got) == bits(extended_ref::soft(op, b, a)));
#endif
    }
#if LDBL_MANT_DIG == 64
    FUZZ_REQUIRE(bits(extended::soft::scale(a, b, c)) == bits(extended_ref::native_scale(a, b, c)));
#else
    (void)c;
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    extended_ref::Bytes in(data, size);
    double prev = 1.0;
    do {
        const double a = extended_ref::operand(in, prev);
        const double b = extended_ref::operand(in, a);
        const double c = extended_ref::operand(in, b);
        check(a, b, c);
        prev = c;
    } while (in.left() > 0);
    return 0;
}
