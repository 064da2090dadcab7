// Fuzz target: the correctly rounded functions against GNU MPFR.
//
// The input is read in groups of 9 bytes: a selector byte (the function,
// and whether the argument is raw bits or a value near a multiple of pi/2
// or ln 2, where the reductions work hardest), then 8 bytes. Every result
// must be MPFR's bit for bit; a NaN argument must come back unchanged.
#include <bit>
#include <cstdint>
#include <cstring>

#include "correctly_rounded_cases.h"
#include "fuzz_check.h"
#include "mpfr_reference.h"

namespace {

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

double argument(std::uint8_t selector, std::uint64_t raw) {
    const double x = std::bit_cast<double>(raw);
    switch ((selector >> 3) & 3) {
    case 0: return x;
    case 1: {  // k pi/2 rounded, moved by a few ulps, k up to 2^30
        const double k = static_cast<double>(raw >> 34);
        const double near = k * 1.5707963267948966;
        return std::bit_cast<double>(bits(near) + ((raw & 15) - 8));
    }
    case 2: {  // near k ln2 (exp's steps), k in [-1100, 1100)
        const double k = static_cast<double>(static_cast<std::int64_t>(raw >> 20) % 1100);
        return std::bit_cast<double>(bits(k * 0.6931471805599453) + ((raw & 255) - 128));
    }
    default: {  // near 1 (log's cancellation)
        return std::bit_cast<double>(bits(1.0) + (static_cast<std::int64_t>(raw % 2000000) - 1000000));
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (std::size_t at = 0; at == 0 || at < size; at += 9) {
        std::uint8_t group[9] = {};  // a short last group is filled with zeros
        if (at < size) std::memcpy(group, data + at, size - at < 9 ? size - at : 9);
        std::uint64_t raw = 0;
        std::memcpy(&raw, group + 1, 8);
        const cases::Function f = cases::kFunctions[group[0] % 5];
        const double x = argument(group[0], raw);
        const double got = cases::call(f, x);
        if (x != x) {
            FUZZ_REQUIRE(bits(got) == bits(x));
        } else {
            FUZZ_REQUIRE(cases::same(got, reference::correctly_rounded(f, x)));
        }
    }
    return 0;
}
