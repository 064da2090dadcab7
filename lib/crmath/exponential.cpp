// e^x: x = (512 m + j) ln2/512 + r, |r| <= ln2/1024, e^x = 2^m 2^(j/512) e^r,
// in double-double with a bound of the error; the slow path where that does
// not decide the rounding, and for subnormal results.
#include <bit>
#include <cstdint>

#include "crmath.h"
#include "double_double.h"
#include "slow_path.h"

namespace crmath {

namespace {

struct ExpTable {
    DoubleDouble power[512];  // 2^(j/512)
};

const ExpTable& exp_table() {
    static const ExpTable table = [] {
        ExpTable t{};
        constexpr int n = 7;
        const mp::Fixed step = mp::div_int(mp::ln2(n), 512);
        for (std::uint32_t j = 0; j < 512; ++j) t.power[j] = slow::to_double_double(slow::exp_series(mp::mul_int(step, j)));
        return t;
    }();
    return table;
}

// ln2/512 = kC1 + kC2 + kC3 (|error| < 2^-130); kC1 and kC2 have at most 33
// bits, so their products with |k| < 2^19 are exact.
constexpr double kC1 = 0x1.62e42ff000000p-10;
constexpr double kC2 = -0x1.718432a200000p-44;
constexpr double kC3 = 0x1.3c7673007e5edp-78;
constexpr double kInvStep = 0x1.71547652b82fep+9;  // 512/ln2
constexpr double kShift = 0x1.8p52;                // adding it rounds to an integer

double power_of_two(int m) { return std::bit_cast<double>(static_cast<std::uint64_t>(m + 1023) << 52); }

}  // namespace

double exp(double x) {
    // One test for the ordinary range 2^-60 <= |x| <= 708.
    constexpr std::uint64_t kLow = std::bit_cast<std::uint64_t>(0x1p-60);
    constexpr std::uint64_t kSpan = std::bit_cast<std::uint64_t>(708.0) - kLow;
    const std::uint64_t ax = std::bit_cast<std::uint64_t>(x) & ~(std::uint64_t{1} << 63);
    if (ax - kLow > kSpan) {
        if (x != x) return x;
        if (x > 709.8) return std::bit_cast<double>(std::uint64_t{0x7ff} << 52);
        if (x < -745.2) return 0.0;  // below half the least subnormal
        if (ax < kLow) return 1.0;
        if (x < -708.0) return slow::exp(x);  // subnormal or near it
    }

    const double kd = x * kInvStep + kShift - kShift;
    const int k = static_cast<int>(kd);
    // r = x - kd ln2/512 = t1 + c: t1 exact (Sterbenz, kd kC1 is exact),
    // c below 2^-25 rounds by 2^-78 at most.
    const double t1 = x - kd * kC1;
    const double c = -(kd * kC2) - kd * kC3;
    const DoubleDouble r = two_sum(t1, c);

    // e^r - 1 = r + r^2/2 + r^3 q, |r| < 2^-10.5: r and the product with
    // the table in double-double, the rest (below 2^-22) in double; the
    // terms left out below 2^-86.
    const double rh = r.hi;
    const double q = 1.0 / 6 + rh * (1.0 / 24 + rh * (1.0 / 120 + rh * (1.0 / 720)));
    const double rest = r.lo + rh * rh * (0.5 + rh * q);

    // 2^(j/512) (1 + r + rest) = t + t rh + (t rest).
    const DoubleDouble& t = exp_table().power[k & 511];
    const DoubleDouble trh = two_prod(t.hi, rh);
    const DoubleDouble s = fast_two_sum(t.hi, trh.hi);  // t >= 1 > |t rh|
    const DoubleDouble v{s.hi, s.lo + (trh.lo + (t.lo + t.lo * rh + t.hi * rest))};
    // Error below 2^-72 v: rest's roundings (three, on a part below
    // 2^-22) below 2^-73.4, c's and t rest's and the sums' below 2^-74
    // each; the bound is 4 times that.
    double out;
    if (!round_if_decided(v, 0x1p-70 * v.hi, out)) return slow::exp(x);
    const int m = k >> 9;
    if (m > 1000) return out * power_of_two(m - 1) * 2.0;  // may overflow to infinity
    return out * power_of_two(m);
}

}  // namespace crmath
