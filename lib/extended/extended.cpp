#include "extended.h"

#include <bit>
#include <cstdint>

#include "uint128.h"

namespace extended::soft {
namespace {

using u64 = std::uint64_t;
using wide::u128;

constexpr u64 kTop = u64{1} << 63;
constexpr u64 kQuiet = u64{1} << 62;
constexpr u64 kSign = u64{1} << 63;
constexpr u64 kFraction = (u64{1} << 52) - 1;

// One x87 register. A finite value is sig * 2^(exp - 63) with bit 63 of sig
// set; a NaN keeps its whole significand (integer and quiet bit included).
// From double operands no operation here leaves the 15-bit exponent range
// (the widest is a product near 2^2048 or 2^-2148), so there is neither an
// extended overflow nor an extended denormal to model.
struct Reg {
    enum Kind : unsigned char { kZero, kFinite, kInf, kNaN } kind;
    bool neg;
    int exp;
    u64 sig;
};

constexpr Reg kDefaultNaN{Reg::kNaN, true, 0, kTop | kQuiet};

// fld m64: exact; a signalling NaN is quieted on the way in.
Reg load(double d) {
    const u64 bits = std::bit_cast<u64>(d);
    const bool neg = (bits & kSign) != 0;
    const int e = static_cast<int>((bits >> 52) & 0x7ff);
    const u64 f = bits & kFraction;
    if (e == 0x7ff) return f == 0 ? Reg{Reg::kInf, neg, 0, kTop} : Reg{Reg::kNaN, neg, 0, kTop | kQuiet | (f << 11)};
    if (e == 0) {
        if (f == 0) return Reg{Reg::kZero, neg, 0, 0};
        const int z = std::countl_zero(f);
        return Reg{Reg::kFinite, neg, -1011 - z, f << z};
    }
    return Reg{Reg::kFinite, neg, e - 1023, (f | (u64{1} << 52)) << 11};
}

// fst m64: round to nearest even into double, subnormals included.
double store(const Reg& r) {
    const u64 sign = r.neg ? kSign : 0;
    switch (r.kind) {
    case Reg::kZero: return std::bit_cast<double>(sign);
    case Reg::kInf: return std::bit_cast<double>(sign | (u64{0x7ff} << 52));
    case Reg::kNaN: return std::bit_cast<double>(sign | (u64{0x7ff} << 52) | ((r.sig >> 11) & kFraction));
    case Reg::kFinite: break;
    }
    // Bits of sig below the double's last place: 11 for a normal result,
    // more the deeper it lies in the subnormal range.
    const int drop = r.exp >= -1022 ? 11 : 11 + (-1022 - r.exp);
    if (drop > 64) return std::bit_cast<double>(sign);  // below half the smallest subnormal
    const u128 m = r.sig;
    u128 keep = m >> drop;
    const u128 rest = m & ((u128{1} << drop) - 1);
    const u128 half = u128{1} << (drop - 1);
    if (rest > half || (rest == half && (keep & 1) != 0)) ++keep;
    if (drop > 11) return std::bit_cast<double>(sign | static_cast<u64>(keep));  // a carry makes it normal
    int exp = r.exp;
    if (keep >> 53) {
        keep >>= 1;
        ++exp;
    }
    if (exp > 1023) return std::bit_cast<double>(sign | (u64{0x7ff} << 52));
    return std::bit_cast<double>(sign | (static_cast<u64>(exp + 1023) << 52) | (static_cast<u64>(keep) & kFraction));
}

int bit_length(u128 m) {
    const u64 hi = static_cast<u64>(m >> 64);
    return hi != 0 ? 128 - std::countl_zero(hi) : 64 - std::countl_zero(static_cast<u64>(m));
}

// The value (m + f) * 2^low, 0 <= f < 1 and f > 0 exactly when sticky, rounded
// to a 64-bit significand. Callers hand over at least 66 bits whenever
// sticky is set, so the sticky part lies below the rounding bit.
Reg round64(bool neg, u128 m, int low, bool sticky) {
    const int n = bit_length(m);
    if (n <= 64) return Reg{Reg::kFinite, neg, low + n - 1, static_cast<u64>(m) << (64 - n)};
    const int drop = n - 64;
    u128 keep = m >> drop;
    const u128 rest = m & ((u128{1} << drop) - 1);
    const u128 half = u128{1} << (drop - 1);
    int exp = low + n - 1;
    if (rest > half || (rest == half && (sticky || (keep & 1) != 0))) {
        ++keep;
        if (keep >> 64) {
            keep >>= 1;
            ++exp;
        }
    }
    return Reg{Reg::kFinite, neg, exp, static_cast<u64>(keep)};
}

// Of two operands at least one of which is a NaN, the NaN the x87 unit returns.
Reg pick_nan(const Reg& a, const Reg& b) {
    if (a.kind != Reg::kNaN) return b;
    if (b.kind != Reg::kNaN) return a;
    if (a.sig != b.sig) return a.sig > b.sig ? a : b;
    return a.neg ? b : a;
}

Reg add_regs(const Reg& a, Reg b, bool subtract) {
    if (a.kind == Reg::kNaN || b.kind == Reg::kNaN) return pick_nan(a, b);
    if (subtract) b.neg = !b.neg;
    if (a.kind == Reg::kInf || b.kind == Reg::kInf) {
        if (a.kind == Reg::kInf && b.kind == Reg::kInf && a.neg != b.neg) return kDefaultNaN;
        return a.kind == Reg::kInf ? a : b;
    }
    if (b.kind == Reg::kZero) {
        if (a.kind == Reg::kZero) return Reg{Reg::kZero, a.neg && b.neg, 0, 0};
        return a;
    }
    if (a.kind == Reg::kZero) return b;

    // Larger magnitude first, its significand at bits 126..63; the smaller
    // one shifted in below, what falls off bit 0 kept as sticky.
    const bool swap = b.exp > a.exp || (b.exp == a.exp && b.sig > a.sig);
    const Reg& x = swap ? b : a;
    const Reg& y = swap ? a : b;
    const u128 big = u128{x.sig} << 63;
    const int shift = x.exp - y.exp;
    u128 small = 0;
    bool sticky = false;
    if (shift < 128) {
        const u128 wide = u128{y.sig} << 63;
        small = wide >> shift;
        sticky = shift > 0 && (wide & ((u128{1} << shift) - 1)) != 0;
    } else {
        sticky = true;
    }
    const int low = x.exp - 126;
    if (x.neg == y.neg) return round64(x.neg, big + small, low, sticky);
    // big - (small + f) = (big - small - 1) + (1 - f)
    const u128 diff = big - small - (sticky ? 1 : 0);
    if (diff == 0 && !sticky) return Reg{Reg::kZero, false, 0, 0};  // exact cancellation is +0
    return round64(x.neg, diff, low, sticky);
}

Reg mul_regs(const Reg& a, const Reg& b) {
    if (a.kind == Reg::kNaN || b.kind == Reg::kNaN) return pick_nan(a, b);
    const bool neg = a.neg != b.neg;
    if (a.kind == Reg::kInf || b.kind == Reg::kInf) {
        if (a.kind == Reg::kZero || b.kind == Reg::kZero) return kDefaultNaN;
        return Reg{Reg::kInf, neg, 0, kTop};
    }
    if (a.kind == Reg::kZero || b.kind == Reg::kZero) return Reg{Reg::kZero, neg, 0, 0};
    return round64(neg, u128{a.sig} * b.sig, a.exp + b.exp - 126, false);
}

Reg div_regs(const Reg& a, const Reg& b) {
    if (a.kind == Reg::kNaN || b.kind == Reg::kNaN) return pick_nan(a, b);
    const bool neg = a.neg != b.neg;
    if (a.kind == Reg::kInf) return b.kind == Reg::kInf ? kDefaultNaN : Reg{Reg::kInf, neg, 0, kTop};
    if (b.kind == Reg::kInf) return Reg{Reg::kZero, neg, 0, 0};
    if (b.kind == Reg::kZero) return a.kind == Reg::kZero ? kDefaultNaN : Reg{Reg::kInf, neg, 0, kTop};
    if (a.kind == Reg::kZero) return Reg{Reg::kZero, neg, 0, 0};
    // sig_a * 2^66 / sig_b has 66 or 67 bits; the remainder is the sticky bit.
    const u128 num = u128{a.sig} << 64;
    const u128 q1 = num / b.sig;
    const u128 r1 = num % b.sig;
    const u128 q2 = (r1 << 2) / b.sig;
    const u128 r2 = (r1 << 2) % b.sig;
    return round64(neg, (q1 << 2) | q2, a.exp - b.exp - 66, r2 != 0);
}

}  // namespace

double add(double a, double b) { return store(add_regs(load(a), load(b), false)); }
double sub(double a, double b) { return store(add_regs(load(a), load(b), true)); }
double mul(double a, double b) { return store(mul_regs(load(a), load(b))); }
double div(double a, double b) { return store(div_regs(load(a), load(b))); }

double scale(double x, double offset, double faktor) {
    return store(mul_regs(add_regs(load(x), load(offset), true), load(faktor)));
}

}  // namespace extended::soft
