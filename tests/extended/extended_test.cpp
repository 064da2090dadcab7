#include "extended.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "case_name.h"
#include "extended_reference.h"
#include "fixdec.h"
#include "scale_via_double.h"

namespace {

using extended_ref::bits;
using extended_ref::Op;

std::string fixed(double v, int decimals) {
    char buf[fixdec::kMaxFixedLen];
    return std::string(buf, fixdec::write_fixed(buf, v, decimals));
}

double from_bits(std::uint64_t b) { return std::bit_cast<double>(b); }

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kDefaultNaN = from_bits(0xfff8000000000000);  // what an invalid operation gives
const double kQNaN1 = from_bits(0x7ff8000000000001);
const double kQNaN2Neg = from_bits(0xfff8000000000002);
const double kSNaN3 = from_bits(0x7ff0000000000003);

// Plain double arithmetic, kept from being folded at a wider precision.
double plain_add(double a, double b) {
    volatile double x = a;
    volatile double y = b;
    return x + y;
}

// Results the programs depend on, pinned, so they are checked on every
// platform, with or without a native x87 type.
TEST(ExtendedKnown, ExamplesDifferFromPlainDouble) {
    const double sum = extended::soft::add(4469110530.6, 0.5411973);
    EXPECT_EQ(fixed(sum, 6), "4469110531.141197");
    EXPECT_EQ(fixed(plain_add(4469110530.6, 0.5411973), 6), "4469110531.141198");
    EXPECT_EQ(fixed(extended::add(4469110530.6, 0.5411973), 6), "4469110531.141197");

    EXPECT_EQ(fixed(extended::soft::scale(592.4, -19.1, 0.1), 1), "61.1");
    EXPECT_EQ(fixed(extended::scale(592.4, -19.1, 0.1), 1), "61.1");
    volatile double d = 592.4 - (-19.1);
    EXPECT_EQ(fixed(d * 0.1, 1), "61.2");
}

struct Known {
    const char* what;
    Op op;
    double a, b;
    std::uint64_t want;
};

void PrintTo(const Known& k, std::ostream* os) { *os << k.what; }

class ExtendedKnownOps : public testing::TestWithParam<Known> {};

TEST_P(ExtendedKnownOps, GivesTheX87Bits) {
    const Known& k = GetParam();
    EXPECT_EQ(bits(extended_ref::soft(k.op, k.a, k.b)), k.want) << k.what;
    // The native code may take a signalling NaN straight from memory, which
    // picks NaNs otherwise; the programs never make one.
    if (!extended_ref::signalling(k.a) && !extended_ref::signalling(k.b)) {
        EXPECT_EQ(bits(extended_ref::dispatched(k.op, k.a, k.b)), k.want) << k.what << ", dispatched";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExtendedKnownOps, testing::Values(
    // rounded at 64 bits to a double tie, then to even: plain double gives 1 + 2^-52
    Known{"double rounding", extended_ref::kAdd, 1.0, 0x1.00008p-53, 0x3ff0000000000000},
    Known{"exact tie at 64 bits", extended_ref::kAdd, 1.0, 0x1p-64, 0x3ff0000000000000},
    // rounded at 64 bits, then into the subnormal range: plain double gives ...93f
    Known{"double rounding, subnormal", extended_ref::kMul, 0x1.a32p-519, 0x1.a629a2fc7ff29p-509, 0x000accababde93e},
    // short operands whose 66-bit quotient is a tie but for the remainder
    Known{"quotient remainder", extended_ref::kDiv, -0x1.731ap+173, 0x1.875cp-113,
          std::bit_cast<std::uint64_t>(-0x1.e57f5c77aa3a3p+285)},
    Known{"half the smallest subnormal", extended_ref::kMul, 0x1p-538, 0x1p-537, 0},
    Known{"just over half of it", extended_ref::kMul, 0x1.0000000000001p-538, 0x1p-537, 1},
    Known{"overflow", extended_ref::kMul, 1e308, 10.0, 0x7ff0000000000000},
    Known{"x - x", extended_ref::kSub, 3.5, 3.5, 0},
    Known{"-x + x", extended_ref::kAdd, -3.5, 3.5, 0},
    Known{"-0 - +0", extended_ref::kSub, -0.0, 0.0, 0x8000000000000000},
    Known{"-0 + -0", extended_ref::kAdd, -0.0, -0.0, 0x8000000000000000},
    Known{"+0 + -0", extended_ref::kAdd, 0.0, -0.0, 0},
    Known{"-0 * 5", extended_ref::kMul, -0.0, 5.0, 0x8000000000000000},
    Known{"1 / -inf", extended_ref::kDiv, 1.0, -kInf, 0x8000000000000000},
    Known{"-1 / 0", extended_ref::kDiv, -1.0, 0.0, 0xfff0000000000000},
    Known{"inf - inf", extended_ref::kSub, kInf, kInf, 0xfff8000000000000},
    Known{"inf + -inf", extended_ref::kAdd, kInf, -kInf, 0xfff8000000000000},
    Known{"0 * inf", extended_ref::kMul, 0.0, -kInf, 0xfff8000000000000},
    Known{"0 / 0", extended_ref::kDiv, -0.0, 0.0, 0xfff8000000000000},
    Known{"inf / inf", extended_ref::kDiv, kInf, kInf, 0xfff8000000000000},
    Known{"NaN passes through", extended_ref::kMul, 2.0, kQNaN1, 0x7ff8000000000001},
    Known{"its sign too", extended_ref::kSub, 2.0, kQNaN2Neg, 0xfff8000000000002},
    Known{"larger significand wins", extended_ref::kAdd, kQNaN1, kQNaN2Neg, 0xfff8000000000002},
    Known{"equal ones: the positive", extended_ref::kDiv, kDefaultNaN, from_bits(0x7ff8000000000000),
          0x7ff8000000000000},
    Known{"signalling NaN quieted", extended_ref::kAdd, kSNaN3, 1.0, 0x7ff8000000000003},
    Known{"quieted, then compared", extended_ref::kSub, kQNaN1, kSNaN3, 0x7ff8000000000003}),
    [](const testing::TestParamInfo<Known>& info) { return case_name::camel(info.param.what); });

TEST(ExtendedKnown, ScalingKeepsTheWideIntermediate) {
    // (1e308 - -1e308) is 2e308 at 64 bits; halved it is 1e308 again.
    EXPECT_EQ(extended::soft::scale(1e308, -1e308, 0.5), 1e308);
    EXPECT_EQ(extended::scale(1e308, -1e308, 0.5), 1e308);
    EXPECT_EQ(extended::soft::scale(1e308, -1e308, 1.0), kInf);
    // 2^-1074 - 2^-1073 is kept exactly, then rounded once.
    EXPECT_EQ(extended::soft::scale(0x1p-1074, 0x1p-1073, -0.75), 0x1p-1074);
    EXPECT_EQ(bits(extended::soft::scale(kInf, kInf, 1.0)), 0xfff8000000000000u);
    EXPECT_EQ(fixed(extended::soft::scale(kInf, kInf, 1.0), 1), "-nan");
    EXPECT_EQ(bits(extended::soft::scale(5.0, 5.0, kInf)), 0xfff8000000000000u);   // +0 * inf
    EXPECT_EQ(bits(extended::soft::scale(-0.0, 0.0, 2.0)), 0x8000000000000000u);  // -0 - +0 stays -0
}

// The scaling's short path (scale_via_double) beside the model, on the cases
// that decide it: products beside the midpoints between doubles, where the
// x87 unit rounds twice (to 64 bits, then to double) and plain double once;
// differences exact only at 64 bits; subnormals, zeros, inf and NaN. The
// bits are the x87 unit's.
struct KnownScale {
    const char* what;
    double x, offset, faktor;
    std::uint64_t want;
};

void PrintTo(const KnownScale& k, std::ostream* os) { *os << k.what; }

class ScaleViaDouble : public testing::TestWithParam<KnownScale> {};

TEST_P(ScaleViaDouble, GivesTheX87Bits) {
    const KnownScale& k = GetParam();
    EXPECT_EQ(bits(extended::scale_via_double(k.x, k.offset, k.faktor)), k.want) << k.what;
    EXPECT_EQ(bits(extended::soft::scale(k.x, k.offset, k.faktor)), k.want) << k.what << ", model";
    EXPECT_EQ(bits(extended::scale(k.x, k.offset, k.faktor)), k.want) << k.what << ", dispatched";
}

INSTANTIATE_TEST_SUITE_P(Products, ScaleViaDouble, testing::Values(
    // plain double gives one below: the 64-bit rounding lands on the
    // midpoint, and p is odd, so its tie goes to the neighbour
    KnownScale{"past the line, away from zero", 638.31, 0.0, 0.22187, 0x4061b3e61c5edb58},
    KnownScale{"past the line, towards zero", 9315.0, 0.0, 0x1.5bb57fcbf2d4bp-1, 0x40b8b5fe948d0268},
    KnownScale{"past the line, negative", -638.4, 0.0, 0.14246, 0xc056bc92ddbdb5d8},
    KnownScale{"past the line, near the top of the range", 0x1.3f27ae147ae14p+999, 0.0, 0.22187, 0x7e41b3e61c5edb58},
    KnownScale{"past the line, above the range", 0x1.3f27ae147ae14p+1009, 0.0, 0.22187, 0x7ee1b3e61c5edb58},
    KnownScale{"past the line, p even keeps the tie", 805.16, 0.0, 0.74214, 0x4082ac54dfc0c558},
    // the exact product half a 64-bit step from the midpoint: the 64-bit
    // tie goes to the midpoint (even there), then to the even double
    KnownScale{"on the line, away", 807.75, 0.0, 0.18865, 0x40630c39a6b50b10},
    KnownScale{"on the line, towards zero", 909.75, 0.0, 0.88328, 0x40891c8307f23cc8},
    KnownScale{"just short of the line", 9761.0, 0.0, 0x1.3aeb81ef1965dp-1, 0x40b773c6d29ecbb1},
    KnownScale{"exact midpoint, short operands: ties to even once", 0x1.0000000000001p0, 0.0, 1.5, 0x3ff8000000000002},
    KnownScale{"integer reading, tenths", 537.0, 0.0, 0.1, 0x404ad9999999999a},
    KnownScale{"short factor", 592.45, 0.0, 2.5, 0x4097248000000000}),
    [](const testing::TestParamInfo<KnownScale>& info) { return case_name::camel(info.param.what); });

INSTANTIATE_TEST_SUITE_P(Differences, ScaleViaDouble, testing::Values(
    // 592.4 + 19.1 needs 58 bits: plain double gives 61.2 in the table
    KnownScale{"exact at 64 bits only", 592.4, -19.1, 0.1, 0x404e933333333333},
    KnownScale{"exact at 64 bits, then past the line", 77.2, -93.0, 0.893, 0x4062ffa29c779a6c},
    KnownScale{"exact at 64 bits, its product just short", 3885.8, -4.2, 0.775, 0x40a78d8000000001},
    KnownScale{"rounded at 64 bits (operands far apart)", 1e6 + 0.3, 1e-9, 0.1, 0x40f86a007ae147a8},
    KnownScale{"below a power of two, on the coarser grid", 1024.0, 0x1p-50, 0.1, 0x405999999999999a},
    KnownScale{"below a power of two, on the finer grid only", 1024.0, 0x1p-54, 3.0, 0x40a8000000000000},
    KnownScale{"just below one, times just above", 2.0, 0x1.0000000000001p0, 0x1.0000000000001p0, 0x3ff0000000000000}),
    [](const testing::TestParamInfo<KnownScale>& info) { return case_name::camel(info.param.what); });

INSTANTIATE_TEST_SUITE_P(Edges, ScaleViaDouble, testing::Values(
    KnownScale{"half the smallest subnormal: to even, 0", 0.5, 0.0, 0x1p-1074, 0},
    KnownScale{"subnormal result", 638.31, 0.0, 0.22187 * 0x1p-1030, 0x0008d9f30e2f6eb9},
    KnownScale{"rounded at 64 bits, then into the subnormals", 0x1.a32p-519, 0.0, 0x1.a629a2fc7ff29p-509,
               0x0000accababde93e},
    KnownScale{"-0 - +0 keeps its sign", -0.0, 0.0, 2.0, 0x8000000000000000},
    KnownScale{"x - x is +0, times a negative", 3.5, 3.5, -2.0, 0x8000000000000000},
    KnownScale{"-0 - -0 is +0", -0.0, -0.0, 1.5, 0},
    KnownScale{"overflow", DBL_MAX, 0.0, 1.5, 0x7ff0000000000000},
    KnownScale{"inf reading", kInf, 1.0, 2.0, 0x7ff0000000000000},
    KnownScale{"inf - inf", kInf, kInf, 1.0, 0xfff8000000000000},
    KnownScale{"0 * inf", 5.0, 5.0, kInf, 0xfff8000000000000},
    KnownScale{"NaN reading passes", kQNaN1, 1.0, 2.0, 0x7ff8000000000001},
    KnownScale{"of two NaNs the larger significand", 1.0, kQNaN2Neg, kQNaN1, 0xfff8000000000002}),
    [](const testing::TestParamInfo<KnownScale>& info) { return case_name::camel(info.param.what); });

// The short path against the model on every platform: random operands from
// the fuzz target's decoder and readings, offsets and factors as loggers
// have them (few decimals, offset 0 half the time).
TEST(ScaleViaDouble, AgreesWithTheModel) {
    std::mt19937_64 rng(20261217);
    std::uint8_t buf[3 * extended_ref::kOperandBytes];
    int failures = 0;
    for (int round = 0; round < 200000 && failures < 20; ++round) {
        double x, o, f;
        if (round % 2 == 0) {
            for (std::uint8_t& c : buf) c = static_cast<std::uint8_t>(rng());
            extended_ref::Bytes in(buf, sizeof buf);
            x = extended_ref::operand(in, 1.0);
            o = extended_ref::operand(in, x);
            f = extended_ref::operand(in, o);
        } else {
            static constexpr double kPow10[] = {1, 10, 100, 1000};
            x = static_cast<double>(static_cast<std::int64_t>(rng() % 2000000) - 500000) / kPow10[rng() % 4];
            o = rng() % 2 ? 0.0 : static_cast<double>(static_cast<std::int64_t>(rng() % 20000) - 10000) / kPow10[rng() % 4];
            f = static_cast<double>(rng() % 100000 + 1) / kPow10[rng() % 4] / 100.0;
        }
        if (bits(extended::scale_via_double(x, o, f)) != bits(extended::soft::scale(x, o, f))) {
            ++failures;
            ADD_FAILURE() << std::hexfloat << x << " " << o << " " << f;
        }
    }
}

// The rest compares with the native x87 long double.
#if LDBL_MANT_DIG == 64
std::vector<double> edge_values() {
    std::vector<double> v = {
        0.0, 1.0, 3.0, 0.1, 1.5, 592.4, 19.1, 4469110530.6, 0.5411973, 1e308, DBL_MAX, DBL_MIN, DBL_TRUE_MIN,
        2 * DBL_TRUE_MIN, 3 * DBL_TRUE_MIN, from_bits(0x000fffffffffffff), from_bits(0x0010000000000001),
        0x1.fffffffffffffp-1, 0x1.0000000000001p0, 0x1p-11, 0x1p-12, 0x1p-52, 0x1p-53, 0x1p-63, 0x1p-64, 0x1p-65,
        0x1.00008p-53, 0x1.8p-64, 0x1p52, 0x1p63, 0x1p64, 0x1p1023, 0x1p-1000, 0x1p-537, 0x1p-538,
        0x1.0000000000001p-538, 0x1.a32p-519, 0x1.a629a2fc7ff29p-509, 0x1.fffffffffffffp1023, 0x1.ffffffffffffep-1,
        0x1.0000000000801p0, 0x1.00000000007ffp0, kInf, kQNaN1, from_bits(0x7ff8000000000000),
        from_bits(0x7ff0000000000001), kSNaN3, from_bits(0x7fffffffffffffff)};
    const std::size_t n = v.size();
    for (std::size_t i = 0; i < n; ++i) v.push_back(-v[i]);
    return v;
}

void expect_native_op(Op op, double a, double b) {
    const double want = extended_ref::native(op, a, b);
    EXPECT_EQ(bits(extended_ref::soft(op, a, b)), bits(want))
        << extended_ref::kOpNames[op] << std::hexfloat << " " << a << " " << b << " want " << want;
    // The programs' own path (see GivesTheX87Bits).
    if (!extended_ref::signalling(a) && !extended_ref::signalling(b)) {
        EXPECT_EQ(bits(extended_ref::dispatched(op, a, b)), bits(want));
    }
}

void expect_native_scale(double x, double offset, double faktor) {
    const double want = extended_ref::native_scale(x, offset, faktor);
    EXPECT_EQ(bits(extended::soft::scale(x, offset, faktor)), bits(want))
        << "scale" << std::hexfloat << " " << x << " " << offset << " " << faktor << " want " << want;
    EXPECT_EQ(bits(extended::scale_via_double(x, offset, faktor)), bits(want))
        << "scale_via_double" << std::hexfloat << " " << x << " " << offset << " " << faktor << " want " << want;
}

TEST(ExtendedNative, AllPairsOfEdgeValues) {
    const std::vector<double> v = edge_values();
    for (const double a : v)
        for (const double b : v)
            for (const Op op : extended_ref::kOps)
                expect_native_op(op, a, b);
}

TEST(ExtendedNative, ScalingOverEdgeValues) {
    const std::vector<double> v = edge_values();
    for (const double x : v)
        for (const double o : v)
            for (const double f : {0.0, -0.0, 0.1, 0.5, -3.0, 1e-300, 0x1p-64, 1e300, DBL_MAX, kInf, kQNaN1, kSNaN3})
                expect_native_scale(x, o, f);
}

// Random operands through the fuzz target's decoder: raw bit patterns,
// edge exponents, short significands and neighbours of the previous one.
TEST(ExtendedNative, RandomSweep) {
    std::mt19937_64 rng(20261216);
    std::uint8_t buf[3 * extended_ref::kOperandBytes];
    int failures = 0;
    for (int round = 0; round < 100000 && failures < 20; ++round) {
        for (std::uint8_t& c : buf) c = static_cast<std::uint8_t>(rng());
        extended_ref::Bytes in(buf, sizeof buf);
        const double a = extended_ref::operand(in, 1.0);
        const double b = extended_ref::operand(in, a);
        const double c = extended_ref::operand(in, b);
        for (const Op op : extended_ref::kOps) {
            const double want = extended_ref::native(op, a, b);
            if (bits(extended_ref::soft(op, a, b)) != bits(want)) {
                ++failures;
                ADD_FAILURE() << extended_ref::kOpNames[op] << std::hexfloat << " " << a << " " << b << " want "
                              << want;
            }
        }
        if (bits(extended::soft::scale(a, b, c)) != bits(extended_ref::native_scale(a, b, c))) {
            ++failures;
            ADD_FAILURE() << "scale" << std::hexfloat << " " << a << " " << b << " " << c;
        }
        if (bits(extended::scale_via_double(a, b, c)) != bits(extended_ref::native_scale(a, b, c))) {
            ++failures;
            ADD_FAILURE() << "scale_via_double" << std::hexfloat << " " << a << " " << b << " " << c;
        }
    }
}

#else
TEST(ExtendedNative, AgainstNativeLongDouble) { GTEST_SKIP() << "long double is not the x87 format here"; }
#endif

}  // namespace
