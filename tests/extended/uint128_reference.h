// The checks of wide::Pair shared by the unit test and the fuzz target:
// against the compiler's unsigned __int128 where it has one, and by
// identities that hold without it.
#pragma once

#include <string>

#include "uint128.h"

namespace uint128_ref {

using wide::Pair;

#ifdef __SIZEOF_INT128__
__extension__ typedef unsigned __int128 builtin;
inline builtin to_builtin(Pair p) { return (builtin{p.high()} << 64) | p.low(); }
inline bool same(Pair p, builtin b) {
    return p.high() == static_cast<std::uint64_t>(b >> 64) && p.low() == static_cast<std::uint64_t>(b);
}
#endif

// The operations that differ, by name; empty when all agree. Shift counts
// are 0 to 127.
inline std::string check(Pair a, Pair b, int shift) {
    std::string bad;
    const auto expect = [&bad](bool ok, const char* what) {
        if (!ok) bad += std::string(bad.empty() ? "" : " ") + what;
    };
#ifdef __SIZEOF_INT128__
    const builtin x = to_builtin(a), y = to_builtin(b);
    expect(same(a + b, x + y), "+");
    expect(same(a - b, x - y), "-");
    expect(same(a * b, x * y), "*");
    expect(same(Pair::mul64(a.low(), b.low()), builtin{a.low()} * b.low()), "mul64");
    if (y != 0) {
        expect(same(a / b, x / y), "/");
        expect(same(a % b, x % y), "%");
    }
    expect(same(a & b, x & y), "&");
    expect(same(a | b, x | y), "|");
    expect(same(a << shift, x << shift), "<<");
    expect(same(a >> shift, x >> shift), ">>");
    expect((a < b) == (x < y) && (a == b) == (x == y), "compare");
    Pair c = a;
    ++c;
    expect(same(c, x + 1), "++");
    expect(static_cast<bool>(a) == (x != 0), "bool");
#endif
    // Without the built-in type these still catch a lost carry or borrow.
    expect(a + b - b == a && a + b == b + a && (a - b) + b == a, "+- identities");
    expect(a * b == b * a && a * (b + 1) == a * b + a, "* identities");
    if (b != 0) {
        const Pair q = a / b, r = a % b;
        expect(r < b && q * b + r == a, "/% identities");
    }
    expect(((a << shift) >> shift) == (a & (Pair::halves(~0ull, ~0ull) >> shift)), "shift identities");
    return bad;
}

}  // namespace uint128_ref
