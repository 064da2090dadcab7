// Fatal stop of the formula evaluator.
#pragma once

namespace formula {

// Prints the message (a printf pattern and its arguments) to standard output,
// waits for one key press at the controlling terminal and ends the process
// with status -1. Every error of the evaluator ends here.
[[noreturn]] void formula_stop(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

#ifdef FORMULA_STOP_HOOK
// Fuzz builds only: when set, formula_stop calls it after printing the message
// instead of waiting for a key and ending the process. It must not return
// (the fuzz target jumps back to where it called parse).
extern void (*formula_stop_hook)();
#endif

}  // namespace formula
