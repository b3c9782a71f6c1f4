// Reading assembly source: blanks, words, operand lists, comments and string
// literals, and the one way a statement reports what is wrong with it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace marlin::assembly {

// A fault in the statement at hand; the line loop adds the line number.
struct Fault {
    std::string message;
};

[[noreturn]] void fail(std::string message);

bool isBlank(char c);
bool isSymbolStart(char c);
bool isSymbolChar(char c);

std::string_view trimmed(std::string_view text);
std::string lowered(std::string_view text);
// Lower case without blanks: the spelling operand patterns compare, so "( HL+ )" is "(hl+)".
std::string squeezed(std::string_view text);

// A value for an error message: "$0F", "$1234", or a negative number in decimal.
std::string hexText(int64_t value);
// An address for an error message, always four digits: "$0150".
std::string addressText(int64_t address);

bool isOneOf(std::string_view word, std::initializer_list<std::string_view> names);
// Position of `word` in `names`, or -1.
int indexIn(std::string_view word, std::initializer_list<std::string_view> names);

// Register and condition names are never symbols.
bool isReserved(std::string_view lowerName);

// Walks `text` outside quotes: calls `visit(index, depth)` for every character
// that is not inside a string or character literal, and stops when it returns true.
template <typename Visit> void scanUnquoted(std::string_view text, Visit visit) {
    char quote = 0;
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == '\\') {
                ++i;
            } else if (c == quote) {
                quote = 0;
            }
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        if (c == '(') ++depth;
        if (visit(i, depth)) return;
        if (c == ')') --depth;
    }
}

std::string_view withoutComment(std::string_view line);

// Splits at the commas that are outside parentheses and quotes.
std::vector<std::string_view> splitOperands(std::string_view text);

// The first blank-separated word and what follows it.
std::pair<std::string_view, std::string_view> firstWord(std::string_view text);

// The body of a double-quoted string, with \\, \", \n and \0 understood.
std::string stringLiteral(std::string_view text);

}  // namespace marlin::assembly
