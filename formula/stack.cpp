#include "stack.h"

#include <cstdio>
#include <cstring>

#include "console.h"
#include "crmath.h"
#include "extended.h"

namespace formula {

StackEntry Stack[kStackLevels];
int sp;
double X[kVariables];
double Y[kVariables];

int assign(double x) {
    StackEntry& level = Stack[sp];
    // The four operations run with a 64-bit significand and are rounded to
    // double only when stored, so a result may differ by one step from plain
    // double arithmetic.
    const double old = level.value;
    switch (level.op[0]) {
        case '\0': level.value = x; return 0;
        case '+': level.value = extended::add(old, x); return 0;
        case '-': level.value = extended::sub(old, x); return 0;
        case '*': level.value = extended::mul(old, x); return 0;
        case '/': level.value = extended::div(old, x); return 0;
        default: break;
    }
    // Anything else must be a whole function name. The functions are the
    // project's own, correctly rounded: the same bits on every platform.
    if (std::strcmp(level.op, "sin") == 0) {
        level.value = crmath::sin(x);
    } else if (std::strcmp(level.op, "cos") == 0) {
        level.value = crmath::cos(x);
    } else if (std::strcmp(level.op, "sqrt") == 0) {
        level.value = crmath::sqrt(x);
    } else if (std::strcmp(level.op, "log") == 0) {
        level.value = crmath::log(x);
    } else if (std::strcmp(level.op, "log10") == 0) {
        level.value = crmath::log10(x);
    } else if (std::strcmp(level.op, "exp") == 0) {
        level.value = crmath::exp(x);
    } else {
        console::printf("unbekannte Operation %s !", level.op);
    }
    return 0;
}

}  // namespace formula
