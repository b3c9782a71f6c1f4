/*
 * Walks the selected tile map in reading order and decodes each tile it names into that tile's 8 x
 * 8 cell of the shade buffer, as colour numbers.
 */
#include "renderer.h"

#include "tiles.h"

namespace marlin {

void renderBackground(Machine& m) {
    constexpr int kColumns = kScreenWidth / kTileSize;  // 20
    constexpr int kRows = kScreenHeight / kTileSize;    // 18
    const BackgroundLayout layout = backgroundLayout(m.memory[kLCDC]);
    // Map bytes are read one per tile with no gap between rows; for example, index 3 with tile
    // data at 0x9000 reads its bytes from 0x9030.
    uint16_t mapAddress = layout.tileMap;
    for (int ty = 0; ty < kRows; ++ty) {
        for (int tx = 0; tx < kColumns; ++tx) {
            const uint8_t tile = m.memory[mapAddress++];
            const auto tileAddress = static_cast<uint16_t>(layout.tileData + kTileBytes * tile);
            decodeTile(m, tileAddress, m.shades.data(), kScreenWidth, kTileSize * tx, kTileSize * ty);
        }
    }
}

}  // namespace marlin
