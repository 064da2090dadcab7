#include <exception>

#include "platform.h"

namespace tabwerk::platform {

bool start_thread(std::thread& out, void (*fn)(void*), void* arg) {
    const StopsHeld held;  // the new thread starts with the mask of this one
    try {
        out = std::thread(fn, arg);
    } catch (const std::exception&) {  // std::system_error, or no memory for its state
        return false;
    }
    return true;
}

}  // namespace tabwerk::platform
