// The correctly rounded functions against GNU MPFR: the constants kept in the
// source, the hard cases, the slow path on its own, 100 000 random
// arguments per function, and the kept table of results the other targets
// check against.
#include <gtest/gtest.h>

#include <cstdio>

#include "correctly_rounded_cases.h"
#include "kept_results.h"
#include "mpfr_reference.h"
#include "reduction.h"
#include "slow_path.h"

namespace {

using cases::Function;

// Mirrors cases::call, but enters the slow path directly, so a wrong result there cannot hide
// behind a fast path that decides first.
double slow_call(Function f, double x) {
    switch (f) {
    case Function::kSin: return crmath::slow::sin(x);
    case Function::kCos: return crmath::slow::cos(x);
    case Function::kExp: return crmath::slow::exp(x);
    case Function::kLog: return crmath::slow::log(x);
    default: return crmath::slow::log10(x);
    }
}

TEST(CorrectlyRoundedMpfr, TwoOverPiBitsAreMpfrs)
{
    mpfr_t v, w;
    // 32 bits for each limb and 64 to spare, so that the rounding of pi and of the quotient stays
    // below the last limb compared.
    mpfr_init2(v, 32 * crmath::kTwoOverPiLimbs + 64);
    mpfr_init2(w, 32 * crmath::kTwoOverPiLimbs + 64);
    mpfr_const_pi(v, MPFR_RNDN);
    mpfr_ui_div(v, 2, v, MPFR_RNDN);
    for (int k = 0; k < crmath::kTwoOverPiLimbs; ++k) {
        // Moves the next 32 bits before the point; floor takes them as a limb and the subtraction
        // leaves the fraction for the next turn. 2/pi is about 0.6366, so the first limb is
        // 0xA2F9836E.
        mpfr_mul_2ui(v, v, 32, MPFR_RNDN);
        mpfr_floor(w, v);
        const unsigned long limb = mpfr_get_ui(w, MPFR_RNDN);
        EXPECT_EQ(crmath::kTwoOverPi[k], limb) << "limb " << k;
        mpfr_sub(v, v, w, MPFR_RNDN);
    }
    mpfr_clear(v);
    mpfr_clear(w);
}

TEST(CorrectlyRoundedMpfr, HardCases)
{
    for (const Function f : cases::kFunctions) {
        for (const double x : cases::hard_cases(f)) {
            const double want = reference::correctly_rounded(f, x);
            // cases::same compares bits, so 0.0 and -0.0 differ while two NaNs agree; hexfloat
            // prints the argument exactly, ready to be copied into hard_cases.
            EXPECT_PRED2(cases::same, cases::call(f, x), want) << cases::name(f) << "(" << std::hexfloat << x << ")";
        }
    }
}

// The slow path alone, on arguments the fast paths would decide.
TEST(CorrectlyRoundedMpfr, SlowPathAlone)
{
    // The fixed seed repeats the same arguments in each run. One sampler serves all functions in
    // turn, so a change to the draws of one shifts those of the next.
    cases::Sampler sampler(21);
    for (const Function f : cases::kFunctions) {
        for (int i = 0; i < 300; ++i) {
            const double x = sampler.next(f);
            const double ax = x < 0 ? -x : x;
            if ((f == Function::kSin || f == Function::kCos) && ax < 0x1p-30) continue;
            // The sampler does go past these bounds: its log_uniform(-60, 10) gives magnitudes up
            // to just under 1024. A skipped draw is not replaced, so fewer than 300 may be
            // compared.
            if (f == Function::kExp && (ax < 0x1p-60 || x > 709.7 || x < -745.2)) continue;
            if ((f == Function::kLog || f == Function::kLog10) && x <= 0) continue;
            EXPECT_PRED2(cases::same, slow_call(f, x), reference::correctly_rounded(f, x))
                << cases::name(f) << "(" << std::hexfloat << x << ")";
        }
    }
}

TEST(CorrectlyRoundedMpfr, RandomArguments)
{
    cases::Sampler sampler(2112);
    for (const Function f : cases::kFunctions) {
        int wrong = 0;
        for (int i = 0; i < 100000; ++i) {
            const double x = sampler.next(f);
            const double got = cases::call(f, x);
            const double want = reference::correctly_rounded(f, x);
            // wrong is raised only on a mismatch, and on each one; the limit of 5 holds back
            // messages, not the count checked below.
            if (!cases::same(got, want) && ++wrong <= 5) {
                ADD_FAILURE() << cases::name(f) << "(" << std::hexfloat << x << ") = " << got << ", MPFR " << want;
            }
        }
        EXPECT_EQ(wrong, 0) << cases::name(f);
    }
}

// The kept table holds MPFR's results: recomputed here, so it cannot rot.
TEST(CorrectlyRoundedMpfr, KeptTableIsMpfrs)
{
    // Arguments and results are kept as bit patterns, so no decimal conversion can alter them.
    for (const kept::Result& r : kept::kResults) {
        const double x = std::bit_cast<double>(r.argument);
        const double want = reference::correctly_rounded(r.function, x);
        EXPECT_PRED2(cases::same, std::bit_cast<double>(r.result), want)
            << cases::name(r.function) << "(" << std::hexfloat << x << ")";
    }
    // An empty or shortened table would pass the loop above unnoticed; this asks for at least 2001
    // entries.
    EXPECT_GT(sizeof kept::kResults / sizeof kept::kResults[0], 2000U);
}

}  // namespace
