// The two questions tabwerk answers instead of converting: "--help" ("-h",
// and "/?" on Windows) and "--version", each as the only argument. A raw
// file of such a name is reached as ./--help.
#pragma once

namespace tabwerk {

enum class InfoRequest { kNone, kHelp, kVersion };

InfoRequest info_request(int argc, char** argv);

// The answers, every line with its line end.
const char* help_text();
const char* version_text();

}  // namespace tabwerk
