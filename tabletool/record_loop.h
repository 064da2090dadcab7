// The record loop: every data line of the raw data file becomes a row of
// scaled readings, with a gap row after a pause longer than Minzeit.
#pragma once

#include "line_reader.h"

namespace tabwerk {

// Reads raw data lines until the end of the file and has Ausg write their
// rows. Returns false when reading failed.
bool record_loop(LineReader& in, int separator);

// Every ',' in [p, end) made a '.', what std::replace does: the decimal
// commas of a line whose separator is not ','.
void commas_to_points(char* p, char* end);

}  // namespace tabwerk
