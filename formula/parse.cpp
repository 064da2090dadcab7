#include "parse.h"

#include <cstdlib>
#include <cstring>

#include "stack.h"
#include "stop.h"

namespace formula {

namespace {

// The constant is this ten-digit value, not the full-precision one.
constexpr double kPi = 3.141592654;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool starts_with(const char* text, const char* name) { return std::strncmp(text, name, std::strlen(name)) == 0; }

// The function names in the order the scan tests them: "log10" before "log".
constexpr const char* kFunctions[] = {"sin", "cos", "sqrt", "log10", "log", "exp"};

bool is_function(const char* op) {
    for (const char* name : kFunctions) {
        if (std::strcmp(op, name) == 0) {
            return true;
        }
    }
    return false;
}

// The table ends at level 99; a deeper nesting is an error of the formula.
void open_level(const char* column_name) {
    if (sp >= kStackLevels - 1) {
        formula_stop("Syntaxfehler Spalte %s: zu tief verschachtelt!\n", column_name);
    }
    ++sp;
}

// A function name opens a level of its own that starts from 0, so nothing
// left there by an earlier formula can show through.
void open_function(const char* name, const char* column_name) {
    open_level(column_name);
    std::strcpy(Stack[sp].op, name);
    Stack[sp].value = 0;
}

// Reads a number that starts with a digit like strtod, except that a 0x with
// no hexadecimal digits behind it is no number at all (strtod would take the
// 0). Returns the end of the number, or start when nothing was read.
char* read_number(char* start, double* number) {
    *number = 0;
    if (start[0] == '0' && (start[1] == 'x' || start[1] == 'X') && !is_hex_digit(start[2]) &&
        !(start[2] == '.' && is_hex_digit(start[3]))) {
        return start;
    }
    char* end = nullptr;
    *number = std::strtod(start, &end);
    return end;
}

// Element of X or Y: the decimal digits directly after the letter, none
// meaning 0. The scan moves past all the digits.
char* read_variable(char* token, const char* column_name) {
    char* p = token + 1;
    int index = 0;
    while (is_digit(*p)) {
        if (index < kVariables) {
            index = index * 10 + (*p - '0');
        }
        ++p;
    }
    if (index >= kVariables) {
        formula_stop("Spalte %s: unbekannte Variable %s", column_name, token);
    }
    assign(token[0] == 'X' ? X[index] : Y[index]);
    return p;
}

}  // namespace

double parse(char* formula, const char* column_name) {
    sp = 0;
    Stack[0].op[0] = '\0';
    Stack[0].value = 0;

    char* p = formula;
    // One step at least: an empty formula is an error like any unknown text.
    do {
        char* const token = p;
        const char ch = *token;
        switch (ch) {
            case '(':
                open_level(column_name);
                Stack[sp].op[0] = '\0';
                Stack[sp].value = 0;
                ++p;
                continue;
            case ')': {
                const double v = Stack[sp].value;
                if (sp <= 0) {
                    formula_stop("Syntaxfehler Spalte %s: ( fehlt!\n", column_name);
                }
                --sp;
                assign(v);
                ++p;
                // A group closed into a function level hands the function's
                // result on as well; a ')' never closes more than two levels.
                if (sp > 0 && is_function(Stack[sp].op)) {
                    const double result = Stack[sp].value;
                    --sp;
                    assign(result);
                }
                continue;
            }
            case '+':
            case '-':
            case '*':
            case '/':
                // Only the first character is replaced; the rest of an earlier
                // text may stay behind it and is never looked at.
                Stack[sp].op[0] = ch;
                ++p;
                continue;
            case 'X':
            case 'Y': p = read_variable(token, column_name); continue;
            default: break;
        }

        // Operands and names, each test on its own and the names compared at
        // the token start.
        if (is_digit(ch)) {
            double number = 0;
            p = read_number(token, &number);
            assign(number);
        }
        if (starts_with(token, "pi")) {
            assign(kPi);
            p += 2;
        }
        for (const char* name : kFunctions) {
            if (starts_with(token, name)) {
                open_function(name, column_name);
                p += std::strlen(name);
                // "log10" blanks its first letter, so that the "log" test
                // after it does not take the same name again.
                if (std::strcmp(name, "log10") == 0) *token = ' ';
            }
        }
        if (p == token) {
            formula_stop("Spalte %s: unbekannte Funktion %s", column_name, token);
        }
    } while (*p != '\0');

    if (sp != 0) {
        formula_stop("\n Syntaxfehler Spalte %s: ) fehlt!", column_name);
    }
    return Stack[0].value;
}

}  // namespace formula
