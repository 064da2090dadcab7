// Arguments for the tests of the correctly rounded functions: hard cases per
// function and a seeded mix of random arguments.
#pragma once

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "crmath.h"

namespace cases {

enum class Function { kSin, kCos, kExp, kLog, kLog10 };

inline constexpr Function kFunctions[] = {Function::kSin, Function::kCos, Function::kExp, Function::kLog,
                                          Function::kLog10};

inline const char* name(Function f) {
    switch (f) {
    case Function::kSin: return "sin";
    case Function::kCos: return "cos";
    case Function::kExp: return "exp";
    case Function::kLog: return "log";
    default: return "log10";
    }
}

// Same bits, or both NaN (the NaN signs have tests of their own).
inline bool same(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) || (a != a && b != b);
}

inline double call(Function f, double x) {
    switch (f) {
    case Function::kSin: return crmath::sin(x);
    case Function::kCos: return crmath::cos(x);
    case Function::kExp: return crmath::exp(x);
    case Function::kLog: return crmath::log(x);
    default: return crmath::log10(x);
    }
}

// Results next to a midpoint between two doubles (families near 0 and 1
// where the next term of the series decides, 2^-97 to 2^-109 of the result
// away; published worst cases; ones the fast paths found undecided),
// arguments next to multiples of pi/2, huge and tiny ones, the ends of the
// ranges, exact cases.
inline std::vector<double> hard_cases(Function f) {
    switch (f) {
    case Function::kSin:
        return {0x1.7137449123ef6p-26, 0x1.8db9cb7511e9ep-25, 0x1.4f747439b348ap-25, 0x1.45dd7c26e54bbp-24,
                0x1.bcee70ebe7ec9p-25, 0x1.e3cf476542bd0p-25, -0x1.ef994376b9742p+3, -0x1.42ee1f5d57c6cp+4,
                -0x1.dc20766d6633bp+4, -0x1.bc7eaf9f3f682p+4, 0x1.921fb54442d18p+0, 0x1.921fb54442d18p+1,
                0x1.921fb54442d19p+1, 0x1.921fb54442d18p+2, -0x1.921fb54442d18p+3, 1e22, 1e300, 9.9e18,
                0x1.6ac5b262ca1ffp+849, 0x1.fffffffffffffp+1023, -0x1.fffffffffffffp+1023, 8191.999999999999,
                8192.0, 0x1p-26, 0x1.fffffffffffffp-27, 0x1.0000000000001p-26, 0x1p-1074, -0x1p-1022, 0.0,
                -0.0,
                // Published worst cases (near a midpoint by 2^-47 to 2^-53 of an ulp).
                0x1.0102947e7003bp-3, 0x1.043e268ba402ap+1, 0x1.01a9891dd8e91p-4, 0x1.00e730f98fd44p-9, 0x1.009ee184a02e7p-8, 0x1.00874a5f9fc33p-13, 0x1.034c2318b3f2dp+0, 0x1.06800e629d673p-23};
    case Function::kCos:
        return {0x1.6a09e667f3bcdp-27, 0x1.2c2fc595456a7p-25, 0x1.94c583ada5b53p-26, 0x1.3988e1409212ep-26,
                0x1.deeea11683f49p-26, -0x1.aa1fab9680fbp+1, -0x1.3b66d36d96d38p+3, 0x1.c6e33a515ae8ap+4,
                0x1.3a7860498647ep+4, -0x1.0d600ac598578p+4, 0x1.921fb54442d18p+0, 0x1.921fb54442d19p+0,
                0x1.921fb54442d18p+1, 0x1.2d97c7f3321d2p+2, 1e22, 1e300, 9.9e18, 0x1.6ac5b262ca1ffp+849,
                0x1.fffffffffffffp+1023, 8192.0, 0x1p-27, 0x1.0000000000001p-27, 0x1p-1074, 0.0, -0.0,
                // Published worst cases (near a midpoint by 2^-47 to 2^-53 of an ulp).
                0x1.0066bbcf2cf68p-7, 0x1.00147eec5cfa5p+0, 0x1.00786b0bf421p-2, 0x1.062a2f8ff7e5p+0, 0x1.0155dcbae56fdp-2, 0x1.0813eb8986375p-1, 0x1.00a33764a0a83p-7, 0x1.0009effd4bedap-12};
    case Function::kExp:
        return {-0x1p-54, 0x1p-53, -0x1.8p-53, 0x1.8p-52, -0x1.4p-52, -0x1.cp-52, 0x1.4p-51, -0x1.2p-51,
                -0x1.6d4bee3d6cae3p+8, -0x1.b0b700ba089c1p+8, 0x1.3b9de3319c446p+9, 0x1.1bb0f09774526p+8,
                0x1.69c8ea611d28p+4, 0x1.36e9e86af5016p+9, -0x1.9456bfb113bdp+6, 0x1.5946dbf8630d2p+9,
                0x1.0122ef37212ebp-1, 0x1.00d48a707b93ep-1, 0x1.00e0e33c8c3fdp-1, 0x1.00bcc31ebded7p-1,
                0x1.012c061237773p-1, 0x1.00c3594568d32p-1, 0x1.005ae04256babp-1, 0x1.0036671ff87efp-1,
                0x1.62e42fefa39efp+9, 0x1.62e42fefa39f0p+9, 709.8, 710.0, -0x1.6232bdd7abcd2p+9,
                -0x1.6232bdd7abcd3p+9, -708.0, -720.5, -740.25, -0x1.74910d52d3051p+9, -0x1.74910d52d3052p+9,
                -745.2, -746.0, 0x1p-60, -0x1p-61, 0x1p-1074, 0.0, -0.0, 1.0, -1.0};
    case Function::kLog:
        return {0x1.ffffffffffffep-1, 0x1.0000000000006p+0, 0x1.ffffffffffff4p-1, 0x1.0000000000014p+0,
                0x1.fffffffffffd8p-1, 0x1.000000000001cp+0, 0x1.fffffffffffc8p-1, 0x1.0000000000048p+0,
                0x1.0000000000001p+0, 0x1.fffffffffffffp-1, 0x1p-1074, 0x0.fffffffffffffp-1022, 0x1p-1022,
                0x1.fffffffffffffp+1023, 0x1.5bf0a8b145769p+1, 2.0, 0.5, 1.0, 0x1.6a09e667f3bcdp+0,
                0x1.ff8p+0, 0x1.008p+0, 0x1.0047cf716facep+0,
                // Published worst cases (near a midpoint by 2^-47 to 2^-53 of an ulp).
                0x1.a6004162f2b8cp+45, 0x1.0af4fba7063b8p+4, 0x1.21e133699fd0fp+1, 0x1.c19bdd1656c31p+0, 0x1.967e2d739876bp+1, 0x1.1f1f3da2014bbp+1, 0x1.dafdb40362537p+0, 0x1.befeb75414206p+0};
    default:
        return {0x1.000000000002dp+0, 0x1.0000000000310p+0, 0x1.00000000002c2p+0, 0x1.ffffffffff592p-1,
                0x1.ffffffffff44fp-1, 0x1p-1074, 0x1.fffffffffffffp+1023, 1.0, 10.0, 100.0, 1e3, 1e4, 1e5,
                1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20,
                1e21, 1e22, 1e23, 0.1, 0.001, 1e-300, 0x1.0000000000001p+0, 0x1.fffffffffffffp-1, 2.0,
                // Once wrong: the fast path's r unnormalised (ten-million sweep).
                0x1.1af969689b59p+0, 0x1.04facc0a425f8p+0, 0x1.1f75bc745eeccp+0, 0x1.fdfbc6a004814p-1,
                // Published worst cases (near a midpoint by 2^-47 to 2^-53 of an ulp).
                0x1.31b3c2688e0b4p-1024, 0x1.01adfe6f1869p-984, 0x1.175dd4a907af4p-985, 0x1.571e8ceb4f26p-1025, 0x1.127ed722a5b8p-1028, 0x1.191f3ee5171f9p-987, 0x1.28eeb082c3c9ap-987, 0x1.0b13759a35f06p-986};
    }
}

