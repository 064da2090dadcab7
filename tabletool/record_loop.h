// The record loop: every data line of the raw data file becomes a row of
// scaled readings, with a gap row after a pause longer than Minzeit.
#pragma once

#include "line_reader.h"

namespace tabwerk {

// Reads raw data lines until the end of the file and has Ausg write their
// rows. Returns false when reading failed. plain takes the general way for
// every line (no fixed date form, each field's end found before its number
// is read), the counterpart the fuzz target holds the short ways against.
bool record_loop(LineReader& in, int separator, bool plain = false);

}  // namespace tabwerk
