// Exact sums and products of doubles (Knuth, Dekker): the building blocks of
// the fast paths. Written without fused multiply-add, which some targets
// lack; the library is compiled with contraction off, so no compiler fuses
// these either.
#pragma once

// Every operation must round to double: 32-bit x86 computes on the x87 unit
// with a longer significand unless told otherwise (-msse2 -mfpmath=sse).
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
#error "the double-double arithmetic needs double operations rounded to double (i686: -msse2 -mfpmath=sse)"
#endif

namespace crmath {

// hi + lo, |lo| <= half an ulp of hi (or unnormalised where said).
struct DoubleDouble {
    double hi;
    double lo;
};

inline DoubleDouble two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// |a| >= |b| (or a == 0).
inline DoubleDouble fast_two_sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// Veltkamp: a = hi + lo, each of at most 26 bits; |a| < 2^995.
inline void split(double a, double& hi, double& lo) {
    const double c = 134217729.0 * a;  // 2^27 + 1
    hi = c - (c - a);
    lo = a - hi;
}

// a * b exactly as hi + lo (no overflow or underflow on the way).
inline DoubleDouble two_prod(double a, double b) {
    const double p = a * b;
    double ah, al, bh, bl;
    split(a, ah, al);
    split(b, bh, bl);
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

// a * a exactly as hi + lo.
inline DoubleDouble two_square(double a) {
    const double p = a * a;
    double ah, al;
    split(a, ah, al);
    return {p, ((ah * ah - p) + 2.0 * ah * al) + al * al};
}

// (a.hi + a.lo) * (b.hi + b.lo), relative error below 2^-102; the parts
// are not normalised (|lo| may exceed half an ulp of hi a little), which
// the sums and the rounding test after it allow.
inline DoubleDouble mul(const DoubleDouble& a, const DoubleDouble& b) {
    const DoubleDouble p = two_prod(a.hi, b.hi);
    return {p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi)};
}

// The nearest double to hi + lo when every value within err of it rounds to
// the same double; false when a rounding boundary is near. err must exceed
// the true error by a few ulps of lo (the sums below round); hi + lo need
// not be normalised.
inline bool round_if_decided(const DoubleDouble& v, double err, double& out) {
    const double a = v.hi + (v.lo - err);
    const double b = v.hi + (v.lo + err);
    if (a != b) return false;
    out = a;
    return true;
}

}  // namespace crmath
