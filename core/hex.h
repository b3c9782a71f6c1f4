// Upper-case, zero-padded hexadecimal without prefix: the one number format of
// every report, viewer and log line.
#pragma once

#include <cstdint>
#include <string>

namespace marlin {

inline std::string hexDigits(unsigned value, int width) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(static_cast<std::size_t>(width), '0');
    for (int i = width - 1; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    return text;
}

inline std::string hex2(uint8_t value) { return hexDigits(value, 2); }
inline std::string hex4(uint16_t value) { return hexDigits(value, 4); }

}  // namespace marlin
