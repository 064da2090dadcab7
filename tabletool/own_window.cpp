/*
 * Ends a run by prompting, then blocking for a key.
 */
#include "own_window.h"

#include "console.h"

namespace tabwerk {

void hold_own_window() {
    if (!console::window_is_own()) return;
    console::print("Beliebige Taste zum Beenden ...");
    // The hint has no line end and could otherwise stay buffered during the wait.
    console::flush();
    console::wait_for_key();
}

}  // namespace tabwerk
