/*
 * Checks formula::assign, which combines an operand with the value and pending operation held at
 * the current level of a global stack. The tests set sp and that level's fields, call assign and
 * read the value back from the same level. This state outlives a test, so each one sets up the
 * level it uses. Results are compared for exact equality, with no tolerance.
 */
#include <cmath>
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "crmath.h"
#include "stack.h"

namespace {

struct AssignCase {
    const char* op;
    double old_value;
    double x;
    double expected;
};

// Runs assign on level 3 so that a fixed level 0 would show.
double assign_at_level3(const char* op, double old_value, double x) {
    formula::sp = 3;
    // strcpy checks no length, so a new op must fit the level's op array with its terminating
    // zero.
    std::strcpy(formula::Stack[3].op, op);
    formula::Stack[3].value = old_value;
    // A marker in the level below, to catch a write that lands one level off.
    formula::Stack[2].value = -99;
    // Zero is expected for unknown operations as well, because their test also goes through this
    // helper.
    EXPECT_EQ(formula::assign(x), 0);
    EXPECT_EQ(formula::sp, 3);
    EXPECT_EQ(formula::Stack[2].value, -99);
    return formula::Stack[3].value;
}

TEST(Assign, AppliesPendingOperationOfCurrentLevel) {
    const AssignCase cases[] = {
        {"", 7, 3, 3},                                                  // first operand replaces the start value
        {"+", 2, 3, 5},        {"-", 0, 3, -3},                         // how a leading minus works
        {"*", 2, 3, 6},        {"/", 3, 2, 1.5},     {"+in", 2, 3, 5},  // only the first character decides an operator
        {"-og10", 10, 4, 6},   {"/xyz", 1, 4, 0.25}, {"sin", 9, 0, 0},  // functions ignore the old value
        {"cos", 9, 0, 1},      {"sqrt", 9, 16, 4},   {"log", 9, 1, 0},
        {"log10", 9, 1000, 3}, {"exp", 9, 0, 1},     {"sin", 9, 3, crmath::sin(3.0)},
    };
    for (const AssignCase& c : cases) {
        SCOPED_TRACE(std::string("op \"") + c.op + "\"");
        EXPECT_EQ(assign_at_level3(c.op, c.old_value, c.x), c.expected);
    }
}

// 2*3 gives 6 and 6*4 gives 24, which works only if the first call leaves the * in place.
TEST(Assign, PendingOperationStaysForTheNextOperand) {
    formula::sp = 0;
    std::strcpy(formula::Stack[0].op, "*");
    formula::Stack[0].value = 2;
    formula::assign(3);
    formula::assign(4);
    EXPECT_EQ(formula::Stack[0].value, 24);
    EXPECT_STREQ(formula::Stack[0].op, "*");
}

TEST(Assign, ArithmeticRoundsFromExtendedPrecision) {
    // Plain double addition gives the next double up (...141198).
    const double a = 4469110530.6;
    const double b = 0.5411973;
    // Makes sure plain addition really gives the other neighbour; otherwise the next check could
    // not tell the two ways of rounding apart. They differ because the exact sum lies just above
    // the midpoint of two doubles: rounding to extended precision first lands on the midpoint, and
    // the tie then goes to the even one, ending in 8.
    ASSERT_EQ(a + b, 0x1.0a61370324259p+32);
    EXPECT_EQ(assign_at_level3("+", a, b), 0x1.0a61370324258p+32);
}

TEST(Assign, UnknownOperationIsReportedAndLeavesValue) {
    // "SIN" shows that case matters, and "log1" that a mere beginning of log10 is not accepted.
    for (const char* op : {"abs", "SIN", "log1"}) {
        SCOPED_TRACE(op);
        testing::internal::CaptureStdout();
        const double value = assign_at_level3(op, 7, 2);
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("unbekannte Operation ") + op + " !");
        EXPECT_EQ(value, 7);
    }
}

}  // namespace
