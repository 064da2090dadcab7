#include "slow_path.h"

#include <atomic>
#include <bit>
#include <cstdint>

#include "reduction.h"

namespace crmath::slow {

namespace {

std::atomic<unsigned long> slow_calls{0};

// Limbs for 256, 512 and 1024 bits: one integer limb and one guard limb.
constexpr int kLimbs[] = {10, 18, 34};
constexpr int kPrecision[] = {256, 512, 1024};

// Every value is computed with an error far below 2^-precision (a few
// thousand units of the guard limb's last place at most), so 2^-precision
// bounds it.
mp::Fixed error_bound(int level) { return mp::power_of_two(kPrecision[level], kLimbs[level]); }

// x = m * 2^e with m in [sqrt(1/2), sqrt(2)), for a positive finite x.
double split_exponent(double x, int& e) {
    std::uint64_t b = std::bit_cast<std::uint64_t>(x);
    e = 0;
    if ((b >> 52) == 0) {  // subnormal: scale by 2^54 first
        b = std::bit_cast<std::uint64_t>(x * 18014398509481984.0);
        e = -54;
    }
    e += static_cast<int>(b >> 52) - 1023;
    b = (b & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1023} << 52);
    double m = std::bit_cast<double>(b);
    if (m > 1.4142135623730951) {
        m *= 0.5;
        ++e;
    }
    return m;
}

// The first level whose interval decides the rounding; the last one's
// nearest double otherwise (no double argument is known to need it).
template <class Value>
double ziv(Value value, int scale) {
    slow_calls.fetch_add(1, std::memory_order_relaxed);
    double out = 0.0;
    for (int level = 0; level < 3; ++level) {
        const mp::Fixed v = value(kLimbs[level]);
        if (mp::round_if_decided(v, error_bound(level), scale, out)) return out;
        if (level == 2) out = mp::round_to_double(v, scale);
    }
    return out;
}

// Sine (want_sine) or cosine of x, x finite and |x| >= 2^-30.
mp::Fixed sin_or_cos(double x, bool want_sine, int n) {
    const double ax = x < 0 ? -x : x;
    // ax = (j + t) pi/2, j the nearest integer, |t| <= 1/2.
    const mp::Fixed y = quarter_turns(ax, n);
    const std::int32_t j = mp::nearest_int(y);
    const mp::Fixed t = mp::sub(y, mp::from_int(j, n));
    const mp::Fixed r = mp::mul(t, mp::half_pi(n));
    mp::Fixed s, c;
    sin_cos_series(r, s, c);
    mp::Fixed v;
    switch ((j & 3) + (want_sine ? 0 : 1)) {
    case 0: case 4: v = s; break;
    case 1: v = c; break;
    case 2: v = mp::neg(s); break;
    default: v = mp::neg(c); break;
    }
    return want_sine && x < 0 ? mp::neg(v) : v;
}

}  // namespace

unsigned long calls() { return slow_calls.load(std::memory_order_relaxed); }

mp::Fixed exp_series(const mp::Fixed& r) {
    mp::Fixed sum = mp::from_int(1, r.n);
    mp::Fixed term = sum;
    for (std::uint32_t k = 1; !mp::is_zero(term); ++k) {
        term = mp::div_int(mp::mul(term, r), k);
        sum = mp::add(sum, term);
    }
    return sum;
}

void sin_cos_series(const mp::Fixed& r, mp::Fixed& s, mp::Fixed& c) {
    const int n = r.n;
    s = mp::zero(n);
    c = mp::zero(n);
    mp::Fixed term = mp::from_int(1, n);  // r^k / k!
    for (std::uint32_t k = 0; !mp::is_zero(term); ++k) {
        mp::Fixed& sum = (k & 1U) != 0 ? s : c;
        sum = (k & 2U) != 0 ? mp::sub(sum, term) : mp::add(sum, term);
        term = mp::div_int(mp::mul(term, r), k + 1);
    }
}

mp::Fixed log_value(double x, int n) {
    int e = 0;
    const mp::Fixed m = mp::from_double(split_exponent(x, e), n);
    // log m = 2 atanh(t), t = (m - 1)/(m + 1), |t| < 0.172.
    const mp::Fixed one = mp::from_int(1, n);
    const mp::Fixed t = mp::div(mp::sub(m, one), mp::add(m, one));
    const mp::Fixed t2 = mp::mul(t, t);
    mp::Fixed sum = mp::zero(n);
    mp::Fixed p = t;  // t^(2k+1)
    for (std::uint32_t k = 0; !mp::is_zero(p); ++k) {
        sum = mp::add(sum, mp::div_int(p, 2 * k + 1));
        p = mp::mul(p, t2);
    }
    mp::Fixed v = mp::shift_left(sum, 1);
    if (e != 0) {
        const mp::Fixed e_ln2 = mp::mul_int(mp::ln2(n), static_cast<std::uint32_t>(e < 0 ? -e : e));
        v = e < 0 ? mp::sub(v, e_ln2) : mp::add(v, e_ln2);
    }
    return v;
}

DoubleDouble to_double_double(const mp::Fixed& v) {
    const double hi = mp::round_to_double(v, 0);
    return {hi, mp::round_to_double(mp::sub(v, mp::from_double(hi, v.n)), 0)};
}

double exp(double x) {
    // x = k ln 2 + r, |r| < 0.35: e^x = 2^k e^r.
    const double kd = x * 1.4426950408889634 + 6755399441055744.0 - 6755399441055744.0;
    const int k = static_cast<int>(kd);
    return ziv(
        [&](int n) {
            const mp::Fixed k_ln2 = mp::mul_int(mp::ln2(n), static_cast<std::uint32_t>(k < 0 ? -k : k));
            const mp::Fixed xx = mp::from_double(x, n);
            return exp_series(k < 0 ? mp::add(xx, k_ln2) : mp::sub(xx, k_ln2));
        },
        k);
}

double log(double x) {
    return ziv([&](int n) { return log_value(x, n); }, 0);
}

double log10(double x) {
    return ziv([&](int n) { return mp::div(log_value(x, n), mp::ln10(n)); }, 0);
}

double sin(double x) {
    return ziv([&](int n) { return sin_or_cos(x, true, n); }, 0);
}

double cos(double x) {
    return ziv([&](int n) { return sin_or_cos(x, false, n); }, 0);
}

}  // namespace crmath::slow
