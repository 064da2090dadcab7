/*
 * Turns text held as single bytes into what a screen can show, and formats messages before they go
 * out. Both conversions rest on one table lookup for bytes that are not ASCII; the UTF-8 one first
 * tries to keep a valid sequence whole and falls back to that lookup byte by byte. Formatted and
 * plain messages all end in write, which the platform's own source supplies and which decides
 * whether a conversion is needed.
 */
#include "console.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace console {
namespace {

// 0x80 to 0x9F of Windows-1252; the rest of 0xA0 to 0xFF is Latin-1.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Three bytes are enough because windows_1252 gives nothing above 0x2122. Example: 0x20AC becomes
// E2 82 AC.
std::size_t put_utf8(char* out, char32_t c) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
}

}  // namespace

// Reads p[0] before looking at left, so the caller must have at least one byte.
std::size_t utf8_sequence(const unsigned char* p, std::size_t left) {
    const unsigned char b = p[0];
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        // The narrowed second byte does the range checks: E0 80 to E0 9F would be overlong, ED A0
        // and up surrogates, F0 80 to F0 8F overlong, F4 90 and up beyond U+10FFFF.
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // left is tested first, so a sequence cut off at the end is refused before p[1] is read.
    if (left < len || p[1] < lo || p[1] > hi) return 0;
    for (std::size_t i = 2; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
    }
    return len;
}

char32_t windows_1252(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) return kHigh[byte - 0x80];
    return byte;
}

std::size_t utf8_step(const unsigned char* p, std::size_t left, char out[4], std::size_t& out_len) {
    if (p[0] >= 0x80) {
        if (const std::size_t len = utf8_sequence(p, left); len != 0) {
            std::memcpy(out, p, len);
            out_len = len;
            return len;
        }
    }
    // ASCII lands here too, as does a broken sequence's first byte alone: a lone C3 becomes C3 83,
    // and the next step starts at the byte after it.
    out_len = put_utf8(out, windows_1252(p[0]));
    return 1;
}

std::string utf8_for_terminal(const char* bytes, std::size_t n) {
    std::string out;
    out.reserve(n + n / 8);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    char piece[4];
    for (std::size_t i = 0; i < n;) {
        std::size_t len = 0;
        i += utf8_step(p + i, n - i, piece, len);
        out.append(piece, len);
    }
    return out;
}

std::u16string utf16_for_console(const char* bytes, std::size_t n) {
    std::u16string out;
    out.reserve(n + n / 8);
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == '\n') out += u'\r';
        out += static_cast<char16_t>(windows_1252(b));
    }
    return out;
}

void print(const char* text) { write(text, std::strlen(text)); }

void printf(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    vprintf(pattern, args);
    va_end(args);
}

void vprintf(const char* pattern, va_list args) {
    char small[512];
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, pattern, args);
    // n leaves out the closing zero: 511 characters still fit, 512 take the long way.
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof small) {
        write(small, static_cast<std::size_t>(n));
    } else if (n >= 0) {
        // A long file name. malloc, not new: running out of memory must not
        // lose the message, which then goes out as bytes.
        const std::size_t size = static_cast<std::size_t>(n) + 1;
        if (char* big = static_cast<char*>(std::malloc(size)); big != nullptr) {
            std::vsnprintf(big, size, pattern, again);
            write(big, size - 1);
            std::free(big);
        } else {
            std::vfprintf(stdout, pattern, again);
        }
    }
    va_end(again);
}

void flush() { std::fflush(stdout); }

}  // namespace console
