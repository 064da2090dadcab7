#include "field_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>

#include "case_name.h"
#include "line_reader.h"
#include "number_scan.h"

namespace {

using tabwerk::FieldShape;

// A line as the record loop holds it: the field, its separator, what
// follows, and the bytes the reader keeps readable after the line.
struct Held {
    std::string bytes;
    const char* p() const { return bytes.data(); }
    const char* end() const { return bytes.data() + bytes.size() - tabwerk::LineReader::kReadAhead; }
};

Held hold(const std::string& line) { return {line + std::string(tabwerk::LineReader::kReadAhead, '7')}; }

struct ReadCase {
    const char* learnt;  // the column's field in the line before
    const char* line;    // the field, its separator and what follows
    bool fits;
    double value;
};

// The learnt field, then the one read: "45Point23CommaThen46Point91Comma1Comma".
std::string name(const ReadCase& c) { return case_name::spelled(c.learnt) + "Then" + case_name::spelled(c.line); }

void PrintTo(const ReadCase& c, std::ostream* os) { *os << name(c); }

class ReadByShape : public testing::TestWithParam<ReadCase> {};

// A field that fits gives the plain reading's value and separator; one that
// does not is left to the plain way. The word's bytes are taken in line
// order, so the same cases hold on a big-endian machine.
TEST_P(ReadByShape, FitsOnlyTheSameFormAndGivesThePlainValue) {
    const ReadCase& c = GetParam();
    FieldShape shape;
    const Held before = hold(c.learnt);
    shape.learn_reading(before.p(), static_cast<const char*>(std::memchr(before.p(), ',', before.bytes.size())));
    const Held now = hold(c.line);
    const char* at = nullptr;
    double v = 0;
    ASSERT_EQ(shape.read(now.p(), now.end(), ',', at, v), c.fits) << c.learnt << " then " << c.line;
    if (!c.fits) return;
    const tabwerk::FieldScan plain = tabwerk::scan_field_plain(now.p(), now.end(), ',');
    ASSERT_TRUE(plain.ok);
    EXPECT_EQ(at, plain.sep_at) << c.line;
    EXPECT_EQ(std::signbit(v), std::signbit(plain.value)) << c.line;
    EXPECT_EQ(v, plain.value) << c.line;
    EXPECT_EQ(v, c.value) << c.line;
}

INSTANTIATE_TEST_SUITE_P(Forms, ReadByShape, testing::Values(
    // Fits: the same length, sign and point position.
    ReadCase{"45.23,", "46.91,1,", true, 46.91}, ReadCase{"1013.25,", "1009.99,", true, 1009.99},
    ReadCase{"100000,", "123456,", true, 123456}, ReadCase{"7,", "0,", true, 0},
    ReadCase{"-2.735,", "-0.001,", true, -0.001}, ReadCase{"-0.0,", "-0.0,", true, -0.0},
    ReadCase{"12345678,", "87654321,", true, 87654321}, ReadCase{"1234.567,", "9876.543,", true, 9876.543},
    ReadCase{"-1234567,", "-7654321,", true, -7654321}, ReadCase{".5,", ".7,", true, 0.7},
    ReadCase{"5.,", "8.,", true, 8}, ReadCase{"0.123456,", "0.765432,", true, 0.765432},
    ReadCase{"1.5,", "1.5,,", true, 1.5},
    // Does not fit: another length, sign or point, or no number of that form.
    ReadCase{"45.23,", "45.2,", false, 0}, ReadCase{"45.23,", "145.23,", false, 0},
    ReadCase{"45.23,", "452.3,", false, 0}, ReadCase{"45.23,", "-5.23,", false, 0},
    ReadCase{"-5.23,", "45.23,", false, 0}, ReadCase{"45.23,", "45a23,", false, 0},
    ReadCase{"45.23,", "4.5.3,", false, 0}, ReadCase{"452.3,", "45.2.,", false, 0},
    ReadCase{"100,", "1e5,", false, 0}, ReadCase{"100,", "+15,", false, 0},
    ReadCase{"100,", " 15,", false, 0}, ReadCase{"100,", "15 ,", false, 0},
    ReadCase{"100,", "1,0,", false, 0}, ReadCase{"100,", "10", false, 0},
    ReadCase{"1,", ",", false, 0}, ReadCase{"1,", "/,", false, 0}, ReadCase{"1,", ":,", false, 0},
    // No shape is learnt from a field of another form: none fits then.
    ReadCase{"123456789,", "123456789,", false, 0}, ReadCase{"-12345678,", "-12345678,", false, 0},
    ReadCase{",", ",", false, 0}, ReadCase{".,", ".,", false, 0}, ReadCase{"-,", "-,", false, 0},
    ReadCase{"1.2.3,", "1.2.3,", false, 0}, ReadCase{"+1,", "+1,", false, 0},
    ReadCase{"1e3,", "1e3,", false, 0}, ReadCase{"abc,", "abc,", false, 0}),
    [](const testing::TestParamInfo<ReadCase>& info) { return name(info.param); });

TEST(ReadByShape, NeverLooksForTheSeparatorPastTheLineEnd) {
    FieldShape shape;
    const Held before = hold("12.5,");
    shape.learn_reading(before.p(), before.p() + 4);
    // "12.5" ends the line without its separator; the byte after the end
    // is a separator, but it is not the line's.
    const Held now = hold("12.5,");
    const char* at = nullptr;
    double v = 0;
    EXPECT_FALSE(shape.read(now.p(), now.p() + 4, ',', at, v));
    EXPECT_TRUE(shape.read(now.p(), now.p() + 5, ',', at, v));
    // At the line's end itself, where the record loop may ask, no field fits.
    EXPECT_FALSE(shape.read(now.p() + 5, now.p() + 5, ',', at, v));
}

// A field's value without a division: the quotient n / 10^f correctly
// rounded, as the division gives it, for every f, the smallest and the
// largest n of eight digits and n spread over all of them. (All 8 * 10^8
// cases were compared once.)
TEST(OverPow10, GivesTheDivisionsQuotient) {
    using tabwerk::shape_detail::over_pow10;
    double p = 1;
    for (unsigned f = 0; f < 8; ++f, p *= 10) {
        const auto check = [&](std::uint64_t n) {
            ASSERT_EQ(over_pow10(n, f), static_cast<double>(n) / p) << n << " / 10^" << f;
        };
        for (std::uint64_t n = 0; n < (1 << 17); ++n) check(n);
        for (std::uint64_t n = 100000000 - (1 << 17); n < 100000000; ++n) check(n);
        std::uint64_t x = 88172645463325252u;  // xorshift64
        for (int i = 0; i < (1 << 18); ++i) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            check(x % 100000000);
        }
    }
}

