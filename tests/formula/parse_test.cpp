/*
 * Checks formula::parse in two ways: formulas that give a value are compared exactly with the
 * expected double, and formulas that stop the program run in a death-test child whose message and
 * exit status are compared. The fixture refills the global tables X and Y before each test. eval
 * hands parse a scratch copy of the formula, because parse writes into the text it reads.
 */
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "crmath.h"
#include "parse.h"
#include "stack.h"

namespace {

constexpr double kPi = 3.141592654;

class Parse : public testing::Test {
protected:
    // X[i] is 10i and Y[i] is 10i + 5, so a wrong index or the wrong table shows in the result: X5
    // is 50, Y3 is 35 and Y99 is 995.
    void SetUp() override {
        for (int i = 0; i < formula::kVariables; ++i) {
            formula::X[i] = 10.0 * i;
            formula::Y[i] = 10.0 * i + 5;
        }
    }

    static double eval(const std::string& source) {
        std::string text = source;
        return formula::parse(text.data(), "Testspalte");
    }
};

struct ValueCase {
    const char* formula;
    double expected;
};

TEST_F(Parse, EvaluatesLeftToRight) {
    // Operators have no precedence: 2+3*4 is (2+3)*4 = 20. Of several operators in a row the last
    // counts, so 2*-3 is 2-3 = -1. A value without a new operator meets the previous one again:
    // 2+3X1 is 2+3+10 = 15, while 2pi, with no operator yet, is just pi. X without digits reads
    // X[0].
    const ValueCase cases[] = {
        {"2+3*4", 20},
        {"2*(3+4)", 14},
        {"-3", -3},
        {"2*-3", -1},
        {"X5", 50},
        {"Y3+1", 36},
        {"X", 0},
        {"X+5", 5},
        {"X-1", -1},
        {"X05", 50},
        {"Y99", 995},
        {"2+3X1", 15},
        {"2pi", kPi},
        {"sqrt(16)+1", 5},
        {"2*sin(pi/2)", 2 * crmath::sin(kPi / 2)},
        {"log10(100)", 2},
        {"log10100)", 2},
        {"log(exp(1))", crmath::log(crmath::exp(1.0))},
        {"sin(cos(0))", crmath::sin(1.0)},
        {"((2))", 2},
        {"sin3)", crmath::sin(3.0)},
        {"sinsin1)", crmath::sin(crmath::sin(1.0))},
        {"sinsinsin1))", crmath::sin(crmath::sin(crmath::sin(1.0)))},
        {"(sin3))", crmath::sin(3.0)},
        {"pi*1000000000", 3141592654},
        {"0x.8", 0.5},
        {"2*sin3+1)", 2 * (crmath::sin(3.0) + 1)},
        {"1.5e3/3", 500},
        {"0x10", 16},
        {"0X1f", 31},
        {"0x1p4", 16},
        {"1e5", 100000},
        {"1+-*2", 2},
        {"1/0", std::numeric_limits<double>::infinity()},
        {"log(0)", -std::numeric_limits<double>::infinity()},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(eval(c.formula), c.expected);
    }
}

// The negative default NaN on every platform.
TEST_F(Parse, DomainErrorsGiveNanUnreported) {
    for (const char* formula : {"sqrt(0-4)", "0/0", "log(0-1)", "sin(1/0)"}) {
        SCOPED_TRACE(formula);
        const double v = eval(formula);
        EXPECT_TRUE(std::isnan(v));
        EXPECT_TRUE(std::signbit(v));
    }
    // log10 is the exception: for -1 its result must have the sign bit clear.
    EXPECT_FALSE(std::signbit(eval("log10(0-1)")));
}

// kPi is rounded up and exceeds the true value by about 4.1e-10, so the sine comes out near
// -4.1e-10, inside the bound of -1e-9.
TEST_F(Parse, SinOfPiIsATinyNegativeNumber) {
    const double v = eval("sin(pi)");
    EXPECT_TRUE(std::signbit(v));
    EXPECT_GT(v, -1e-9);
}

TEST_F(Parse, Log10BlanksTheTokenStartInTheCallersText) {
    std::string text = "1+log10(100)";
    EXPECT_EQ(formula::parse(text.data(), "Testspalte"), 3);
    EXPECT_EQ(text, "1+ og10(100)");
}

// Each function case follows a (7), so a value that outlived the previous parse would show: sin)
// must give sin(0) = 0, not sin(7).
TEST_F(Parse, FunctionLevelStartsFromZeroWhateverCameBefore) {
    EXPECT_EQ(eval("(7)"), 7);
    EXPECT_EQ(eval("sin)"), 0);
    EXPECT_EQ(eval("(7)"), 7);
    EXPECT_EQ(eval("exp*2)"), 0);
}

TEST_F(Parse, NinetyNineLevelsFit) {
    EXPECT_EQ(eval(std::string(99, '(') + "1" + std::string(99, ')')), 1);
    // 99 function levels; each ')' closes a function level and the one below.
    std::string functions;
    double expected = 1;
    for (int i = 0; i < 99; ++i) {
        functions += "sin";
        expected = crmath::sin(expected);
    }
    // Fifty are enough for 99 levels: 49 close two each and the last closes the remaining one.
    EXPECT_EQ(eval(functions + "1" + std::string(50, ')')), expected);
}

// Runs parse in a death-test child without a controlling terminal or console
// (so the stop does not wait for a key) and with standard output on standard
// error, which is what death tests match.
void parse_detached(const char* source) {
#ifdef _WIN32
    FreeConsole();
    _dup2(2, 1);
    _setmode(1, _O_BINARY);  // the message's own bytes; line ends are not tested here
#else
    setsid();
    dup2(STDERR_FILENO, STDOUT_FILENO);
#endif
    std::string text = source;
    formula::parse(text.data(), "Testspalte");
    // Reached only if parse returns; status 0 then fails the test, which expects the stop status.
    std::exit(0);
}

// exit(-1) as the system reports it: 255 on POSIX, -1 on Windows.
#ifdef _WIN32
constexpr int kStopStatus = -1;
#else
constexpr int kStopStatus = 255;
#endif

struct StopCase {
    std::string formula;
    std::string message;
};

TEST_F(Parse, StopsWithMessageAndStatus255) {
    // The message ends with the text from the point where reading stopped: coss(0) leaves s(0)
    // once cos is taken, and 0x1p leaves p after the number 0x1.
    const std::string unknown = "Spalte Testspalte: unbekannte Funktion ";
    const std::string open_missing = "\n Syntaxfehler Spalte Testspalte: ) fehlt!";
    const std::string close_extra = "Syntaxfehler Spalte Testspalte: ( fehlt!\n";
    const std::string too_deep = "Syntaxfehler Spalte Testspalte: zu tief verschachtelt!\n";
    std::string hundred_sins;
    for (int i = 0; i < 100; ++i) {
        hundred_sins += "sin";
    }
    const StopCase cases[] = {
        {"2)", close_extra},
        {"(1))", close_extra},
        {")", close_extra},
        {"(2", open_missing},
        {"sin3", open_missing},
        {"(sin3)", open_missing},
        {"sinsinsin1)", open_missing},
        {"2 + 3", unknown + " + 3"},
        {"\t1", unknown + "\t1"},
        {".5", unknown + ".5"},
        {"1,5", unknown + ",5"},
        {"SIN(1)", unknown + "SIN(1)"},
        {"si(1)", unknown + "si(1)"},
        {"p", unknown + "p"},
        {"e", unknown + "e"},
        {"x1", unknown + "x1"},
        {"coss(0)", unknown + "s(0)"},
        {"sinh(1)", unknown + "h(1)"},
        {"", unknown},
        {"0x", unknown + "0x"},
        {"0X", unknown + "0X"},
        {"0x.", unknown + "0x."},
        {"0xg", unknown + "0xg"},
        {"0x.g", unknown + "0x.g"},
        {"1+0x)", unknown + "0x)"},
        {"0x1p", unknown + "p"},
        {"1e", unknown + "e"},
        {"X100", "Spalte Testspalte: unbekannte Variable X100"},
        {"1+Y123456789012345678901", "Spalte Testspalte: unbekannte Variable Y123456789012345678901"},
        {std::string(100, '('), too_deep},
        {hundred_sins, too_deep},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE("formula \"" + c.formula + "\"");
        // Eq compares the child's whole error output, so extra text or a missing newline fails
        // too.
        EXPECT_EXIT(parse_detached(c.formula.c_str()), testing::ExitedWithCode(kStopStatus), testing::Eq(c.message));
    }
}

}  // namespace
