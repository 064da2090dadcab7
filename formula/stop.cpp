#include "stop.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "console.h"

namespace formula {

#ifdef FORMULA_STOP_HOOK
void (*formula_stop_hook)() = nullptr;
#endif

void formula_stop(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    console::vprintf(pattern, args);
    va_end(args);
    // Two messages end without a line end; they must be visible during the wait.
    console::flush();
#ifdef FORMULA_STOP_HOOK
    if (formula_stop_hook != nullptr) {
        formula_stop_hook();
    }
#endif
    console::wait_for_key();
    std::exit(-1);
}

}  // namespace formula
