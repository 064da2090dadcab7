// Wildcards in raw file names. A POSIX shell expands them before tabwerk
// starts; Windows' cmd.exe passes them on, so there tabwerk expands them.
#pragma once

#include <string>
#include <vector>

namespace tabwerk {

// Each word with '*' or '?' in its last component becomes the files it
// matches, sorted by name without regard to case; a word that matches
// nothing stays as it is, so that opening it fails with the usual message.
// Elsewhere the words come back unchanged.
std::vector<std::string> expand_wildcards(std::vector<std::string> words);

}  // namespace tabwerk
