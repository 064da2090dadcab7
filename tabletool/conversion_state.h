// What one conversion works with: the column table, the readings of the
// current record and the settings. The run makes one for each conversion
// and hands it on; nothing of it is kept beyond the conversion.
#pragma once

#include <vector>

namespace tabwerk {

// One column definition of the configuration.
struct Spalte {
    char name[200];  // at most 199 bytes and the terminator
    double offset;
    double faktor;
    int ausgabe;  // non-zero: the column is written to the output table
};

struct ConversionState {
    // Slot 0 is the configuration's title line; slots 1 .. spalten-1 are the
    // reading columns in the order of a raw data line's reading fields.
    int spalten = 0;
    std::vector<Spalte> feld;
    // Current scaled reading of each slot, and whether the last reading field
    // held no number (written as an empty cell).
    std::vector<double> werte;
    std::vector<unsigned char> leer;
    int Minzeit = 0;     // gap time in seconds; 0 writes no gap rows
    int separator = 44;  // Separator=: the raw data file's field separator
    int Dezimalzeichen = 0;  // Dezimalzeichen=: 44 writes the readings with ','
};

}  // namespace tabwerk
