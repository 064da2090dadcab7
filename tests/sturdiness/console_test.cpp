// The formula console and the parser under hostile sizes and bytes. The
// console runs without a controlling terminal, so a stop does not wait.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "child_process.h"
#include "target_program.h"
#include "parse.h"

namespace {

// The prompt, printed before each read. Output that ends with it shows that the console asked
// again and met the end of input; after a stop it is absent.
const std::string p = "\n>>";

struct ConsoleCase {
    const char* what;
    std::string input;
    std::string output;
    int status;
};

TEST(ConsoleSizes, HostileLines) {
    const std::string mega(1 << 20, '1');
    // Still accepted as a line, so the parser's depth limit stops it and not the length check.
    const std::string deepest(4095, '(');
    // The NUL case passes its length of 5, since a string built from the bare literal would end at
    // the NUL.
    const ConsoleCase cases[] = {
        {"1 MB line, then a formula", mega + "\n2\n", p + "Zeile zu lang!\n" + p + "\n=2.000000\n" + p, 0},
        {"1 MB line at the end of input", mega, p + "Zeile zu lang!\n" + p, 0},
        {"longest line all '('", deepest + "\n", p + "Syntaxfehler Spalte Testspalte: zu tief verschachtelt!\n", 255},
        {"NUL ends the formula", std::string("1\0+2\n", 5), p + "\n=1.000000\n" + p, 0},
        {"byte 26 is no formula", "\x1a\n", p + "Spalte Testspalte: unbekannte Funktion \x1a", 255},
        {"bare CR is part of the line", "1\r+2\n", p + "Spalte Testspalte: unbekannte Funktion \r+2", 255},
    };
    for (const ConsoleCase& c : cases) {
        SCOPED_TRACE(c.what);
        const testsupport::ChildResult r = testsupport::run_child(testsupport::console_program(), {}, {.input = c.input});
        EXPECT_EQ(r.out, c.output);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, "");
    }
}

// Takes the text by value because parse needs writable characters. Exit status 0 means that parse
// returned, which fails a test that expects 255.
void parse_detached(std::string text) {
    setsid();
    dup2(STDERR_FILENO, STDOUT_FILENO);
    formula::parse(text.data(), "Testspalte");
    std::exit(0);
}

TEST(ParseSizes, TenThousandOpeningParenthesesStopAtTheDepthLimit) {
    EXPECT_EXIT(parse_detached(std::string(10000, '(') + "1"), testing::ExitedWithCode(255),
                testing::Eq("Syntaxfehler Spalte Testspalte: zu tief verschachtelt!\n"));
}

}  // namespace
