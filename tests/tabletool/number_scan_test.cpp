/*
 * Runs tabwerk's two number scanners over tables of short texts. Each row pairs a text with the
 * expected outcome, and a parameterized test passes the text's begin and end pointers to the
 * scanner and compares the result. Decimal rows also fix where the scan stops; integer rows check
 * success and value alone. Two separate tests cover an end pointer inside a longer digit string
 * and an input of thousands of digits.
 */
#include "number_scan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>

#include "case_name.h"

namespace {

using tabwerk::scan_decimal;
using tabwerk::scan_int;

// On failure value is ignored, but used is still checked. Leading blanks count: "  -2.25;" uses 2
// + 5 = 7 characters.
struct DecimalCase {
    const char* text;
    bool ok;
    double value;
    std::size_t used;  // characters read
};

// Googletest needs unique test names without punctuation, so the raw text cannot serve.
std::string name(const DecimalCase& c) { return case_name::spelled(c.text); }

void PrintTo(const DecimalCase& c, std::ostream* os) { *os << name(c); }

class DecimalScanCases : public testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalScanCases, ReadsDecimalNotationOnly) {
    const DecimalCase& c = GetParam();
    const std::string text = c.text;
    const auto r = scan_decimal(text.data(), text.data() + text.size());
    EXPECT_EQ(r.ok, c.ok) << c.text;
    EXPECT_EQ(static_cast<std::size_t>(r.stop - text.data()), c.used) << c.text;
    if (c.ok) {
        // -0.0 == 0.0 is true, so the value check alone would miss a lost sign in "-0" or
        // "-1e-999".
        EXPECT_EQ(std::signbit(r.value), std::signbit(c.value)) << c.text;
        EXPECT_EQ(r.value, c.value) << c.text;
    }
}

constexpr double kInf = std::numeric_limits<double>::infinity();

// An exponent without digits is left unread: "1e+" stops after 1, while "2.5e+1.5" reads "2.5e+1"
// and stops at the second point.
INSTANTIATE_TEST_SUITE_P(Numbers, DecimalScanCases, testing::Values(
    DecimalCase{"1.5", true, 1.5, 3}, DecimalCase{"  -2.25;", true, -2.25, 7}, DecimalCase{"+7", true, 7, 2},
    DecimalCase{".5", true, 0.5, 2}, DecimalCase{"5.", true, 5, 2}, DecimalCase{"1e3x", true, 1000, 3},
    DecimalCase{"1E-2", true, 0.01, 4}, DecimalCase{"1e", true, 1, 1}, DecimalCase{"1e+", true, 1, 1},
    DecimalCase{"2.5e+1.5", true, 25, 6}, DecimalCase{"-0", true, -0.0, 2}, DecimalCase{"\t\n 3", true, 3, 4},
    DecimalCase{"592.4", true, 592.4, 5}, DecimalCase{"0.1000000000000000055511151231257827", true, 0.1, 36}),
    [](const testing::TestParamInfo<DecimalCase>& info) { return name(info.param); });

// A failed scan reports no characters used, even after blanks or a sign.
INSTANTIATE_TEST_SUITE_P(NotNumbers, DecimalScanCases, testing::Values(
    DecimalCase{"", false, 0, 0}, DecimalCase{"abc", false, 0, 0}, DecimalCase{"inf", false, 0, 0},
    DecimalCase{"nan", false, 0, 0}, DecimalCase{"-", false, 0, 0}, DecimalCase{".", false, 0, 0},
    DecimalCase{"-.e1", false, 0, 0}, DecimalCase{"  ", false, 0, 0}, DecimalCase{"\"1,5\"", false, 0, 0}),
    [](const testing::TestParamInfo<DecimalCase>& info) { return name(info.param); });

INSTANTIATE_TEST_SUITE_P(HexStopsAtX, DecimalScanCases, testing::Values(
    DecimalCase{"0x10", true, 0, 1}, DecimalCase{"0X1p3", true, 0, 1}),
    [](const testing::TestParamInfo<DecimalCase>& info) { return name(info.param); });

// Overflow and underflow still count as read. The smallest double is about 4.94e-324: 3e-324 lies
// above half of it and rounds up, 1e-324 below and becomes zero.
INSTANTIATE_TEST_SUITE_P(Range, DecimalScanCases, testing::Values(
    DecimalCase{"1e999", true, kInf, 5}, DecimalCase{"-1e999", true, -kInf, 6}, DecimalCase{"1e-999", true, 0.0, 6},
    DecimalCase{"-1e-999", true, -0.0, 7}, DecimalCase{"4.9e-324", true, 4.9e-324, 8},
    DecimalCase{"2e308", true, kInf, 5}, DecimalCase{"3e-324", true, 4.9406564584124654e-324, 6}, DecimalCase{"1e-324", true, 0.0, 6}),
    [](const testing::TestParamInfo<DecimalCase>& info) { return name(info.param); });

// The digits continue after the bound, so an overrun would show as a value other than 12.
TEST(DecimalScan, NeverReadsPastTheBound) {
    const char text[] = "12345";
    const auto r = scan_decimal(text, text + 2);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.value, 12);
    EXPECT_EQ(r.stop, text + 2);
}

// The final 1 stands at the 3001st decimal place, too small to move the result from 1.0, yet it
// must be consumed.
TEST(DecimalScan, ReadsLongDigitStringsCorrectlyRounded) {
    const std::string text = std::string(5000, '0') + "1." + std::string(3000, '0') + "1";
    const auto r = scan_decimal(text.data(), text.data() + text.size());
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.value, 1.0);
    EXPECT_EQ(r.stop, text.data() + text.size());
}

struct IntCase {
    const char* text;
    bool ok;
    int value;
};

std::string name(const IntCase& c) { return case_name::spelled(c.text); }

void PrintTo(const IntCase& c, std::ostream* os) { *os << name(c); }

class IntScanCases : public testing::TestWithParam<IntCase> {};

TEST_P(IntScanCases, ReadsLikePercentD) {
    const IntCase& c = GetParam();
    const auto r = scan_int(c.text, c.text + std::strlen(c.text));
    EXPECT_EQ(r.ok, c.ok) << c.text;
    if (c.ok) {
        EXPECT_EQ(r.value, c.value) << c.text;
    }
}

// Values just outside int fail instead of being clamped or wrapped. The minimum is written as a
// subtraction because 2147483648 itself does not fit in a 32-bit int.
INSTANTIATE_TEST_SUITE_P(Ints, IntScanCases, testing::Values(
    IntCase{"59", true, 59}, IntCase{" -600;", true, -600}, IntCase{"+1", true, 1}, IntCase{"007", true, 7},
    IntCase{"1.5", true, 1}, IntCase{"2147483647", true, 2147483647}, IntCase{"-2147483648", true, -2147483647 - 1},
    IntCase{"2147483648", false, 0}, IntCase{"-2147483649", false, 0}, IntCase{"99999999999999999999", false, 0},
    IntCase{"", false, 0}, IntCase{"-", false, 0}, IntCase{"x1", false, 0}, IntCase{"0x10", true, 0}),
    [](const testing::TestParamInfo<IntCase>& info) { return name(info.param); });

}  // namespace
