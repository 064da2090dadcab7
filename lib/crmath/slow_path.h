// The slow path of the correctly rounded functions: the value at 256 bits,
// then 512 and 1024 while the result is still too close to a rounding
// boundary, in the fixed-point numbers of multiprecision.h. Also the source
// of the fast paths' tables.
#pragma once

#include "double_double.h"
#include "multiprecision.h"

namespace crmath::slow {

// Correctly rounded results; x finite, for sin and cos |x| >= 2^-30, for
// exp |x| >= 2^-60 and below 710, for log and log10 x > 0.
double exp(double x);
double log(double x);
double log10(double x);
double sin(double x);
double cos(double x);

// Calls of the functions above so far (the slow-path share of a run).
unsigned long calls();

// e^r for |r| <= 1/2, and sine and cosine of r for |r| <= 2.
mp::Fixed exp_series(const mp::Fixed& r);
void sin_cos_series(const mp::Fixed& r, mp::Fixed& s, mp::Fixed& c);
// log(x) for a positive finite double.
mp::Fixed log_value(double x, int n);
// The double-double nearest to v (hi rounded, then the rest), |v| >= 2^-100.
DoubleDouble to_double_double(const mp::Fixed& v);

}  // namespace crmath::slow
