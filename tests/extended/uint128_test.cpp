/*
 * Checks the 128-bit unsigned arithmetic of wide::Pair in two ways. A table pins results worked
 * out as high and low halves, so it needs no built-in 128-bit type. Then edge operands are paired
 * with one another and handed to uint128_ref::check, which returns the names of the operations
 * that disagree, or an empty string. The stream operator sits in namespace wide so that gtest can
 * print both halves when a check fails.
 */
#include "uint128.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "uint128_reference.h"

namespace wide {

// For the messages of failed checks (found by argument-dependent lookup).
std::ostream& operator<<(std::ostream& os, const Pair& p) {
    // The low half is not padded with zeros, so 2^64 + 5 prints as 0x1:5.
    return os << "0x" << std::hex << p.high() << ':' << p.low() << std::dec;
}

}  // namespace wide

namespace {

using wide::Pair;
using u64 = std::uint64_t;
constexpr u64 kMax = ~u64{0};

// Results pinned as halves, checked on every target: each one moves a
// carry or borrow across the halves or needs the whole width.
struct Known {
    const char* what;
    // Computed while the table is being built; the loop only compares.
    Pair got;
    Pair want;
};

TEST(Uint128Known, CarriesAndWideResults) {
    // 10^19 still fits in 64 bits, and its square, 10^38, stays below 2^128 (about 3.4 * 10^38),
    // so dividing the product gives the factor back.
    const Pair p10_19 = u64{10000000000000000000u};
    // For example, (2^64 + 1)^2 is 2^128 + 2^65 + 1: the top term drops out, leaving halves 2 and
    // 1. In the wide mod, the quotient is 2, and 5:7 less 4:2 leaves 1:5.
    const Known cases[] = {
        {"add carries into the high half", Pair(kMax) + 1, Pair::halves(1, 0)},
        {"add wraps at 2^128", Pair::halves(kMax, kMax) + 1, Pair(0)},
        {"add carries with both high halves set", Pair::halves(2, kMax) + Pair::halves(3, 2), Pair::halves(6, 1)},
        {"sub borrows from the high half", Pair::halves(1, 0) - 1, Pair(kMax)},
        {"sub wraps below 0", Pair(0) - 1, Pair::halves(kMax, kMax)},
        {"mul of two 64-bit maxima", Pair(kMax) * kMax, Pair::halves(kMax - 1, 1)},
        {"mul 10^19 * 10^19", p10_19 * p10_19, Pair::halves(0x4b3b4ca85a86c47a, 0x098a224000000000)},
        {"mul cross terms wrap", Pair::halves(1, 1) * Pair::halves(1, 1), Pair::halves(2, 1)},
        {"div by a 64-bit divisor", Pair::halves(0x4b3b4ca85a86c47a, 0x098a224000000000) / p10_19, p10_19},
        {"div by a wide divisor", Pair::halves(kMax, kMax) / Pair::halves(1, 0), Pair(kMax)},
        {"mod by a wide divisor", Pair::halves(5, 7) % Pair::halves(2, 1), Pair::halves(1, 5)},
        {"shl across the halves", Pair(kMax) << 4, Pair::halves(0xf, kMax << 4)},
        {"shl by 64 and more", Pair(3) << 65, Pair::halves(6, 0)},
        {"shr across the halves", Pair::halves(0xf, 0) >> 4, Pair::halves(0, u64{0xf} << 60)},
        {"shr by 127", Pair::halves(u64{1} << 63, 0) >> 127, Pair(1)},
    };
    for (const Known& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    // The low halves are ordered the other way round, so a comparison that looked at them first
    // would fail.
    EXPECT_LT(Pair(kMax), Pair::halves(1, 0));
    EXPECT_GT(Pair::halves(1, 0), Pair::halves(0, kMax));
    EXPECT_FALSE(static_cast<bool>(Pair(0)));
    // The low half is zero here, so the conversion has to look at the high one too.
    EXPECT_TRUE(static_cast<bool>(Pair::halves(1, 0)));
}

// Every operation on edge operands against the built-in type where the
// compiler has one; the identities below hold on every target.
TEST(Uint128Differential, EdgeOperandsMatchTheBuiltInType) {
    const Pair edges[] = {
        Pair(0), Pair(1), Pair(2), Pair(10), Pair(0xffffffff), Pair(u64{1} << 32), Pair(kMax - 1), Pair(kMax),
        Pair::halves(1, 0), Pair::halves(1, kMax), Pair::halves(0xffffffff, 0xffffffff00000000),
        Pair::halves(u64{1} << 63, 0), Pair::halves(kMax, kMax - 1), Pair::halves(kMax, kMax),
        Pair::halves(0x4b3b4ca85a86c47a, 0x098a224000000000), Pair::halves(0x123456789abcdef0, 0x0fedcba987654321),
    };
    for (const Pair& a : edges) {
        for (const Pair& b : edges) {
            // The remainder keeps the shift count within the 0 to 127 that check requires; a low
            // half of kMax gives 127.
            const std::string diff = uint128_ref::check(a, b, static_cast<int>(b.low() % 128));
            EXPECT_EQ(diff, "") << a << ' ' << b;
        }
    }
}

}  // namespace
