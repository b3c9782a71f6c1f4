/*
 * Copies each byte of a line, escaping control bytes as \xHH so that a terminal shows them rather
 * than obeys them.
 */
#include "terminal_text.h"

namespace marlin::headless {

void appendForTerminal(std::string& out, std::string_view line) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes 0xA0-0xFF pass, as 8-bit text.
        if (byte >= 0x20 && byte != 0x7F && (byte < 0x80 || byte > 0x9F)) {
            out += c;
            continue;
        }
        out += "\\x";
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0xF];
    }
}

}  // namespace marlin::headless
