// Decoding of the 2-bit-per-pixel tiles in video RAM.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "machine.h"

namespace marlin {

constexpr int kTileSize = 8;
constexpr int kTileBytes = 16;

// Each byte's eight bits spread one to a byte, bit 7 first: the colour numbers a
// row's low byte gives on its own. A table, since an unthrottled run draws thousands
// of pictures a second and each is 23,040 pixels.
inline constexpr std::array<std::array<uint8_t, kTileSize>, 256> kSpreadBits = [] {
    std::array<std::array<uint8_t, kTileSize>, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        for (int column = 0; column < kTileSize; ++column) table[byte][column] = byte >> (7 - column) & 1;
    }
    return table;
}();

// One pixel row of a tile from its two bytes: bit 7 is the leftmost pixel, and each
// pixel's colour number is 2 * (bit of hi) + (bit of lo). All eight at once: each
// byte of the spread rows holds 0 or 1, so shifting hi's left by one moves no bit
// into its neighbour.
inline void decodeTileRow(uint8_t lo, uint8_t hi, uint8_t* out) {
    uint64_t low, high;
    std::memcpy(&low, kSpreadBits[lo].data(), sizeof low);
    std::memcpy(&high, kSpreadBits[hi].data(), sizeof high);
    const uint64_t row = low | high << 1;
    std::memcpy(out, &row, sizeof row);
}

// Places tile `tileAddress` (16 bytes) at (x, y) of a colour-number picture `stride` pixels wide.
inline void decodeTile(const Machine& m, uint16_t tileAddress, uint8_t* picture, int stride, int x, int y) {
    for (int row = 0; row < kTileSize; ++row) {
        const uint16_t lo = static_cast<uint16_t>(tileAddress + 2 * row);
        decodeTileRow(m.memory[lo], m.memory[static_cast<uint16_t>(lo + 1)], picture + (y + row) * stride + x);
    }
}

// The tile sheet: all 384 tiles of 0x8000-0x97FF, 16 across and 24 down.
constexpr int kTileSheetWidth = 16 * kTileSize;
constexpr int kTileSheetHeight = 24 * kTileSize;
void decodeTileSheet(const Machine& m, uint8_t* picture /* kTileSheetWidth * kTileSheetHeight */);

}  // namespace marlin
