// The end of a run in a window of its own (Windows: a double-click, a file
// dropped on tabwerk.exe): the output stays readable until a key is pressed.
#pragma once

namespace tabwerk {

// After everything else is printed: the hint "Beliebige Taste zum Beenden ..."
// (no line end) and one key, when the console is tabwerk's alone; nothing
// otherwise.
void hold_own_window();

}  // namespace tabwerk
