#pragma once

// Names of parameterised cases: GoogleTest takes only [A-Za-z0-9_], and a
// name that says what the case holds is one a failing run can be filtered by.

#include <string>
#include <string_view>

namespace case_name {

inline bool is_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

inline bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

inline char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A word for a character that is no letter or digit.
inline std::string word_for(char c) {
    switch (c) {
        case '\0': return "Nul";
        case ' ': return "Blank";
        case '\t': return "Tab";
        case '\n': return "Lf";
        case '\r': return "Cr";
        case ';': return "Semicolon";
        case ',': return "Comma";
        case '.': return "Point";
        case ':': return "Colon";
        case '-': return "Minus";
        case '+': return "Plus";
        case '=': return "Equals";
        case '"': return "Quote";
        case '\'': return "Apostrophe";
        case '|': return "Bar";
        case '/': return "Slash";
        case '$': return "Dollar";
        case '_': return "_";
        default: break;
    }
    const char* hex = "0123456789ABCDEF";
    const auto u = static_cast<unsigned char>(c);
    return std::string("Byte") + hex[u >> 4] + hex[u & 15];
}

// Prose to CamelCase: "past the line, towards zero" gives
// "PastTheLineTowardsZero". A quoted character is spelled ("with ';'" gives
// "WithSemicolon"), and so are a sign ("offset -0" gives "OffsetMinus0")
// and an operator between blanks ("1 / -inf" gives "1OverMinusInf"); other
// punctuation only parts the words.
inline std::string camel(std::string_view text) {
    std::string out;
    bool word_start = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (is_alnum(c)) {
            out += word_start ? upper(c) : c;
            word_start = false;
        } else if (c == '\'' && i > 0 && is_letter(text[i - 1]) && i + 1 < text.size() && is_letter(text[i + 1])) {
            // "time's" is one word
        } else if (c == '\'' && i + 2 < text.size() && text[i + 2] == '\'' && !is_alnum(text[i + 1])) {
            out += word_for(text[i + 1]);
            i += 2;
            word_start = true;
        } else if ((c == '-' || c == '+') && i + 1 < text.size() && is_alnum(text[i + 1]) &&
                   (i == 0 || !is_alnum(text[i - 1]))) {
            out += word_for(c);
            word_start = true;
        } else if (i > 0 && text[i - 1] == ' ' && i + 1 < text.size() && text[i + 1] == ' ' &&
                   (c == '-' || c == '+' || c == '*' || c == '/')) {
            out += c == '*' ? "Times" : c == '/' ? "Over" : word_for(c);
            word_start = true;
        } else {
            word_start = true;
        }
    }
    return out.empty() ? "Unnamed" : out;
}

// Bytes as they are: letters and digits kept, every other byte spelled
// ("  -2.25;" gives "BlankBlankMinus2Point25Semicolon"), a long run counted,
// nothing at all "Empty".
inline std::string spelled(std::string_view bytes) {
    if (bytes.empty()) return "Empty";
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const char c = bytes[i];
        std::size_t run = 1;
        while (i + run < bytes.size() && bytes[i + run] == c) ++run;
        const std::string piece = is_alnum(c) ? std::string(1, c) : word_for(c);
        if (run >= 16 && !(c >= '0' && c <= '9')) {
            out += std::to_string(run) + piece;  // 3000 'x' gives "3000x"
        } else {
            for (std::size_t k = 0; k < run; ++k) out += piece;
        }
        i += run;
    }
    out[0] = upper(out[0]);
    return out;
}

}  // namespace case_name
