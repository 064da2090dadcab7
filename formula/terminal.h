// The console's access to the terminal where POSIX and Windows differ
// (terminal_posix.cpp, terminal_windows.cpp; the key wait is in stop.h).
#pragma once

namespace formula {

// Standard input as plain bytes, as the console reads it on every system:
// Windows' text mode would end the input at a byte 26 and drop the CR of
// CR LF, which the console's line reading handles itself.
void read_input_as_bytes();

}  // namespace formula
