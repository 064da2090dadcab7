// The correctly rounded functions on every target: bit for bit the kept
// results of MPFR, and the special values with their signs and NaN signs.
#include "crmath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

#include "correctly_rounded_cases.h"
#include "kept_results.h"

namespace {

// Comparing patterns instead of values matters twice here: == takes -0 and +0 as equal, and a NaN
// is unequal even to itself.
std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

TEST(CorrectlyRounded, KeptResultsBitForBit)
{
    int wrong = 0;
    for (const kept::Result& r : kept::kResults) {
        const double x = std::bit_cast<double>(r.argument);
        const double got = cases::call(r.function, x);
        // The count goes up only on a mismatch, since && stops at a match. After ten messages the
        // loop still counts, so the check below reports the full total.
        if (bits(got) != r.result && ++wrong <= 10) {
            ADD_FAILURE() << cases::name(r.function) << "(" << std::hexfloat << x << ") = " << got << ", kept "
                          << std::bit_cast<double>(r.result);
        }
    }
    EXPECT_EQ(wrong, 0);
}

struct Special {
    const char* what;
    // Called directly rather than through cases::call, which lets the table take in sqrt, a
    // function the kept results have no name for.
    double (*f)(double);
    double x;
    std::uint64_t want;
};

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::uint64_t kNegNan = 0xfff8000000000000ULL;
// Expected only for log10 of a negative number; log, sqrt, sin and cos give the negative one for
// their invalid arguments.
constexpr std::uint64_t kPosNan = 0x7ff8000000000000ULL;
constexpr std::uint64_t kPosInf = 0x7ff0000000000000ULL;
constexpr std::uint64_t kNegInf = 0xfff0000000000000ULL;
constexpr std::uint64_t kOne = 0x3ff0000000000000ULL;
constexpr std::uint64_t kNegZero = 0x8000000000000000ULL;

TEST(CorrectlyRounded, SpecialValues)
{
    const double neg_nan = std::bit_cast<double>(kNegNan);
    // The low bits 0x123 show that the argument's own NaN comes back: a freshly made default NaN
    // would have them zero.
    const double payload_nan = std::bit_cast<double>(0x7ff8000000000123ULL);
    // 710 lies just above ln(DBL_MAX), about 709.78, so exp overflows to infinity. -746 lies below
    // about -745.13, where the result falls under half the smallest subnormal and rounds to 0.
    // log10 of 1000 must be exactly 3, not a neighbour.
    const Special table[] = {
        {"sin -0", crmath::sin, -0.0, kNegZero},
        {"sin +0", crmath::sin, 0.0, 0},
        {"cos -0", crmath::cos, -0.0, kOne},
        {"sin inf", crmath::sin, kInf, kNegNan},
        {"cos -inf", crmath::cos, -kInf, kNegNan},
        {"exp inf", crmath::exp, kInf, kPosInf},
        {"exp 710", crmath::exp, 710.0, kPosInf},
        {"exp -inf", crmath::exp, -kInf, 0},
        {"exp -746", crmath::exp, -746.0, 0},
        {"exp 0", crmath::exp, 0.0, kOne},
        {"exp -0", crmath::exp, -0.0, kOne},
        {"log 0", crmath::log, 0.0, kNegInf},
        {"log -0", crmath::log, -0.0, kNegInf},
        {"log -1", crmath::log, -1.0, kNegNan},
        {"log -inf", crmath::log, -kInf, kNegNan},
        {"log inf", crmath::log, kInf, kPosInf},
        {"log 1", crmath::log, 1.0, 0},
        {"log10 0", crmath::log10, 0.0, kNegInf},
        {"log10 -1", crmath::log10, -1.0, kPosNan},
        {"log10 inf", crmath::log10, kInf, kPosInf},
        {"log10 1", crmath::log10, 1.0, 0},
        {"log10 1000", crmath::log10, 1000.0, 0x4008000000000000ULL},
        {"sqrt -4", crmath::sqrt, -4.0, kNegNan},
        {"sqrt -0", crmath::sqrt, -0.0, kNegZero},
        {"sqrt inf", crmath::sqrt, kInf, kPosInf},
        {"sqrt 4", crmath::sqrt, 4.0, 0x4000000000000000ULL},
        {"sin of a NaN", crmath::sin, neg_nan, kNegNan},
        {"cos of a NaN", crmath::cos, payload_nan, 0x7ff8000000000123ULL},
        {"exp of a NaN", crmath::exp, neg_nan, kNegNan},
        {"log of a NaN", crmath::log, payload_nan, 0x7ff8000000000123ULL},
        {"log10 of a NaN", crmath::log10, neg_nan, kNegNan},
        {"sqrt of a NaN", crmath::sqrt, payload_nan, 0x7ff8000000000123ULL},
    };
    for (const Special& s : table) EXPECT_EQ(bits(s.f(s.x)), s.want) << s.what;
}

}  // namespace
