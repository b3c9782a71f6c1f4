// Decoding of the 2-bit-per-pixel tiles in video RAM.
#pragma once

#include <cstdint>

#include "machine.h"

namespace marlin {

constexpr int kTileSize = 8;
constexpr int kTileBytes = 16;

// One pixel row of a tile from its two bytes: bit 7 is the leftmost pixel, and each
// pixel's colour number is 2 * (bit of hi) + (bit of lo).
inline void decodeTileRow(uint8_t lo, uint8_t hi, uint8_t* out) {
    for (int column = 0; column < kTileSize; ++column) {
        const int bit = 7 - column;
        out[column] = static_cast<uint8_t>((hi >> bit & 1) << 1 | (lo >> bit & 1));
    }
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
