/*
 * Folds the 25 header bytes 0x0134-0x014C into one byte, wrapping modulo 256.
 */
#include "header_checksum.h"

namespace marlin {

uint8_t headerChecksum(std::span<const uint8_t> image) {
    uint8_t x = 0;
    for (const uint8_t byte : image.subspan(kHeaderChecksumFirst, kHeaderChecksumAddress - kHeaderChecksumFirst)) {
        x = static_cast<uint8_t>(x - byte - 1);
    }
    return x;
}

}  // namespace marlin
