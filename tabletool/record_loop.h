// The record loop: every data line of the raw data file becomes a row of
// scaled readings, with a gap row after a pause longer than Minzeit.
#pragma once

#include "conversion_state.h"
#include "line_reader.h"

namespace tabwerk {

class TableWriter;

// Reads raw data lines until the end of the file into c's readings and has
// Ausg write their rows to tabelle (its header written from c). Returns
// false when reading failed. A separator in c other than ',' makes the
// lines' commas decimal points; a reader built with Commas::to_points has
// changed them already (never give it ',').
bool record_loop(LineReader& in, ConversionState& c, TableWriter& tabelle);

}  // namespace tabwerk
