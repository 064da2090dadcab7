// log and log10: x = 2^e m, m in [1, 2); with c the centre of m's 1/512
// interval and d = 1/c rounded, log x = e ln2 - log d + log1p(m d - 1), in
// double-double with a bound of the error; the slow path where that does not
// decide the rounding.
#include <bit>
#include <cstdint>

#include "crmath.h"
#include "double_double.h"
#include "slow_path.h"

namespace crmath {

namespace {

constexpr int kEntries = 512;

struct LogTable {
    double inverse[kEntries];          // d, about 1/m, 26 bits
    DoubleDouble minus_log[kEntries];  // -log d, or -log(2 d) where a unit is moved to e
};

// Entries from 1.5 on move a unit to e: log x = (e + 1) ln2 - log(2 d) + ...,
// so that x just below 1 (e = -1, m near 2) meets -log(2 d) = 0 and no
// cancellation.
constexpr int kUpper = kEntries / 2;

const LogTable& log_table() {
    static const LogTable table = [] {
        LogTable t{};
        for (int i = 0; i < kEntries; ++i) {
            // 1/c rounded to 26 bits, so that its products with 26- and
            // 27-bit halves of m are exact.
            double d = 1.0 / (1.0 + (i + 0.5) / kEntries);
            constexpr std::uint64_t kDropped = (std::uint64_t{1} << 27) - 1;
            d = std::bit_cast<double>((std::bit_cast<std::uint64_t>(d) + (kDropped >> 1) + 1) & ~kDropped);
            if (i == 0) d = 1.0;
            if (i == kEntries - 1) d = 0.5;
            t.inverse[i] = d;
            const double moved = i >= kUpper ? 2.0 * d : d;
            t.minus_log[i] = moved == 1.0 ? DoubleDouble{0.0, 0.0}
                                          : slow::to_double_double(mp::neg(slow::log_value(moved, 7)));
        }
        return t;
    }();
    return table;
}

// ln2 = kL1 + kL2 + kL3 (|error| < 2^-155); kL1 has 42 bits, so its
// product with |e| < 2^11 is exact.
constexpr double kL1 = 0x1.62e42fefa3800p-1;
constexpr double kL2 = 0x1.ef35793c76730p-45;
constexpr double kL3 = 0x1.f97b57a079a19p-103;
// 1/ln10 as a double-double.
constexpr DoubleDouble kInvLn10{0x1.bcb7b1526e50ep-2, 0x1.95355baaafad3p-57};

double magnitude(double v) { return v < 0 ? -v : v; }

// log x for a positive finite x other than 1, and a bound of its error.
DoubleDouble log_fast(double x, double& err) {
    std::uint64_t b = std::bit_cast<std::uint64_t>(x);
    int e = 0;
    if ((b >> 52) == 0) {  // subnormal: scale by 2^54
        b = std::bit_cast<std::uint64_t>(x * 18014398509481984.0);
        e = -54;
    }
    e += static_cast<int>(b >> 52) - 1023;
    const int i = static_cast<int>((b >> 43) & (kEntries - 1));
    const double m = std::bit_cast<double>((b & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1023} << 52));
    if (i >= kUpper) ++e;
    const LogTable& t = log_table();

