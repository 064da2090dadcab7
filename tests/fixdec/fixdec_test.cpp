/*
 * Checks the fixed-decimal writers against literal texts and, for random doubles, against the slow
 * reference. The tables feed one parameterized test that sends each case through the general
 * writer, through both tenths writers when one decimal is asked for, and through the reference
 * itself. A wrong reference therefore shows up in the tables before its answers are relied on in
 * the random test. Padding has a test of its own, because it adds a width to the same number text.
 */
#include "fixdec.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <string_view>

#include "case_name.h"
#include "exact_reference.h"

namespace {

std::string fixed(double v, int decimals) {
    // The longest text asked for in these tests is a sign, 309 integer digits, the point and 6
    // decimals, 317 characters, so kMaxFixedLen must cover at least that. The writer's return
    // value bounds the string, so no terminating zero is needed.
    char buf[fixdec::kMaxFixedLen];
    return std::string(buf, fixdec::write_fixed(buf, v, decimals));
}

std::string tenths(double v) {
    char buf[fixdec::kMaxFixedLen];
    return std::string(buf, fixdec::write_tenths(buf, v));
}

std::string tenths_plain(double v) {
    char buf[fixdec::kMaxFixedLen];
    return std::string(buf, fixdec::write_tenths_plain(buf, v));
}

struct Case {
    double value;
    int decimals;
    std::string text;
};

// The value as its shortest round trip, and the decimals: "0Point25To1Digits".
std::string name(const Case& c) {
    // The shortest round-trip form of a double takes at most 24 characters, such as
    // -2.2250738585072014e-308, so to_chars cannot run out of room here. It writes no terminating
    // zero, which is why the length comes from the end pointer.
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf, c.value).ptr;
    return case_name::spelled(std::string_view(buf, static_cast<std::size_t>(end - buf))) + "To" +
           std::to_string(c.decimals) + "Digits";
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case;
// failures then show the case name instead of raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << name(c); }

class FixedCases : public testing::TestWithParam<Case> {};

TEST_P(FixedCases, WritesExactly) {
    const Case& c = GetParam();
    EXPECT_EQ(fixed(c.value, c.decimals), c.text) << "value " << c.value;
    // The tenths writers take no decimals argument, so their text is comparable only with cases
    // for one decimal.
    if (c.decimals == 1) {
        EXPECT_EQ(tenths(c.value), c.text) << "tenths, value " << c.value;
        EXPECT_EQ(tenths_plain(c.value), c.text) << "plain tenths, value " << c.value;
    }
    EXPECT_EQ(fixdec_ref::write_fixed(c.value, c.decimals), c.text) << "reference, value " << c.value;
}

// Rounding happens twice, first to 17 significant digits and then to the decimals. 12.35 is stored
// as 12.34999999999999964..., which becomes 12.350000000000000 and then 12.4; 0.35 is stored as
// 0.34999999999999997..., keeps its 4 after the first step and gives 0.3. The lambda's names must
// be unique within a suite, so a value may not appear twice with the same decimals.
INSTANTIATE_TEST_SUITE_P(Ties, FixedCases, testing::Values(
    // halves away from zero; the 17-digit form decides
    Case{0.25, 1, "0.3"}, Case{-0.25, 1, "-0.3"}, Case{30.25, 1, "30.3"},
    Case{12.35, 1, "12.4"}, Case{1.45, 1, "1.5"}, Case{100.05, 1, "100.1"},
    Case{0.35, 1, "0.3"}, Case{30.15, 1, "30.1"}, Case{12.345, 1, "12.3"},
    Case{1125899906842624.25, 1, "1125899906842624.3"},
    Case{0.05, 1, "0.1"}, Case{0.0499999999999999, 1, "0.0"},
    // ties at the digit counts and the top of the tenths path
    Case{0.15, 1, "0.1"}, Case{0.45, 1, "0.5"}, Case{0.95, 1, "0.9"}, Case{10.05, 1, "10.1"},
    Case{99.95, 1, "100.0"}, Case{99999999.25, 1, "99999999.3"}, Case{999999999.95, 1, "1000000000.0"},
    Case{8589934591.75, 1, "8589934591.8"},
    Case{2.5, 0, "3"}, Case{0.5, 6, "0.500000"}, Case{0.0000015, 6, "0.000002"}, Case{0.0000005, 6, "0.000000"}),
    [](const testing::TestParamInfo<Case>& info) { return name(info.param); });

// The table writer's edges: the binades it takes in integers (2^-11 and
// below, 1e9 and above go elsewhere), the edges of its window of about
// 1/256 around a tie, and ties where the digit count changes.
INSTANTIATE_TEST_SUITE_P(TenthsEdges, FixedCases, testing::Values(
    Case{0x1p-11, 1, "0.0"}, Case{-0x1p-11, 1, "-0.0"}, Case{0x1p-12, 1, "0.0"}, Case{0x1.fffffffffffffp-11, 1, "0.0"},
    Case{0x1.9999999999999p-5, 1, "0.0"}, Case{0x1.fffffffffffffp-3, 1, "0.2"}, Case{0x1.0000000000001p-2, 1, "0.3"},
    Case{1.2498046875, 1, "1.2"}, Case{1.2501953125, 1, "1.3"}, Case{0x1.3ff3333333332p+0, 1, "1.2"},
    Case{45.15, 1, "45.1"}, Case{1013.45, 1, "1013.5"}, Case{999.95, 1, "1000.0"}, Case{9999.95, 1, "10000.0"},
    Case{99999.95, 1, "99999.9"}, Case{524287.95, 1, "524288.0"}, Case{1048575.95, 1, "1048576.0"},
    Case{1048576.05, 1, "1048576.1"}, Case{100000000.05, 1, "100000000.1"}, Case{123456789.25, 1, "123456789.3"},
    Case{999999999.85, 1, "999999999.9"}, Case{0x1.dcd64ffffffffp+29, 1, "1000000000.0"},
    Case{1e9, 1, "1000000000.0"}, Case{-1e9, 1, "-1000000000.0"}),
    [](const testing::TestParamInfo<Case>& info) { return name(info.param); });

// A carry may run through the point and lengthen the integer part, as 9.96 does on becoming 10.0.
// 9.95 does not carry, since its 17-digit form is 9.9499999999999993. The literal
// 9999999999999999.0 lies above 2^53, where doubles are 2 apart, so it already reaches the writer
// as 1e16.
INSTANTIATE_TEST_SUITE_P(Carry, FixedCases, testing::Values(
    Case{9.95, 1, "9.9"}, Case{9.96, 1, "10.0"}, Case{99.96, 1, "100.0"}, Case{-9.96, 1, "-10.0"},
    Case{999999.9999999, 6, "1000000.000000"}, Case{0.96, 0, "1"},
    Case{9999999999999999.0, 1, "10000000000000000.0"}),
    [](const testing::TestParamInfo<Case>& info) { return name(info.param); });

// The sign follows the sign bit and not the rounded digits, so a negative value that rounds to
// zero keeps its minus.
INSTANTIATE_TEST_SUITE_P(NegativeZero, FixedCases, testing::Values(
    Case{-0.0, 1, "-0.0"}, Case{-0.04, 1, "-0.0"}, Case{0.0, 1, "0.0"},
    Case{-1e-300, 6, "-0.000000"}, Case{-4.9e-324, 1, "-0.0"}, Case{1e-7, 6, "0.000000"},
    Case{-1.2246467991473532e-16, 6, "-0.000000"}),
    [](const testing::TestParamInfo<Case>& info) { return name(info.param); });

// Beyond 17 significant digits the integer part is filled with zeros instead of the double's exact
// digits. 1e23 has no exact double; the nearest lies just below it, hence 99999999999999992 and
// six zeros.
INSTANTIATE_TEST_SUITE_P(LargeMagnitudes, FixedCases, testing::Values(
    Case{1234567.89, 1, "1234567.9"}, Case{123456789012345678901.0, 1, "123456789012345680000.0"},
    Case{1e17, 1, "100000000000000000.0"}, Case{123456789012345678.0, 1, "123456789012345680.0"},
    Case{4469110531.141197, 6, "4469110531.141197"}, Case{3141592654.0, 6, "3141592654.000000"},
    Case{1e22, 1, "10000000000000000000000.0"}, Case{1e23, 0, "99999999999999992000000"}, Case{1e300, 0, "10000000000000001" + std::string(284, '0')},
    Case{std::numeric_limits<double>::max(), 1,
         "17976931348623157" + std::string(292, '0') + ".0"}),
    [](const testing::TestParamInfo<Case>& info) { return name(info.param); });

INSTANTIATE_TEST_SUITE_P(NonFinite, FixedCases, testing::Values(
    Case{std::numeric_limits<double>::infinity(), 1, "inf"},
    Case{-std::numeric_limits<double>::infinity(), 6, "-inf"},
    Case{std::numeric_limits<double>::quiet_NaN(), 1, "nan"},
    Case{-std::numeric_limits<double>::quiet_NaN(), 1, "-nan"}),
    [](const testing::TestParamInfo<Case>& info) { return name(info.param); });

// The minus counts towards the width: -0.100000 has 9 characters and gets 6 blanks to reach 15. A
// text longer than the width, like the one with 18 characters, is written whole.
TEST(FixedPadded, RightAlignsLikePrintfWidth) {
    char buf[64];
    EXPECT_EQ(std::string(buf, fixdec::write_fixed_padded(buf, 1.5, 6, 15)), "       1.500000");
    EXPECT_EQ(std::string(buf, fixdec::write_fixed_padded(buf, -0.1, 6, 15)), "      -0.100000");
    EXPECT_EQ(std::string(buf, fixdec::write_fixed_padded(buf, 12345678901.5, 6, 15)), "12345678901.500000");
    EXPECT_EQ(std::string(buf, fixdec::write_fixed_padded(buf, -std::numeric_limits<double>::infinity(), 6, 15)),
              "           -inf");
}

// Random doubles of every magnitude, compared with the slow reference.
TEST(FixedRandom, AgreesWithExactReference) {
    // The fixed seed lets a failing value come back on the next run of the same build.
    std::mt19937_64 rng(20261216);
    for (int i = 0; i < 40000; ++i) {
        double v;
        switch (i % 5) {
            case 0: v = std::bit_cast<double>(rng()); break;                       // any bit pattern
            // Shifting right by 11 leaves 53 bits, which a double holds exactly, and scaling by
            // 2^0 down to 2^-79 then spreads the values from below 2^53 to tiny fractions.
            case 1: v = std::ldexp(static_cast<double>(rng() >> 11), -static_cast<int>(rng() % 80)); break;
            // Steps of 0.01 shifted by 0.05 put every tenth value at a decimal tie: 120 gives 1.2
            // + 0.05 = 1.25.
            case 2: v = static_cast<double>(static_cast<std::int64_t>(rng() % 2000001) - 1000000) / 100.0 + 0.05; break;
            case 3: v = static_cast<double>(rng() % 100000000) / 1000.0; break;  // near ties at one decimal
            // The same 53 bits scaled up by as much as 2^119 reach integers far longer than 17
            // digits.
            default: v = std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 120)); break;
        }
        if (rng() & 1) v = -v;
        for (int d : {1, 6}) {
            const std::string want = fixdec_ref::write_fixed(v, d);
            // Texts are compared, not numbers, so NaN and the sign of zero are checked too.
            // Hexfloat prints the exact double, ready to be copied into a Case.
            ASSERT_EQ(fixed(v, d), want) << std::hexfloat << v << " decimals " << d;
            if (d == 1) {
                ASSERT_EQ(tenths(v), want) << std::hexfloat << v;
                ASSERT_EQ(tenths_plain(v), want) << std::hexfloat << v;
            }
            char buf[fixdec::kMaxFixedLen];  // the exact path alone, also where the short path would answer
            ASSERT_EQ(std::string(buf, fixdec::detail::write_exact(buf, v, d)), want) << std::hexfloat << v << " decimals " << d;
        }
    }
}

}  // namespace
