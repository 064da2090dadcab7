// e^x: x = (64 m + j) ln2/64 + r, |r| <= ln2/128, e^x = 2^m 2^(j/64) e^r,
// in double-double with a bound of the error; the slow path where that does
// not decide the rounding, and for subnormal results.
#include <bit>
#include <cstdint>

#include "correctly_rounded.h"
#include "double_double.h"
#include "slow_path.h"

namespace crmath {

namespace {

struct ExpTable {
    DoubleDouble power[64];  // 2^(j/64)
};

const ExpTable& exp_table() {
    static const ExpTable table = [] {
        ExpTable t{};
        constexpr int n = 7;
        const mp::Fixed step = mp::div_int(mp::ln2(n), 64);
        for (std::uint32_t j = 0; j < 64; ++j) t.power[j] = slow::to_double_double(slow::exp_series(mp::mul_int(step, j)));
        return t;
    }();
    return table;
}

// ln2/64 = kC1 + kC2 + kC3 (|error| < 2^-142); kC1 and kC2 have 36 bits, so
// their products with |k| < 2^17 are exact.
constexpr double kC1 = 0x1.62e42fefa0000p-7;
constexpr double kC2 = 0x1.cf79abc9e0000p-46;
constexpr double kC3 = 0x1.d9cc01f97b57ap-85;
constexpr double kInvStep = 0x1.71547652b82fep+6;  // 64/ln2
constexpr double kShift = 0x1.8p52;                // adding it rounds to an integer

double power_of_two(int m) { return std::bit_cast<double>(static_cast<std::uint64_t>(m + 1023) << 52); }

}  // namespace

double exp(double x) {
    if (x != x) return x;
    if (x > 709.8) return std::bit_cast<double>(std::uint64_t{0x7ff} << 52);
    if (x < -745.2) return 0.0;  // below half the least subnormal
    const double ax = x < 0 ? -x : x;
    if (ax < 0x1p-60) return 1.0;
    if (x < -708.0) return slow::exp(x);  // subnormal or near it

    const double kd = x * kInvStep + kShift - kShift;
    const int k = static_cast<int>(kd);
    // r = x - kd ln2/64: the first step is exact (Sterbenz), the products
    // with kC1, kC2 are exact and the last is kept as two parts.
    const double t1 = x - kd * kC1;
    const DoubleDouble t2 = two_sum(t1, -(kd * kC2));
    const DoubleDouble t3 = two_prod(kd, kC3);
    const DoubleDouble t4 = two_sum(t2.hi, -t3.hi);
    const DoubleDouble r = fast_two_sum(t4.hi, (t2.lo + t4.lo) - t3.lo);

    // e^r - 1 = r + r^2/2 + tail, |r| < 2^-7.5; the tail (below 2^-25)
    // in double, its error below 2^-76; the terms left out below 2^-86.
    const double rh = r.hi;
    DoubleDouble r2 = two_prod(rh, rh);
    r2.lo += 2.0 * rh * r.lo;
    const double q =
        1.0 / 6 + rh * (1.0 / 24 + rh * (1.0 / 120 + rh * (1.0 / 720 + rh * (1.0 / 5040 + rh * (1.0 / 40320)))));
    const double tail = r2.hi * rh * q;
    const DoubleDouble a = two_sum(rh, 0.5 * r2.hi);
    const DoubleDouble p = fast_two_sum(a.hi, a.lo + (r.lo + 0.5 * r2.lo + tail));

    // 2^(j/64) (1 + p).
    const DoubleDouble& t = exp_table().power[k & 63];
    const DoubleDouble tp = mul(t, p);
    const DoubleDouble s = two_sum(t.hi, tp.hi);
    const DoubleDouble v = fast_two_sum(s.hi, s.lo + (t.lo + tp.lo));
    // Error below 2^-75 v (tail, table, products); the bound is 8 times that.
    double out;
    if (!round_if_decided(v, 0x1p-72 * v.hi, out)) return slow::exp(x);
    const int m = k >> 6;
    if (m > 1000) return out * power_of_two(m - 1) * 2.0;  // may overflow to infinity
    return out * power_of_two(m);
}

}  // namespace crmath
