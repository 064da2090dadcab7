// The console of both programs: their text on the screen, a key wait at the
// terminal, standard input as bytes, and whether the program has a window
// of its own. console_posix.cpp and console_windows.cpp hold what differs;
// CMake picks one.
//
// Their texts are bytes in Windows-1252; a file or a pipe gets exactly
// those bytes, only a screen sees them converted:
// - a Windows console (GetConsoleMode succeeds on standard output): every
//   byte as its Windows-1252 character, written as UTF-16 with
//   WriteConsoleW; the console's code page is left alone;
// - a POSIX terminal whose character set is UTF-8: valid UTF-8 as it is
//   (a UTF-8 file name), every other byte as the UTF-8 form of its
//   Windows-1252 character (the programs' "\xF6", a spreadsheet's names).
// Anything else, a terminal with another character set too, gets the bytes.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

namespace console {

// The Windows-1252 character of a byte as Windows itself converts code page
// 1252: the five unassigned bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D become the
// control characters of the same number.
char32_t windows_1252(unsigned char byte);

// The length of the valid UTF-8 sequence at p (a byte from 0x80 on, left
// bytes), or 0: no overlong forms, no surrogates, nothing beyond U+10FFFF,
// no cut-off end.
std::size_t utf8_sequence(const unsigned char* p, std::size_t left);

// The text for a UTF-8 terminal.
std::string utf8_for_terminal(const char* bytes, std::size_t n);

// One step of it: the UTF-8 form of what begins at p (left bytes, at least
// one) into out; returns the number of bytes taken.
std::size_t utf8_step(const unsigned char* p, std::size_t left, char out[4], std::size_t& out_len);

// The text for a Windows console, with a line feed as CR LF (what the
// runtime's text mode makes of it everywhere else).
std::u16string utf16_for_console(const char* bytes, std::size_t n);

// Whether standard output is a screen: a Windows console (GetConsoleMode
// succeeds), a terminal on POSIX. The one place that decides it.
bool output_is_console();

// Standard output as a screen sees it; chosen once, at the first write.
enum class Kind { kBytes, kUtf8Terminal, kWindowsConsole };
Kind kind();

// Writes to standard output: the bytes, or on a screen their conversion.
// One call should carry whole characters (a message, a line).
void write(const char* bytes, std::size_t n);
void print(const char* text);
void printf(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
void vprintf(const char* pattern, va_list args);
// Puts what is buffered on the screen.
void flush();

// Standard input as plain bytes, as the formula console reads it on every
// system: Windows' text mode would end the input at a byte 26 and drop the
// CR of CR LF, which the console's line reading handles itself.
void read_input_as_bytes();

// Reads one key, unechoed, from the controlling terminal (the console on
// Windows, not standard input: it may be a pipe) and restores the terminal's
// settings. Returns at once when there is no controlling terminal, so piped
// runs never block and piped input is never consumed.
void wait_for_key();

// Whether a program waits for a key before it ends: its standard output is
// a console that belongs to it alone (started by a double-click, or a file
// dropped on it), so the window closes with the process. Started from a
// command prompt, or with its output redirected, it never waits.
constexpr bool keeps_window(bool output_is_console, unsigned long console_processes) {
    return output_is_console && console_processes == 1;
}

// keeps_window for this process; always false on POSIX, where a terminal
// window outlives its programs.
bool window_is_own();

}  // namespace console