// The word's digit test against a byte-by-byte one, with one or two bytes
// of every value among digits: a carry or borrow from a byte that is not a
// digit must never let another such byte pass.
TEST(EightDigits, AgreesWithTheTestOfEachByte) {
    using tabwerk::shape_detail::eight_digits;
    const auto plain = [](std::uint64_t x) {
        for (int b = 0; b < 8; ++b)
            if (static_cast<unsigned char>((x >> (8 * b)) - '0') >= 10) return false;
        return true;
    };
    const std::uint64_t digits = 0x3932373135383034u;  // "40851729" from the low byte
    for (int i = 0; i < 8; ++i) {
        for (int j = i; j < 8; ++j) {
            for (unsigned a = 0; a < 256; ++a) {
                for (unsigned b = 0; b < 256; ++b) {
                    std::uint64_t x = digits & ~(std::uint64_t{0xFF} << (8 * i)) & ~(std::uint64_t{0xFF} << (8 * j));
                    x |= std::uint64_t{a} << (8 * i);
                    if (j != i) x |= std::uint64_t{b} << (8 * j);
                    ASSERT_EQ(eight_digits(x), plain(x)) << std::hex << x;
                    if (j == i) break;
                }
            }
        }
    }
}

struct SkipCase {
    const char* learnt;
    const char* line;
    int sep_at;  // -1: left to the plain search
};

std::string name(const SkipCase& c) { return case_name::spelled(c.learnt) + "Then" + case_name::spelled(c.line); }

void PrintTo(const SkipCase& c, std::ostream* os) { *os << name(c); }

class SkipByShape : public testing::TestWithParam<SkipCase> {};

TEST_P(SkipByShape, FindsTheFirstSeparatorOrLeavesIt) {
    const SkipCase& c = GetParam();
    FieldShape shape;
    const Held before = hold(c.learnt);
    shape.learn_skip(before.p(), static_cast<const char*>(std::memchr(before.p(), ';', before.bytes.size())));
    const Held now = hold(c.line);
    const char* at = shape.skip(now.p(), now.end(), ';');
    EXPECT_EQ(at == nullptr ? -1 : static_cast<int>(at - now.p()), c.sep_at) << c.learnt << " then " << c.line;
}

INSTANTIATE_TEST_SUITE_P(Fields, SkipByShape, testing::Values(
    SkipCase{"100000;", "100001;5;", 6}, SkipCase{"abc;", "x y;", 3}, SkipCase{";", ";1;", 0},
    SkipCase{"12345678;", "abcdefgh;", 8}, SkipCase{"abc;", "a;b;", -1}, SkipCase{"abc;", ";bc;", -1},
    SkipCase{"abc;", "ab;;", -1}, SkipCase{"abc;", "abcd;", -1}, SkipCase{"abc;", "ab;", -1},
    SkipCase{"123456789;", "123456789;", -1}, SkipCase{"abc;", "abc", -1}),
    [](const testing::TestParamInfo<SkipCase>& info) { return name(info.param); });

}  // namespace
