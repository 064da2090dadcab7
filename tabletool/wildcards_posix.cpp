#include "wildcards.h"

namespace tabwerk {

// The shell has expanded them; a '*' that reaches us is part of a name.
std::vector<std::string> expand_wildcards(std::vector<std::string> words) { return words; }

}  // namespace tabwerk
