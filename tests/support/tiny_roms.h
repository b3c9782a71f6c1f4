// Tiny ROMs: 32 KiB of zeros (NOPs) with a few bytes of code at 0x0100, where a
// cartridge starts, and the few programs that many tests run.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace marlin::testing {

constexpr std::size_t kRomSize = 0x8000;
constexpr std::size_t kCodeStart = 0x0100;

// JR -2: spins at 0x0100 for ever.
inline constexpr std::initializer_list<uint8_t> kSpin = {0x18, 0xFE};
// HALT; JR -3: logs "halt" on every other instruction, for ever.
inline constexpr std::initializer_list<uint8_t> kHaltLoop = {0x76, 0x18, 0xFD};
// An undefined opcode first: the ROM stops at once with its error.
inline constexpr std::initializer_list<uint8_t> kStopsAtOnce = {0xD3};

// A ROM image with `code` at 0x0100.
inline std::vector<uint8_t> romImage(std::span<const uint8_t> code) {
    if (code.size() > kRomSize - kCodeStart) throw std::length_error("the code does not fit in a 32 KiB ROM");
    std::vector<uint8_t> image(kRomSize, 0);
    std::copy(code.begin(), code.end(), image.begin() + kCodeStart);
    return image;
}
inline std::vector<uint8_t> romImage(std::initializer_list<uint8_t> code) {
    return romImage(std::span(code.begin(), code.size()));
}

// The same image as bytes in a string, for the tests that read and write files as strings.
inline std::string romBytes(std::initializer_list<uint8_t> code) {
    const std::vector<uint8_t> image = romImage(code);
    return std::string(image.begin(), image.end());
}

}  // namespace marlin::testing
