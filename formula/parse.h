// Formula parser: evaluates a formula in one left-to-right scan over Stack.
#pragma once

namespace formula {

// Evaluates formula strictly from left to right (no operator precedence) and
// returns the value of level 0. The text is changed in place: the first
// character of every "log10" becomes a blank. column_name appears in every
// error message; an error never returns (see formula_stop).
double parse(char* formula, const char* column_name);

}  // namespace formula
