/*
 * Sends standard output to a Windows console as UTF-16, or to anything else as bytes through the C
 * runtime. write asks kind, whose answer is fixed at first use, then lets write_console convert
 * and send the text in chunks. The console path bypasses stdout's buffer, hence the flush before
 * it.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdio>

#include "screen.h"

namespace screen {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

HANDLE console_output() {
    const HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    // GetConsoleMode fails for a file or a pipe, which is what tells them from a console.
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) ? h : nullptr;
}

// Whole characters per WriteConsoleW; each byte is one UTF-16 unit, a line
// feed two.
bool write_console(HANDLE console, const char* bytes, std::size_t n) {
    wchar_t out[1024];
    std::size_t used = 0;
    auto put = [&]() {
        // WriteConsoleW may take only part of the text, so the rest is offered again.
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
        // Flushing above 1022 units leaves room for the two a line feed needs, and keeps its CR
        // and LF in one chunk.
        if (used > sizeof out / sizeof out[0] - 2 && !put()) return false;
    }
    return put();
}

}  // namespace

Kind kind() {
    static const Kind k = console_output() != nullptr ? Kind::kWindowsConsole : Kind::kBytes;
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

void flush() { std::fflush(stdout); }

}  // namespace screen
