// tabwerk's scaling (reading - offset) * faktor with the x87 unit's result
// (difference and product at a 64-bit significand, rounded to double once
// when stored), computed with plain double arithmetic where that provably
// gives the same bits, and by the integer model (extended::soft::scale)
// where it cannot be shown. The short path of the platforms without the x87
// format; the fuzz target scale_via_double compares it with the model and
// the native unit.
//
// The proof needs double operations rounded once each, to nearest even (the
// default mode, which nothing here changes): no excess precision (the
// assertion below) and no fused multiply-add (the extended library sets
// -ffp-contract=off for everyone who includes this).
#pragma once

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace extended {

static_assert(FLT_EVAL_METHOD == 0, "double arithmetic without excess precision");
static_assert(std::numeric_limits<double>::is_iec559, "IEEE double");

namespace soft {
double scale(double x, double offset, double faktor);
}  // namespace soft

namespace via_double {

using u64 = std::uint64_t;

constexpr u64 kSign = u64{1} << 63;
constexpr u64 kExpMask = u64{0x7ff} << 52;

constexpr u64 exp_bits(int biased) { return static_cast<u64>(biased) << 52; }

inline u64 bits(double d) { return std::bit_cast<u64>(d); }
inline double from_bits(u64 b) { return std::bit_cast<double>(b); }

// a = hi + lo exactly, each with at most 26 significant bits (Veltkamp's
// split), for |a| below 2^996.
struct Split {
    double hi, lo;
};
inline Split split(double a) {
    const double c = 134217729.0 * a;  // 2^27 + 1
    const double hi = c - (c - a);
    return {hi, a - hi};
}

// a = hi + lo exactly, hi the top 26 significant bits and lo the other 27,
// for a normal a: one mask, no rounding, so no latency of three additions.
// Against a Veltkamp half of at most 26 bits each partial product is exact.
inline Split split_short(double a) {
    const double hi = from_bits(bits(a) & ~((u64{1} << 27) - 1));
    return {hi, a - hi};
}

}  // namespace via_double

inline double scale_via_double(double x, double offset, double faktor) {
    using namespace via_double;
    // The difference and its rounding error, exact (two-sum).
    const double s = x - offset;
    const double back = s - x;
    const double e = (x - (s - back)) - (offset + back);
    const u64 sb = bits(s);
    const u64 fb = bits(faktor);

    // An exact difference whose significand and faktor's have at most 64
    // bits together: the product is exact at 64 bits, so the unit rounds only
    // once, as the double multiplication does (subnormal results too). Integer
    // readings and short factors (2.5, 0.5, 10) mostly come here.
    if (e == 0 && std::countr_zero(sb | (u64{1} << 52)) + std::countr_zero(fb | (u64{1} << 52)) >= 42) {
        const double r = s * faktor;
        if ((bits(r) & kExpMask) != kExpMask) return r;
        return soft::scale(x, offset, faktor);  // inf or NaN: the unit picks NaNs its own way
    }

    // The difference is kept exactly at 64 bits when e lies on s's grid
    // refined by 11 bits (2^(E_s - 63)): adding and taking away 1.5 *
    // 2^(E_s - 11) leaves such an e as it is and moves any other. (Below a
    // power of two the grid is one bit finer; an e on the coarser one is
    // exact there too.) A difference that needs rounding, of operands more
    // than 11 binades apart, is left to the model.
    const double grid = from_bits(((sb & kExpMask) - exp_bits(11)) | (u64{1} << 51));
    const bool rounded = ((e + grid) - grid) != e;

    // P = (s + e) * faktor = p + r + err: s * faktor exact as p1 + p2
    // (Dekker's product; s cut by a mask, faktor by Veltkamp's split, and
    // the partial products added in the order that keeps every sum exact);
    // for e != 0, e * faktor and the sum of the small parts rounded: with the
    // ranges below |err| < 2^-51 ulp(p), and r is exact (fast two-sum).
    const Split hs = split_short(s);
    const Split hf = split(faktor);
    const double p1 = s * faktor;
    const double p2 = (((hs.hi * hf.hi - p1) + hs.lo * hf.hi) + hs.hi * hf.lo) + hs.lo * hf.lo;
    double p = p1;
    double r = p2;  // |p2| <= ulp(p1) / 2, so p1 + p2 rounds to p1
    if (e != 0) {
        const double t = p2 + e * faktor;
        p = p1 + t;
        r = t - (p - p1);
    }

    // The unit rounds P to 64 bits, then to double. That gives p unless the
    // first rounding lands on the midpoint between p and its neighbour on
    // r's side, i.e. |P - p| >= ulp(p) (1/2 - 2^-12), and the tie then goes
    // to the neighbour, i.e. p is odd (an even p, powers of two included,
    // keeps the tie). Too near that line to tell by err: the model decides.
    // (err stays far below the 64-bit grid's 2^-11 ulp(p), so P cannot pass
    // the midpoint by a whole step of it.)
    const u64 pb = bits(p);
    const u64 pa = pb & ~kSign;
    const double ulp = from_bits((pa & kExpMask) - exp_bits(52));
    const double past = std::fabs(r) - ulp * 0x1.ffcp-2;
    // |s| and |faktor| in [2^-959, 2^995): the splits and the grid's step are
    // normal and finite; |p| in [2^-900, 2^1000): every partial product is
    // exact and normal, and so is p's neighbour. (Bitwise, not &&: a branch
    // on p's last bit would be mispredicted half the time.)
    const unsigned in_range = static_cast<unsigned>(((sb & ~kSign) - exp_bits(64)) < exp_bits(2018 - 64)) &
                              static_cast<unsigned>(((fb & ~kSign) - exp_bits(64)) < exp_bits(2018 - 64)) &
                              static_cast<unsigned>((pa - exp_bits(123)) < exp_bits(2023 - 123));
    const unsigned unsure = static_cast<unsigned>(std::fabs(past) <= ulp * 0x1p-40);
    if (((in_range ^ 1) | unsure | static_cast<unsigned>(rounded)) != 0) return soft::scale(x, offset, faktor);
    // To the neighbour when p is odd and P past the line: away from zero
    // when r has p's sign, else towards it.
    const u64 up = (pb & 1) & static_cast<u64>(past > 0);
    const u64 toward_zero = (bits(r) ^ pb) >> 63;
    return from_bits(pb + up - 2 * (up & toward_zero));
}

}  // namespace extended
