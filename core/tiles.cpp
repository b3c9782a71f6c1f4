/*
 * Lays out the whole tile data area as one colour-number picture, each tile in its own 8 x 8 cell,
 * row by row.
 */
#include "tiles.h"

namespace marlin {

void decodeTileSheet(const Machine& m, uint8_t* picture) {
    constexpr int kTilesAcross = kTileSheetWidth / kTileSize;
    constexpr int kTileCount = (kTileSheetWidth / kTileSize) * (kTileSheetHeight / kTileSize);  // 384
    for (int tile = 0; tile < kTileCount; ++tile) {
        // For example, tile 17 goes to pixel (8, 8) and is read from 0x8110.
        decodeTile(m, static_cast<uint16_t>(0x8000 + kTileBytes * tile), picture, kTileSheetWidth,
                   kTileSize * (tile % kTilesAcross), kTileSize * (tile / kTilesAcross));
    }
}

}  // namespace marlin
