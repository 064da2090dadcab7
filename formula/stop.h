// Fatal stop of the formula evaluator.
#pragma once

// Prints the message (a printf pattern and its arguments) to standard output,
// waits for one key press at the controlling terminal and ends the process
// with status -1. Every error of the evaluator ends here.
[[noreturn]] void formula_stop(const char* pattern, ...)
    __attribute__((format(printf, 1, 2)));

// Reads one key, unechoed, from the controlling terminal and restores the
// terminal's settings. Returns at once when there is no controlling terminal,
// so piped runs never block and piped input is never consumed.
void wait_for_key();
