// Speed of the correctly rounded functions against the platform's library on
// arguments in ordinary ranges, and the share of calls that take the slow
// path. Rounds of both alternate, so drift of the machine's speed hits both;
// the figure is each side's fastest round (the least disturbed by other
// load). Run on purpose (bench/functions.sh).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "crmath.h"
#include "slow_path.h"

namespace {

struct Case {
    const char* name;
    double (*own)(double);
    double (*platform)(double);
    double lo, hi;
    bool log_scale;  // arguments 2^u, u uniform in [lo, hi)
};

double platform_sin(double x) { return std::sin(x); }
double platform_cos(double x) { return std::cos(x); }
double platform_exp(double x) { return std::exp(x); }
double platform_log(double x) { return std::log(x); }
double platform_log10(double x) { return std::log10(x); }

volatile double sink;
constexpr int kRounds = 31;

double time_round(double (*f)(double), const std::vector<double>& xs, int passes) {
    const auto start = std::chrono::steady_clock::now();
    double acc = 0;
    for (int p = 0; p < passes; ++p)
        for (const double x : xs) acc += f(x);
    const auto stop = std::chrono::steady_clock::now();
    sink = acc;
    return std::chrono::duration<double, std::nano>(stop - start).count() / (static_cast<double>(passes) * xs.size());
}

}  // namespace

int main() {
    const Case table[] = {
        {"sin [-10,10]", crmath::sin, platform_sin, -10, 10, false},
        {"sin [-1000,1000]", crmath::sin, platform_sin, -1000, 1000, false},
        {"cos [-10,10]", crmath::cos, platform_cos, -10, 10, false},
        {"cos [-1000,1000]", crmath::cos, platform_cos, -1000, 1000, false},
        {"exp [-10,10]", crmath::exp, platform_exp, -10, 10, false},
        {"exp [-700,700]", crmath::exp, platform_exp, -700, 700, false},
        {"log [0.5,2]", crmath::log, platform_log, 0.5, 2, false},
        {"log 2^[-100,100]", crmath::log, platform_log, -100, 100, true},
        {"log10 [0.5,2]", crmath::log10, platform_log10, 0.5, 2, false},
        {"log10 2^[-100,100]", crmath::log10, platform_log10, -100, 100, true},
    };
    std::printf("%-20s %10s %10s %7s %14s\n", "function, arguments", "own ns", "library ns", "ratio", "slow calls");
    for (const Case& c : table) {
        std::mt19937_64 g(42);
        std::uniform_real_distribution<double> u(c.lo, c.hi);
        std::vector<double> xs(4096);
        for (double& x : xs) x = c.log_scale ? std::exp2(u(g)) : u(g);
        c.own(xs[0]);  // tables built before timing
        const unsigned long slow_before = crmath::slow::calls();
        std::vector<double> own, lib;
        for (int round = 0; round < kRounds; ++round) {
            own.push_back(time_round(c.own, xs, 50));
            lib.push_back(time_round(c.platform, xs, 50));
        }
        const unsigned long slow = crmath::slow::calls() - slow_before;
        std::sort(own.begin(), own.end());
        std::sort(lib.begin(), lib.end());
        const double o = own.front(), l = lib.front();
        std::printf("%-20s %10.1f %10.1f %7.2f %7lu of %lu\n", c.name, o, l, o / l, slow,
                    static_cast<unsigned long>(kRounds) * 50 * xs.size());
    }
    return 0;
}
