// The five functions correctly rounded by GNU MPFR (53 bits, to nearest,
// the exponent range and subnormals of double): the reference of the tests.
#pragma once

#include <mpfr.h>

#include "correctly_rounded_cases.h"

namespace reference {

using cases::Function;

inline double correctly_rounded(Function f, double x) {
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
    mpfr_t a, y;
    mpfr_init2(a, 53);
    mpfr_init2(y, 53);
    mpfr_set_d(a, x, MPFR_RNDN);
    int t = 0;
    switch (f) {
    case Function::kSin: t = mpfr_sin(y, a, MPFR_RNDN); break;
    case Function::kCos: t = mpfr_cos(y, a, MPFR_RNDN); break;
    case Function::kExp: t = mpfr_exp(y, a, MPFR_RNDN); break;
    case Function::kLog: t = mpfr_log(y, a, MPFR_RNDN); break;
    case Function::kLog10: t = mpfr_log10(y, a, MPFR_RNDN); break;
    }
    mpfr_subnormalize(y, t, MPFR_RNDN);
    const double d = mpfr_get_d(y, MPFR_RNDN);
    mpfr_clear(a);
    mpfr_clear(y);
    return d;
}

}  // namespace reference
