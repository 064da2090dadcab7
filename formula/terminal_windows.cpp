#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <conio.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "stop.h"
#include "terminal.h"

namespace formula {

void read_input_as_bytes() { _setmode(_fileno(stdin), _O_BINARY); }

void wait_for_key() {
    // The console itself, not standard input: formulas may come from a pipe.
    const HANDLE console = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD mode = 0;
    const bool have_console = GetConsoleMode(console, &mode) != 0;
    CloseHandle(console);
    if (!have_console) {
        return;
    }
    // Arrows and function keys come as 0 or 0xE0 and a second code; both
    // belong to the one key.
    const int key = _getch();
    if (key == 0 || key == 0xE0) {
        _getch();
    }
}

}  // namespace formula
