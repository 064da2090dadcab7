// The arithmetic both programs share: the four operations and tabwerk's
// scaling on double operands, computed as the x87 unit does with a 64-bit
// significand (round to nearest even, 15-bit exponent) and rounded to double
// once at the end.
//
// Where long double is the x87 format the native type does it; elsewhere
// (binary128 on aarch64, double with MSVC) the integer model in soft::
// does, the scaling by plain double arithmetic where that gives the same
// bits (scale_via_double.h). Both are built everywhere, so they can be
// checked against the native type where that exists. EXTENDED_SOFT (a CMake
// option) takes their path where the native type exists too.
//
// NaN as the x87 unit makes it: an invalid operation (inf - inf, 0 * inf,
// 0 / 0, inf / inf) gives the negative default NaN; a NaN operand is
// quieted and passes through; of two NaN operands the one with the larger
// significand wins, the positive one when the significands are equal.
#pragma once

#include <cfloat>

#if LDBL_MANT_DIG != 64 || defined(EXTENDED_SOFT)
#include "scale_via_double.h"
#endif

namespace extended {

namespace soft {

double add(double a, double b);
double sub(double a, double b);
double mul(double a, double b);
double div(double a, double b);
// (x - offset) * faktor: the difference keeps its 64-bit significand.
double scale(double x, double offset, double faktor);

}  // namespace soft

#if LDBL_MANT_DIG == 64 && !defined(EXTENDED_SOFT)
inline constexpr bool kNative = true;

inline double add(double a, double b) { return static_cast<double>(static_cast<long double>(a) + b); }
inline double sub(double a, double b) { return static_cast<double>(static_cast<long double>(a) - b); }
inline double mul(double a, double b) { return static_cast<double>(static_cast<long double>(a) * b); }
inline double div(double a, double b) { return static_cast<double>(static_cast<long double>(a) / b); }
inline double scale(double x, double offset, double faktor) {
    return static_cast<double>((static_cast<long double>(x) - offset) * static_cast<long double>(faktor));
}
#else
inline constexpr bool kNative = false;

inline double add(double a, double b) { return soft::add(a, b); }
inline double sub(double a, double b) { return soft::sub(a, b); }
inline double mul(double a, double b) { return soft::mul(a, b); }
inline double div(double a, double b) { return soft::div(a, b); }
inline double scale(double x, double offset, double faktor) { return scale_via_double(x, offset, faktor); }
#endif

}  // namespace extended
