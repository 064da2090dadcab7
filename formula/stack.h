// Evaluation stack of the formula evaluator and the one place where an
// operand meets a level.
#pragma once

namespace formula {

struct StackEntry {
    // Pending operation: empty, an operator (only the first character counts)
    // or a function name. Wide enough for "log10" and its terminator.
    char op[8];
    // Value accumulated at this level.
    double value;
};

inline constexpr int kStackLevels = 100;
inline constexpr int kVariables = 100;

// Process-wide state, zero at process start and kept between formulas.
extern StackEntry Stack[kStackLevels];
extern int sp;
extern double X[kVariables];
extern double Y[kVariables];

// Applies the pending operation of Stack[sp] to x and stores the outcome in
// that level's value. Always returns 0; sp is left alone.
int assign(double x);

}  // namespace formula
