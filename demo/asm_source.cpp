/*
 * Text helpers shared by the statement reader, the expression evaluator and the form matcher.
 * Trimming, splitting, comment removal and firstWord return views into the source; only
 * lower-casing and string decoding copy. fail throws a Fault carrying just a message, which the
 * line loop turns into an error with the source line.
 */
#include "asm_source.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace marlin::assembly {

void fail(std::string message) { throw Fault{std::move(message)}; }

// Carriage return counts as blank, so lines ending in CRLF lose the '\r' when trimmed.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
// '.' may start a name so that ".loop" reads as one local name; digits may follow but not start
// one.
bool isSymbolStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }
bool isSymbolChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string lowered(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

std::string squeezed(std::string_view text) {
    std::string result;
    for (char c : text) {
        if (!isBlank(c)) result += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return result;
}

std::string hexText(int64_t value) {
    char buffer[24];
    // Negative values print in decimal; others get two hex digits up to 255 and at least four
    // above: 255 gives "$FF", 256 gives "$0100".
    if (value < 0) return std::to_string(value);
    std::snprintf(buffer, sizeof buffer, value > 0xFF ? "$%04llX" : "$%02llX", static_cast<unsigned long long>(value));
    return buffer;
}

std::string addressText(int64_t address) {
    char buffer[24];
    // Masked to 16 bits, so 0x10000 prints as "$0000".
    std::snprintf(buffer, sizeof buffer, "$%04llX", static_cast<unsigned long long>(address & 0xFFFF));
    return buffer;
}

bool isOneOf(std::string_view word, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), word) != names.end();
}

int indexIn(std::string_view word, std::initializer_list<std::string_view> names) {
    const auto it = std::find(names.begin(), names.end(), word);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

bool isReserved(std::string_view lowerName) {
    // "c" is both a register and a condition; "hli" and "hld" are reserved as register spellings
    // too.
    return isOneOf(lowerName,
                   {"a", "b", "c", "d", "e", "h", "l", "af", "bc", "de", "hl", "sp", "nz", "z", "nc", "hli", "hld"});
}

std::string_view withoutComment(std::string_view line) {
    std::size_t end = line.size();
    // The first ';' outside quotes starts the comment, so "db \";\"" keeps its string.
    scanUnquoted(line, [&](std::size_t i, int) {
        if (line[i] != ';') return false;
        end = i;
        return true;
    });
    return line.substr(0, end);
}

std::vector<std::string_view> splitOperands(std::string_view text) {
    std::vector<std::string_view> parts;
    // Blank text means no operands; otherwise n top-level commas give n+1 parts, and an empty
    // part, as in "db 1,,2" or after a trailing comma, is an error.
    if (trimmed(text).empty()) return parts;
    std::size_t start = 0;
    scanUnquoted(text, [&](std::size_t i, int depth) {
        // Commas inside parentheses or quotes do not split: "(a,b)" stays one part.
        if (text[i] == ',' && depth == 0) {
            parts.push_back(trimmed(text.substr(start, i - start)));
            start = i + 1;
        }
        return false;
    });
    parts.push_back(trimmed(text.substr(start)));
    for (std::string_view part : parts) {
        if (part.empty()) fail("empty operand");
    }
    return parts;
}

std::pair<std::string_view, std::string_view> firstWord(std::string_view text) {
    text = trimmed(text);
    std::size_t end = 0;
    while (end < text.size() && !isBlank(text[end])) ++end;
    return {text.substr(0, end), trimmed(text.substr(end))};
}

std::string stringLiteral(std::string_view text) {
    // The caller has checked the opening quote; this checks the closing one, and the loop decodes
    // what lies between.
    if (text.size() < 2 || text.back() != '"') fail("unterminated string " + std::string(text));
    std::string result;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        char c = text[i];
        if (c == '\\') {
            // The escaped character must not be the closing quote itself, as in "ab\" whose string
            // never ends.
            if (i + 2 >= text.size()) fail("unterminated string " + std::string(text));
            c = text[++i];
            if (c == 'n') c = '\n';
            if (c == '0') c = '\0';
        } else if (c == '"') {
            // An unescaped quote inside means the string ends early, as in "a"b".
            fail("stray '\"' in string " + std::string(text));
        }
        result += c;
    }
    return result;
}

}  // namespace marlin::assembly
