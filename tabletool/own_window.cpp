/*
 * Prompts, then blocks for a key if window_is_own is true.
 */
#include "own_window.h"

#include "platform.h"
#include "screen.h"

namespace tabwerk {

void hold_own_window() {
    if (!platform::window_is_own()) return;
    screen::print("Beliebige Taste zum Beenden ...");
    // The hint must show before the wait blocks.
    screen::flush();
    platform::wait_for_key();
}

}  // namespace tabwerk
