// Fuzz target: the formula parser on arbitrary formulas.
//
// This build compiles the evaluator with FORMULA_STOP_HOOK: a stop prints its
// message and then jumps back here instead of waiting for a key and ending
// the process, so every stop is one ordinary run. After a value sp is back at
// level 0; after a stop it still lies inside the stack.
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_check.h"
#include "parse.h"
#include "stack.h"
#include "stop.h"

namespace {

std::jmp_buf back;

[[noreturn]] void jump_back() { std::longjmp(back, 1); }

bool setup() {
    fuzzutil::silence_stdout();
    formula::formula_stop_hook = jump_back;
    for (int i = 0; i < formula::kVariables; ++i) {
        formula::X[i] = 10.0 * i;
        formula::Y[i] = 10.0 * i + 5;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = setup();
    (void)ready;
    // A terminated copy of exactly the formula's bytes.
    char* const text = static_cast<char*>(std::malloc(size + 1));
    std::memcpy(text, data, size);
    text[size] = '\0';
    formula::sp = 0;
    if (setjmp(back) == 0) {
        formula::parse(text, "Testspalte");
        FUZZ_REQUIRE(formula::sp == 0);
    } else {
        FUZZ_REQUIRE(formula::sp >= 0 && formula::sp < formula::kStackLevels);
    }
    formula::sp = 0;
    std::free(text);
    return 0;
}
