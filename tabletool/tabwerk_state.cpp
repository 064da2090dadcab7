/*
 * Gives the shared run state its storage, starting with no columns, gap rows or output stream.
 */
#include "tabwerk_state.h"

namespace tabwerk {

int spalten = 0;
std::vector<Spalte> feld;
std::vector<double> werte;
std::vector<unsigned char> leer;
std::FILE* outfile = nullptr;
int Minzeit = 0;
int Dezimalzeichen = 0;
platform::FileStatus src_stat;

}  // namespace tabwerk