// Random arguments of four kinds per function: ordinary ranges, the whole
// double range (finite), and the edges where the paths change.
class Sampler {
public:
    explicit Sampler(std::uint64_t seed) : g_(seed) {}

    double next(Function f) {
        const int kind = static_cast<int>(g_() % 4);
        switch (f) {
        case Function::kSin:
        case Function::kCos:
            switch (kind) {
            case 0: return uniform(-10.0, 10.0);
            case 1: return uniform(-1e4, 1e4);
            case 2: return finite_bits(true);
            default: return log_uniform(-30, 60, true);
            }
        case Function::kExp:
            switch (kind) {
            case 0: return uniform(-1.0, 1.0);
            case 1: return uniform(-708.0, 709.8);
            case 2: return uniform(-745.2, -708.0);
            default: return log_uniform(-60, 10, true);
            }
        default:
            switch (kind) {
            case 0: return uniform(0.5, 2.0);
            case 1: return finite_bits(false);
            case 2: return log_uniform(-30, 30, false);
            default: return 1.0 + uniform(-0x1p-20, 0x1p-20);
            }
        }
    }

private:
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(g_); }
    double finite_bits(bool any_sign) {
        for (;;) {
            std::uint64_t b = g_();
            if (!any_sign) b >>= 1;
            const double x = std::bit_cast<double>(b);
            if (x - x == 0) return x;
        }
    }
    // m 2^e, m in [1, 2), e uniform in [lo, hi).
    double log_uniform(int lo, int hi, bool any_sign) {
        const int e = lo + static_cast<int>(g_() % static_cast<std::uint64_t>(hi - lo));
        std::uint64_t b = (g_() >> 12) | (static_cast<std::uint64_t>(e + 1023) << 52);
        if (any_sign && (g_() & 1) != 0) b |= std::uint64_t{1} << 63;
        return std::bit_cast<double>(b);
    }
    std::mt19937_64 g_;
};

}  // namespace cases
