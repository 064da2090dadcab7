// Reading of the column configuration: definitions name;offset;faktor;ausgabe
// and the settings Separator=<code>, Minzeit=<seconds> and
// Dezimalzeichen=<code>.
#pragma once

#include <cstdio>

#include "conversion_state.h"
#include "line_reader.h"

namespace tabwerk {

struct ConfigCounts {
    int counted;  // lines with more than two ';' after the first character, as read
    int stored;   // definition lines stored into feld
    bool read_ok;
};

// Reads the whole configuration into c: fills feld, werte, leer, spalten
// and sets Minzeit, separator and Dezimalzeichen (0 without the setting)
// where the file has them. Prints nothing.
ConfigCounts read_config(LineReader& in, ConversionState& c);

// Writes the column listing of slots 1 .. spalten-1, one
// "%4d %30s %15lf %15lf %3d\n" line each, to a stream or to the screen.
void print_listing(const ConversionState& c, std::FILE* out);
void print_listing(const ConversionState& c);

}  // namespace tabwerk
