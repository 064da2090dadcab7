#include "reduction.h"

#include <bit>

namespace crmath {

// Computed with GNU MPFR at 3000 bits; a test compares them with MPFR.
const std::uint32_t kTwoOverPi[kTwoOverPiLimbs] = {
    0xa2f9836e, 0x4e441529, 0xfc2757d1, 0xf534ddc0, 0xdb629599, 0x3c439041,
    0xfe5163ab, 0xdebbc561, 0xb7246e3a, 0x424dd2e0, 0x06492eea, 0x09d1921c,
    0xfe1deb1c, 0xb129a73e, 0xe88235f5, 0x2ebb4484, 0xe99c7026, 0xb45f7e41,
    0x3991d639, 0x835339f4, 0x9c845f8b, 0xbdf9283b, 0x1ff897ff, 0xde05980f,
    0xef2f118b, 0x5a0a6d1f, 0x6d367ecf, 0x27cb09b7, 0x4f463f66, 0x9e5fea2d,
    0x7527bac7, 0xebe5f17b, 0x3d0739f7, 0x8a5292ea, 0x6bfb5fb1, 0x1f8d5d08,
    0x56033046, 0xfc7b6bab, 0xf0cfbc20, 0x9af4361d, 0xa9e39161, 0x5ee61b08,
    0x6599855f, 0x14a06840, 0x8dffd880, 0x4d732731, 0x06061556, 0xca73a8c9,
    0x60e27bc0, 0x8c6b47c4, 0x19c367cd, 0xdce8092a, 0x8359c476, 0x8b961ca6,
    0xddaf44d1, 0x5719053e, 0xa5ff0705, 0x3f7e33e8, 0x32c2de4f, 0x98327dbb,
    0xc33d26ef, 0x6b1e5ef8, 0x9f3a1f35, 0xcaf27f1d, 0x87f12190, 0x7c7c246a,
    0xfa6ed577, 0x2d30433b,
};

namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

// Bits i .. i+31 of 2/pi (bit 1 is the first after the point), bit i the
// most significant; bits before the point are 0.
u32 bits_at(int i) {
    const int pos = i - 1;  // index from the first bit after the point
    const int q = pos >= 0 ? pos / 32 : -((-pos + 31) / 32);
    const int r = pos - 32 * q;
    const u64 hi = q >= 0 && q < kTwoOverPiLimbs ? kTwoOverPi[q] : 0;
    const u64 lo = q + 1 >= 0 && q + 1 < kTwoOverPiLimbs ? kTwoOverPi[q + 1] : 0;
    return static_cast<u32>((((hi << 32) | lo) << r) >> 32);
}

}  // namespace

mp::Fixed quarter_turns(double ax, int n) {
    const u64 b = std::bit_cast<u64>(ax);
    const int biased = static_cast<int>(b >> 52);
    u64 m = b & ((u64{1} << 52) - 1);
    int e;  // ax = m * 2^e
    if (biased == 0) {
        e = -1074;
    } else {
        m |= u64{1} << 52;
        e = biased - 1075;
    }
    // ax * 2/pi * 2^(f+64) = m * (2/pi * 2^s): the integer part of the
    // latter modulo 2^(32 w) is all that matters modulo 4 * 2^(f+64); the
    // bits of 2/pi below 2^-s add less than m < 2^53 to the product, below
    // one unit of the last place after the 64 guard bits are dropped.
    const int f = mp::fraction_bits(n);
    const int s = e + f + 64;
    const int w = n + 2;  // limbs of the product kept: f + 64 + 32 bits
    u32 z[mp::kMaxLimbs + 2] = {};
    for (int k = 0; k < w; ++k) z[k] = bits_at(s - 32 * k - 31);
    const u32 m0 = static_cast<u32>(m), m1 = static_cast<u32>(m >> 32);
    u32 p[mp::kMaxLimbs + 2] = {};
    for (int i = 0; i < w; ++i) {
        u64 t = static_cast<u64>(z[i]) * m0 + p[i];
        p[i] = static_cast<u32>(t);
        u64 carry = t >> 32;
        if (i + 1 < w) {
            t = static_cast<u64>(z[i]) * m1 + p[i + 1] + carry;
            p[i + 1] = static_cast<u32>(t);
            carry = t >> 32;
            if (i + 2 < w) p[i + 2] += static_cast<u32>(carry);
        }
    }
    mp::Fixed y = mp::zero(n);
    for (int k = 0; k < n; ++k) y.limb[k] = p[k + 2];
    y.limb[n - 1] &= 3U;
    return y;
}

}  // namespace crmath
