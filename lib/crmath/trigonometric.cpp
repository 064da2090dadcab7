// sin and cos: x = j pi/64 + b, |b| <= pi/128 (Cody-Waite below 8192, the
// exact reduction above), sin x = S cos b + C sin b and cos x = C cos b -
// S sin b with S, C the sine and cosine of (j mod 128) pi/64, in
// double-double with a bound of the error; the slow path where that does not
// decide the rounding.
#include <bit>
#include <cstdint>

#include "crmath.h"
#include "double_double.h"
#include "reduction.h"
#include "slow_path.h"

namespace crmath {

namespace {

struct SineTable {
    DoubleDouble sine[128];  // sin(q pi/64); the cosine is sine[(q + 32) mod 128]
};

const SineTable& sine_table() {
    static const SineTable table = [] {
        SineTable t{};
        constexpr int n = 7;
        const mp::Fixed step = mp::div_int(mp::half_pi(n), 32);
        for (std::uint32_t q = 0; q <= 32; ++q) {
            mp::Fixed s, c;
            slow::sin_cos_series(mp::mul_int(step, q), s, c);
            t.sine[q] = q == 0 ? DoubleDouble{0.0, 0.0} : slow::to_double_double(s);
        }
        for (int q = 33; q <= 64; ++q) t.sine[q] = t.sine[64 - q];
        for (int q = 65; q < 128; ++q) t.sine[q] = {-t.sine[q - 64].hi, -t.sine[q - 64].lo};
        return t;
    }();
    return table;
}

// pi/64 = kP1 + kP2 + kP3 (|error| < 2^-135); kP1 and kP2 have 35 bits, so
// their products with |j| < 2^18 are exact.
constexpr double kP1 = 0x1.921fb54440000p-5;
constexpr double kP2 = 0x1.68c234c4c0000p-44;
constexpr double kP3 = 0x1.98a2e03707345p-82;
constexpr DoubleDouble kPiOver64{0x1.921fb54442d18p-5, 0x1.1a62633145c07p-59};
constexpr double kInvStep = 0x1.45f306dc9c883p+4;  // 64/pi
constexpr double kShift = 0x1.8p52;
constexpr double kCodyWaiteLimit = 8192.0;

double magnitude(double v) { return v < 0 ? -v : v; }

// x = j pi/64 + b; returns j mod 128 and b, and the bound of b's error.
int reduce(double x, DoubleDouble& b, double& err) {
    if (magnitude(x) < kCodyWaiteLimit) {
        const double kd = x * kInvStep + kShift - kShift;
        const double t1 = x - kd * kP1;  // exact (Sterbenz)
        const DoubleDouble t2 = two_sum(t1, -(kd * kP2));
        // kd kP3 is below 2^-63, its rounding below 2^-116. b is left
        // unnormalised; where its high part is tiny the slow path decides.
        b = {t2.hi, t2.lo - kd * kP3};
        err = magnitude(b.hi) < 0x1p-60 ? 1.0 : 0x1p-106 + 0x1p-103 * magnitude(b.hi);
        return static_cast<int>(kd) & 127;
    }
    // |x| 2/pi mod 4 to 192 bits, times 32: (j + f) pi/64 with |f| <= 1/2.
    constexpr int n = 7;
    const mp::Fixed y = mp::shift_left(quarter_turns(magnitude(x), n), 5);
    int j = mp::nearest_int(y);
    const mp::Fixed f = mp::sub(y, mp::from_int(j, n));
    const DoubleDouble fd = slow::to_double_double(f);
    b = mul(fd, kPiOver64);
    if (x < 0) {
        b = {-b.hi, -b.lo};
        j = -j;
    }
    err = 0x1p-180 + 0x1p-100 * magnitude(b.hi);
    return j & 127;
}

// The sine (want_sine) or cosine of x, 2^-27 <= |x| finite, and a bound of
// its error.
DoubleDouble sin_cos_fast(double x, bool want_sine, double& err) {
    DoubleDouble b;
    double b_err = 0;
    const int q = reduce(x, b, b_err);
    const SineTable& t = sine_table();
    const DoubleDouble& sq = t.sine[q];
    const DoubleDouble& cq = t.sine[(q + 32) & 127];

    const double bh = b.hi;
    DoubleDouble b2 = two_square(bh);
    b2.lo += 2.0 * bh * b.lo;
    const double z = b2.hi;  // below 2^-10.7
    // sin b = b + b u, u = -b^2/6 + z^2 (1/120 - ...); cos b = 1 + v,
    // v = -b^2/2 + z^2 (1/24 - ...). The double tails (below 2^-28) have
    // errors below 2^-80, the terms left out are below 2^-90.
    const double u_tail = z * z * (1.0 / 120 - z * (1.0 / 5040 - z * (1.0 / 362880 - z * (1.0 / 39916800))));
    const double v_tail = z * z * (1.0 / 24 - z * (1.0 / 720 - z * (1.0 / 40320 - z * (1.0 / 3628800))));
    constexpr DoubleDouble kMinusSixth{-0x1.5555555555555p-3, -0x1.5555555555555p-57};
    DoubleDouble u = mul(b2, kMinusSixth);
    u.lo += u_tail;
    const DoubleDouble bu = mul(b, u);
    DoubleDouble sb = fast_two_sum(bh, bu.hi);  // |b| > |b u|
    sb.lo += b.lo + bu.lo;
    const DoubleDouble v{-0.5 * b2.hi, -0.5 * b2.lo + v_tail};

    // sin x = S + S v + C sin b, cos x = C + C v - S sin b.
    const DoubleDouble& first = want_sine ? sq : cq;
    const DoubleDouble& second = want_sine ? cq : DoubleDouble{-sq.hi, -sq.lo};
    const DoubleDouble fv = mul(first, v);
    const DoubleDouble ss = mul(second, sb);
    // |S|, |C| of a nonzero table entry are at least sin(pi/64), twice
    // |sin b|, and |v| < 2^-11: each part is below the sum before it (or
    // that sum is 0).
    const DoubleDouble s1 = fast_two_sum(first.hi, ss.hi);
    const DoubleDouble s2 = fast_two_sum(s1.hi, fv.hi);
    const DoubleDouble out{s2.hi, (s1.lo + s2.lo) + (first.lo + ss.lo + fv.lo)};
    // The tails' and the table's errors are below 2^-77 of the parts; the
    // bound is 4 times that, plus the reduction's error (|sin'| <= 1).
    err = 0x1p-75 * (magnitude(first.hi) + magnitude(second.hi * bh)) + b_err;
    return out;
}

}  // namespace

double sin(double x) {
    if (x != x) return x;
    const double ax = magnitude(x);
    if (ax > 1.7976931348623157e308) return negative_nan();
    if (ax < 0x1p-26) return x;  // x - x^3/6 rounds to x
    double err = 0;
    const DoubleDouble v = sin_cos_fast(x, true, err);
    double out;
    return round_if_decided(v, err, out) ? out : slow::sin(x);
}

double cos(double x) {
    if (x != x) return x;
    const double ax = magnitude(x);
    if (ax > 1.7976931348623157e308) return negative_nan();
    if (ax < 0x1p-27) return 1.0;  // 1 - x^2/2 rounds to 1
    double err = 0;
    const DoubleDouble v = sin_cos_fast(x, false, err);
    double out;
    return round_if_decided(v, err, out) ? out : slow::cos(x);
}

}  // namespace crmath
