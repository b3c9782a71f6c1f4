// Tile row bytes and the colour numbers they decode to: bit 7 is the leftmost pixel
// and hi gives the high bit. The renderer and the tile sheet decode rows alike.
#pragma once

#include <array>
#include <cstdint>

namespace marlin {

struct TileRowCase {
    uint8_t lo, hi;
    std::array<uint8_t, 8> row;
};

// clang-format off
inline constexpr TileRowCase kTileRowCases[] = {
    {0xFF, 0x00, {1, 1, 1, 1, 1, 1, 1, 1}},
    {0x00, 0xFF, {2, 2, 2, 2, 2, 2, 2, 2}},
    {0xFF, 0xFF, {3, 3, 3, 3, 3, 3, 3, 3}},
    {0x00, 0x00, {0, 0, 0, 0, 0, 0, 0, 0}},
    {0x80, 0x00, {1, 0, 0, 0, 0, 0, 0, 0}},   // a single set bit shows which column it lands in
    {0x00, 0x01, {0, 0, 0, 0, 0, 0, 0, 2}},
    {0x80, 0x01, {1, 0, 0, 0, 0, 0, 0, 2}},
    {0x5A, 0x3C, {0, 1, 2, 3, 3, 2, 1, 0}},
    {0x5A, 0x0F, {0, 1, 0, 1, 3, 2, 3, 2}},
};
// clang-format on

}  // namespace marlin
