// The cartridge header's complement check: the header report verifies it, the demo
// ROM builder fills it in.
#pragma once

#include <cstdint>
#include <span>

namespace marlin {

constexpr uint16_t kHeaderChecksumFirst = 0x0134;  // the bytes it covers run up to the byte before it
constexpr uint16_t kHeaderChecksumAddress = 0x014D;

// x = x - byte - 1 over 0x0134-0x014C, starting from 0. `image` holds a cartridge
// from address 0 and must reach at least to 0x014C.
uint8_t headerChecksum(std::span<const uint8_t> image);

}  // namespace marlin
