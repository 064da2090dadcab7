// When a program keeps its window open for a key press. A double-click cannot
// be staged here, so the decision is tested on its two inputs.
#include <gtest/gtest.h>

#include <ostream>

#include "console.h"

namespace {

struct WindowCase {
    const char* name;
    bool output_is_console;
    unsigned long console_processes;
    bool waits;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class OwnWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(OwnWindow, WaitsOnlyInAConsoleOfItsOwn) {
    const WindowCase& c = GetParam();
    EXPECT_EQ(console::keeps_window(c.output_is_console, c.console_processes), c.waits);
}

INSTANTIATE_TEST_SUITE_P(
    Window, OwnWindow,
    ::testing::Values(WindowCase{"DoubleClickOrDroppedFile", true, 1, true},
                      WindowCase{"FromCmdOrPowerShell", true, 2, false},
                      WindowCase{"FromABatchFileInCmd", true, 3, false},
                      WindowCase{"OutputRedirected", false, 1, false},
                      WindowCase{"OutputRedirectedNoConsole", false, 0, false},
                      WindowCase{"ConsoleListFailed", true, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A test program's output is a pipe: never a window to keep.
TEST(Window, NotOwnUnderTheTestRunner) { EXPECT_FALSE(console::window_is_own()); }

}  // namespace
