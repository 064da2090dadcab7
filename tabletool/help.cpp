/*
 * Matches the command line against the information options and supplies the fixed texts that
 * answer them. The matching only classifies: it prints nothing, and the caller picks help_text or
 * version_text from the result. Both texts are string literals, so the pointers stay valid for the
 * whole run and must not be freed.
 */
#include "help.h"

#include <cstring>

namespace tabwerk {

InfoRequest info_request(int argc, char** argv) {
    // Guards the read of argv[1]. A bare call (argc 1) and "tabwerk --help x.txt" (argc 3) both
    // give kNone.
    if (argc != 2) return InfoRequest::kNone;
    const char* a = argv[1];
    if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) return InfoRequest::kHelp;
#ifdef _WIN32
    // Elsewhere "/?" can be a real path, so there it falls through to kNone.
    if (std::strcmp(a, "/?") == 0) return InfoRequest::kHelp;
#endif
    if (std::strcmp(a, "--version") == 0) return InfoRequest::kVersion;
    return InfoRequest::kNone;
}

// The usage text first, as after a call without arguments; ASCII and the
// single byte 0xF6 only, like every other message.
const char* help_text() {
    // The literal is split after \xF6 because a hex escape takes in every hex digit that follows:
    // joined, the two f of "ffnet" would become part of the escape.
    return "Benutzung:\n"
           "tabwerk <rohdatei> [configdatei] [zieldatei]\n"
           "\n"
           "Wandelt die Rohdatei eines Datenloggers in eine Tabelle mit ';' zwischen\n"
           "den Zellen um.\n"
           "  rohdatei     die Rohdatei; sie wird nur gelesen.\n"
           "  configdatei  die Konfiguration (Spalten, Separator=, Minzeit=,\n"
           "               Dezimalzeichen=); Vorgabe config.txt im aktuellen Verzeichnis.\n"
           "  zieldatei    die Tabelle; sie wird angelegt oder ersetzt, nie aber eine\n"
           "               der beiden Eingaben. Vorgabe temp.csv im aktuellen Verzeichnis.\n"
#ifdef _WIN32
           "Eine Rohdatei namens --help \xF6" "ffnet tabwerk als .\\--help.\n"
#else
           "Eine Rohdatei namens --help \xF6" "ffnet tabwerk als ./--help.\n"
#endif
           "\n"
           "tabwerk [-c configdatei] [-o zielordner] [-j anzahl] [--] rohdatei...\n"
           "Viele Rohdateien in einem Aufruf, jede wie ein einzelner Lauf: die Tabelle\n"
           "hat den Namen der Rohdatei mit .csv statt der letzten Endung.\n"
           "  -c, --config      die Konfiguration; Vorgabe config.txt.\n"
           "  -o, --output-dir  der Ordner der Tabellen; Vorgabe: neben der Rohdatei.\n"
           "  -j, --jobs        so viele Dateien zugleich (1 bis 256); Vorgabe: die\n"
           "                    Zahl der Prozessoren.\n"
           "\n"
           "Mit Dezimalzeichen=44 schreibt tabwerk Dezimalkommas, wie sie eine deutsche\n"
           "Tabellenkalkulation liest; sonst beim Import den Punkt als\n"
           "Dezimaltrennzeichen angeben.\n"
#ifdef _WIN32
           "Anleitung mit allen Meldungen: LIESMICH.txt neben tabwerk.exe.\n"
#else
           "Anleitung mit allen Meldungen: man tabwerk\n"
#endif
           "tabwerk --version zeigt die Version.\n";
}

// TABWERK_VERSION must expand to a string literal, since adjacent literals are joined at compile
// time; a bare number would not compile.
const char* version_text() { return "tabwerk " TABWERK_VERSION "\n"; }

}  // namespace tabwerk
