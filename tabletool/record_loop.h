// The record loop: every data line of the raw data file becomes a row of
// scaled readings, with a gap row after a pause longer than Minzeit.
#pragma once

#include "conversion_state.h"
#include "line_reader.h"

namespace tabwerk {

class TableWriter;

// What a record loop made of the raw file: its rows (data and gap rows,
// not the header) and the lines it read and wrote no row for.
struct RowCounts {
    unsigned long long data = 0;
    unsigned long long gaps = 0;
    unsigned long long skipped = 0;
};

// Reads raw data lines until the end of the file into c's readings and has
// Ausg write their rows to tabelle (its header written from c). Returns
// false when reading failed. A separator in c other than ',' makes the
// lines' commas decimal points; a reader built with Commas::to_points has
// changed them already (never give it ','). counts, where given, gets
// what the loop wrote and passed over.
// A line of the shape of the line before (see LineShape) has its readings
// read where that line had them.
bool record_loop(LineReader& in, ConversionState& c, TableWriter& tabelle, RowCounts* counts = nullptr);

// The same, every line walked field by field: record_loop's twin for the
// differential checks.
bool record_loop_plain(LineReader& in, ConversionState& c, TableWriter& tabelle, RowCounts* counts = nullptr);

}  // namespace tabwerk
