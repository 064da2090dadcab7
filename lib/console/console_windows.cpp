/*
 * Shows text in a Windows console as UTF-16 and passes it on as bytes everywhere else. The kind of
 * output is settled once and then steers every write; a console write that fails falls through to
 * the byte path. The key wait and the window check ask the console directly, so neither depends on
 * standard input.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <conio.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "console.h"

namespace console {
namespace {

// Lets a UTF-16 unit be cast to wchar_t without loss.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

// Whole characters per WriteConsoleW; each byte is one UTF-16 unit, a line
// feed two.
bool write_console(HANDLE console, const char* bytes, std::size_t n) {
    wchar_t out[1024];
    std::size_t used = 0;
    auto put = [&]() {
        // WriteConsoleW may take only part of the text, so the loop goes on from done; a call that
        // writes nothing counts as failure, or the loop would never end.
        for (std::size_t done = 0; done < used;) {
            DWORD written = 0;
            if (!WriteConsoleW(console, out + done, static_cast<DWORD>(used - done), &written, nullptr) ||
                written == 0)
                return false;
            done += written;
        }
        used = 0;
        return true;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == '\n') out[used++] = L'\r';
        out[used++] = static_cast<wchar_t>(windows_1252(b));
        // Emptied from 1023 units on, so each pass starts with room for two, the CR and LF of a
        // line feed.
        if (used > sizeof out / sizeof out[0] - 2 && !put()) return false;
    }
    return put();
}

}  // namespace

bool output_is_console() {
    const HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

Kind kind() {
    static const Kind k = output_is_console() ? Kind::kWindowsConsole : Kind::kBytes;
    return k;
}

void write(const char* bytes, std::size_t n) {
    if (kind() == Kind::kWindowsConsole) {
        // Whatever went through the C runtime comes first.
        std::fflush(stdout);
        if (write_console(GetStdHandle(STD_OUTPUT_HANDLE), bytes, n)) return;
    }
    std::fwrite(bytes, 1, n, stdout);
}

void read_input_as_bytes() { _setmode(_fileno(stdin), _O_BINARY); }

void wait_for_key() {
    const HANDLE console = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD mode = 0;
    // The handle only serves to find out whether a console exists; it is closed before the key is
    // read.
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

bool window_is_own() {
    const bool screen = output_is_console();
    // Two slots suffice: the call returns the full number of processes even when they do not fit,
    // and only a count of exactly 1 matters.
    DWORD ids[2];
    return keeps_window(screen, screen ? GetConsoleProcessList(ids, 2) : 0);
}

}  // namespace console
