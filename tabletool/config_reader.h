// Reading of the column configuration: definitions name;offset;faktor;ausgabe
// and the settings Separator=<code>, Minzeit=<seconds> and
// Dezimalzeichen=<code>.
#pragma once

#include <cstdio>

#include "line_reader.h"

namespace tabwerk {

struct ConfigCounts {
    int counted;  // lines with more than two ';' after the first character, as read
    int stored;   // definition lines stored into feld
    bool read_ok;
};

// Reads the whole configuration, fills feld, werte, leer, spalten,
// Dezimalzeichen (0 without the setting) and Minzeit and updates
// separator. Prints nothing.
ConfigCounts read_config(LineReader& in, int& separator);

// Writes the column listing of slots 1 .. spalten-1, one
// "%4d %30s %15lf %15lf %3d\n" line each, to a stream or to the screen.
void print_listing(std::FILE* out);
void print_listing();

}  // namespace tabwerk
