// The interactive formula console.
#pragma once

namespace formula {

// Longest formula line the console takes, without its line end.
inline constexpr int kMaxLineLength = 4095;

// Fills X and Y with the sample values, then prompts for formulas on standard
// input and prints their values until an empty line or the end of the input.
// Returns the exit status (0); an error in a formula ends the process.
int console_run();

}  // namespace formula
