// How the end-to-end tests start the programs under test: directly, or, for
// programs built for another system, through its emulator.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace testsupport {

// A native build compiles its programs' paths in (TABWERK_PROGRAM,
// CONSOLE_PROGRAM, TARGET_SYSTEM, TARGET_PROCESSOR). The host build that
// all cross builds share (TARGET_FROM_ENVIRONMENT) learns at run time which
// cross build's programs it tests, from variables ctest of that build sets:
// TEST_TARGET_BUILD, TEST_TARGET_EMULATOR, TEST_TARGET_SYSTEM and
// TEST_TARGET_PROCESSOR.
// Read when a test needs them: listing the tests works without them.
#ifdef TARGET_FROM_ENVIRONMENT
inline std::string target_setting(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr) {
        std::fprintf(stderr, "%s is not set: run these tests through ctest of a cross build\n", name);
        std::exit(2);
    }
    return v;
}
inline std::string target_system() { return target_setting("TEST_TARGET_SYSTEM"); }
inline std::string target_processor() { return target_setting("TEST_TARGET_PROCESSOR"); }
inline std::string target_emulator() { return target_setting("TEST_TARGET_EMULATOR"); }
inline std::string target_build() { return target_setting("TEST_TARGET_BUILD"); }
#else
inline std::string target_system() { return TARGET_SYSTEM; }
inline std::string target_processor() { return TARGET_PROCESSOR; }
inline std::string target_emulator() { return ""; }
#endif

inline bool target_windows() { return target_system() == "Windows"; }

// The programs under test.
inline std::string tabwerk_program() {
#ifdef TARGET_FROM_ENVIRONMENT
    return target_build() + "/tabletool/tabwerk" + (target_windows() ? ".exe" : "");
#else
    return TABWERK_PROGRAM;
#endif
}
inline std::string console_program() {
#ifdef TARGET_FROM_ENVIRONMENT
    return target_build() + "/formula/test" + (target_windows() ? ".exe" : "");
#else
    return CONSOLE_PROGRAM;
#endif
}

// argv[0..] that starts program.
inline std::vector<std::string> target_command(const std::string& program) {
    const std::string emulator = target_emulator();
    if (!emulator.empty()) return {emulator, program};
    return {program};
}

// Standard output of the program as the tests expect it. A Windows program
// writes its console output in text mode, every line end as CR LF: that is
// checked here and undone, so the same expectations hold on every system.
// Returns false when a line ends in LF alone.
inline bool console_text(std::string& out) {
    if (!target_windows()) return true;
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
