// How the end-to-end tests start the programs under test: directly, or, for
// programs built for another system, through its emulator (TARGET_EMULATOR).
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// The programs run on aarch64: cross-built for it, or built natively there.
#if defined(TARGET_AARCH64) || (!defined(TARGET_EMULATOR) && defined(__aarch64__))
inline constexpr bool kTargetAarch64 = true;
#else
inline constexpr bool kTargetAarch64 = false;
#endif

#ifdef TARGET_WINDOWS
inline constexpr bool kTargetWindows = true;
#else
inline constexpr bool kTargetWindows = false;
#endif

// argv[0..] that starts program.
inline std::vector<std::string> target_command(const std::string& program) {
#ifdef TARGET_EMULATOR
    if (*TARGET_EMULATOR != '\0') return {TARGET_EMULATOR, program};
#endif
    return {program};
}

// Standard output of the program as the tests expect it. A Windows program
// writes its console output in text mode, every line end as CR LF: that is
// checked here and undone, so the same expectations hold on every system.
// Returns false when a line ends in LF alone.
inline bool console_text(std::string& out) {
    if (!kTargetWindows) return true;
    std::string plain;
    plain.reserve(out.size());
    bool ok = true;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n') {
            plain += '\n';
            ++i;
        } else {
            if (out[i] == '\n') ok = false;
            plain += out[i];
        }
    }
    out.swap(plain);
    return ok;
}

}  // namespace testsupport
