// Ten million random arguments per function against GNU MPFR. Minutes long:
// label "sweep"; the test presets leave it out by name, run on purpose with
// ctest --test-dir build/release -L sweep -R TenMillion.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

#include "correctly_rounded_cases.h"
#include "mpfr_reference.h"
#include "slow_path.h"

namespace cases {

// Found by argument-dependent lookup: the listing names the function.
static void PrintTo(Function f, std::ostream* os) { *os << name(f); }

}  // namespace cases

namespace {

using cases::Function;

class Sweep : public ::testing::TestWithParam<Function> {};

TEST_P(Sweep, TenMillionArguments)
{
    const Function f = GetParam();
    cases::Sampler sampler(0x5eed0000U + static_cast<unsigned>(f));
    const unsigned long slow_before = crmath::slow::calls();
    long wrong = 0;
    constexpr long kCount = 10000000;
    for (long i = 0; i < kCount; ++i) {
        const double x = sampler.next(f);
        const double got = cases::call(f, x);
        const double want = reference::correctly_rounded(f, x);
        if (!cases::same(got, want) && ++wrong <= 5) {
            ADD_FAILURE() << cases::name(f) << "(" << std::hexfloat << x << ") = " << got << ", MPFR " << want;
        }
    }
    EXPECT_EQ(wrong, 0);
    std::printf("%s: %ld arguments, %ld wrong, %lu slow-path calls\n", cases::name(f), kCount, wrong,
                crmath::slow::calls() - slow_before);
}

INSTANTIATE_TEST_SUITE_P(Functions, Sweep, ::testing::ValuesIn(cases::kFunctions),
                         [](const auto& info) { return std::string(cases::name(info.param)); });

}  // namespace
