// The background layer: 20 x 18 tiles from video RAM into the shade buffer.
#pragma once

#include "machine.h"

namespace marlin {

struct BackgroundLayout {
    uint16_t tileData;  // 0x8000 or 0x9000; tile indices are unsigned with either
    uint16_t tileMap;   // 0x9800 or 0x9C00; rows are 20 bytes apart
};

// This display selects with LCDC bit 2 and bits 1-0, not with bits 4 and 3.
constexpr BackgroundLayout backgroundLayout(uint8_t lcdc) {
    return {static_cast<uint16_t>(lcdc & kLcdcTileData8000 ? 0x8000 : 0x9000),
            static_cast<uint16_t>(lcdc & kLcdcTileMap9C00 ? 0x9C00 : 0x9800)};
}

// Rewrites every pixel of m.shades from the tile map and tile data. Drawn whether
// or not the LCD is switched on; no scrolling, window or sprites.
void renderBackground(Machine& m);

}  // namespace marlin