    // r = a + b = m d - 1 exactly, |r| < 2^-9: m = mh + ml with 26 and 27
    // bits, d has 26, so mh d and b = ml d are exact; 1 off mh d is exact
    // (Sterbenz) and a multiple of 2^-51, so a has at most 43 bits. Where d
    // is 1 or 1/2, mh = m and b = 0: there r may be tiny, and a and b of
    // opposite signs would cancel in r^2 below.
    // Normalised: the tail below is taken at r.hi alone.
    constexpr std::uint64_t kLow27 = (std::uint64_t{1} << 27) - 1;
    const double d = t.inverse[i];
    const std::uint64_t keep = i == 0 || i == kEntries - 1 ? ~std::uint64_t{0} : ~kLow27;
    const double mh = std::bit_cast<double>(std::bit_cast<std::uint64_t>(m) & keep);
    const double a = mh * d - 1.0;
    const double bl = (m - mh) * d;
    const DoubleDouble r = two_sum(a, bl);
    // r^2 = ah^2 + (2 ah al + al^2) + (2a + b) b with a = ah + al (26 and
    // 17 bits): the first three exact, the sum of the rest rounds by less
    // than 2^-85; computed from a and b, beside r's sum rather than after it.
    const double ah = std::bit_cast<double>(std::bit_cast<std::uint64_t>(a) & ~kLow27);
    const double al = a - ah;
    const double sq_hi = ah * ah;
    const double sq_lo = (2.0 * ah * al + al * al) + (2.0 * a + bl) * bl;
    // log1p(r) = r - r^2/2 + tail; the tail (below 2^-28.5) in double with
    // a relative error below 2^-50; the terms left out below 2^-93.
    const double rh = r.hi;
    // 1/3 - r/4 + ... + r^6/9 in Estrin's order: shorter chains.
    const double z = rh * rh;
    const double q = (1.0 / 3 - rh * (1.0 / 4)) + z * ((1.0 / 5 - rh * (1.0 / 6)) +
                                                     z * ((1.0 / 7 - rh * (1.0 / 8)) + z * (1.0 / 9)));
    const double tail = z * rh * q;

    const double ed = e;
    const DoubleDouble& c = t.minus_log[i];
    // Each part below is smaller than the sum before it (or that sum is 0):
    // |e ln2| >= 0.69 > |log d| when e != 0, |log d| > 2^-9.5 > |r| when
    // d is not 1 or 1/2, |r| > r^2/2.
    const DoubleDouble s1 = fast_two_sum(ed * kL1, c.hi);
    const DoubleDouble s2 = fast_two_sum(s1.hi, rh);
    const DoubleDouble s3 = fast_two_sum(s2.hi, -0.5 * sq_hi);
    // e kL2 (below 2^-34) rounds by less than 2^-97 |e|.
    const double lo = ((s1.lo + c.lo) + (ed * kL2 + ed * kL3)) + ((r.lo - 0.5 * sq_lo + tail) + (s2.lo + s3.lo));
    const DoubleDouble v{s3.hi, lo};
    // The tail's error, e kL2's rounding, sq_lo's (below 2^-77 |r| +
    // 2^-101, |(2a + b) b| < (2|r| + 3|b|)|b|, |b| < 2^-25; b = 0 where
    // log d = 0, else |log d| > 2^-9.5), and 2^-98 of the parts for the
    // sums and the table (their errors are below 2^-102 of them).
    err = 0x1p-49 * magnitude(tail) + 0x1p-95 * magnitude(ed * kL1) + 0x1p-76 * magnitude(rh) +
          0x1p-89 * magnitude(c.hi);
    return v;
}

// Positive and finite: one test.
bool ordinary(double x) {
    return std::bit_cast<std::uint64_t>(x) - 1 < std::uint64_t{0x7fefffffffffffff};
}

}  // namespace

double log(double x) {
    if (!ordinary(x)) {
        if (x != x) return x;
        if (x < 0) return negative_nan();
        if (x == 0) return -std::bit_cast<double>(std::uint64_t{0x7ff} << 52);
        return x;  // +inf
    }
    double err = 0;  // log 1 comes out as 0 + 0 with no error
    const DoubleDouble v = log_fast(x, err);
    double out;
    return round_if_decided(v, err, out) ? out : slow::log(x);
}

double log10(double x) {
    if (!ordinary(x)) {
        if (x != x) return x;
        if (x < 0) return positive_nan();
        if (x == 0) return -std::bit_cast<double>(std::uint64_t{0x7ff} << 52);
        return x;  // +inf
    }
    double err = 0;
    const DoubleDouble v = mul(log_fast(x, err), kInvLn10);
    double out;
    return round_if_decided(v, 0.5 * err + 0x1p-100 * magnitude(v.hi), out) ? out : slow::log10(x);
}

}  // namespace crmath
