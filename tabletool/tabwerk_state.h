// Process-wide state of tabwerk: the column table and the run's settings.
#pragma once

#include <cstdio>
#include <vector>

#include "platform.h"

namespace tabwerk {

// One column definition of the configuration.
struct Spalte {
    char name[200];  // at most 199 bytes and the terminator
    double offset;
    double faktor;
    int ausgabe;     // non-zero: the column is written to the output table
};

// Slot 0 is the configuration's title line; slots 1 .. spalten-1 are the
// reading columns in the order of a raw data line's reading fields.
extern int spalten;
extern std::vector<Spalte> feld;
// Current scaled reading of each slot, and whether the last reading field
// held no number (written as an empty cell).
extern std::vector<double> werte;
extern std::vector<unsigned char> leer;
extern std::FILE* outfile;
extern int Minzeit;           // gap time in seconds; 0 writes no gap rows
extern int Dezimalzeichen;    // 44: readings with a decimal comma; else '.'
extern platform::FileStatus src_stat;  // status of the raw data file

}  // namespace tabwerk
