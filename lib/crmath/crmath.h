// sin, cos, exp, log and log10 of the formula console, correctly rounded to
// nearest for every double argument, and sqrt: the same bits on every
// target, NaN signs included. A new NaN (sin of an infinity, log of a
// negative number, sqrt of a negative number) is the negative default NaN
// the x86-64 C library gives, except for log10, whose NaN is positive there;
// a NaN argument comes back unchanged.
#pragma once

namespace crmath {

double sin(double x);
double cos(double x);
double exp(double x);
double log(double x);
double log10(double x);
double sqrt(double x);

// The quiet NaNs the functions return for invalid arguments.
double negative_nan();
double positive_nan();

}  // namespace crmath
