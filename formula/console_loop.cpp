#include "console_loop.h"

#include <cstdio>

#include "console.h"
#include "fixdec.h"
#include "parse.h"
#include "stack.h"

namespace formula {

namespace {

enum class LineRead { kFormula, kTooLong, kEnd };

// Reads one line without its line end (LF or CR LF) into line, which holds
// kMaxLineLength + 2 bytes. A longer line is consumed whole and reported as
// too long; a last line without line end counts like any other.
LineRead read_line(char* line) {
    // One byte more than the limit, for a CR that may turn out to precede LF.
    constexpr int kKept = kMaxLineLength + 1;
    int length = 0;
    bool overflow = false;
    int c = 0;
    while ((c = std::getchar()) != EOF && c != '\n') {
        if (length < kKept) {
            line[length++] = static_cast<char>(c);
        } else {
            overflow = true;
        }
    }
    if (c == EOF && length == 0) {
        return LineRead::kEnd;
    }
    if (c == '\n' && length > 0 && line[length - 1] == '\r') {
        --length;
    }
    if (overflow || length > kMaxLineLength) {
        return LineRead::kTooLong;
    }
    line[length] = '\0';
    return LineRead::kFormula;
}

// "\n=%lf\n" with the shared fixed-decimal writer.
void print_value(double value) {
    char text[fixdec::kMaxFixedLen];
    const std::size_t length = fixdec::write_fixed(text, value, 6);
    console::print("\n=");
    console::write(text, length);
    console::print("\n");
}

}  // namespace

int console_run() {
    console::read_input_as_bytes();
    for (int i = 0; i < kVariables; ++i) {
        X[i] = 10.0 * i;
        Y[i] = 10.0 * i + 5;
    }
    static char line[kMaxLineLength + 2];
    for (;;) {
        console::print("\n>>");
        // The prompt (and any earlier output) must be seen before the read.
        console::flush();
        switch (read_line(line)) {
            case LineRead::kEnd: return 0;
            case LineRead::kTooLong: console::print("Zeile zu lang!\n"); continue;
            case LineRead::kFormula: break;
        }
        if (line[0] == '\0') {
            return 0;
        }
        print_value(parse(line, "Testspalte"));
    }
}

}  // namespace formula
