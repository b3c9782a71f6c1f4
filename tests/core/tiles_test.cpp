// The tile sheet: how tile bytes become colour numbers and where each tile lands.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>

#include "core/tiles.h"
#include "tile_rows.h"

namespace marlin {
namespace {

using Sheet = std::array<uint8_t, kTileSheetWidth * kTileSheetHeight>;

std::unique_ptr<Sheet> decodedSheet(const Machine& m) {
    auto sheet = std::make_unique<Sheet>();
    sheet->fill(0xEE);  // nothing decoding writes, so a pixel it skips shows
    decodeTileSheet(m, sheet->data());
    return sheet;
}

uint8_t at(const Sheet& sheet, int x, int y) { return sheet[static_cast<std::size_t>(y * kTileSheetWidth + x)]; }

// Row r of a tile comes from its bytes 2r and 2r + 1, decoded as the renderer decodes
// rows: case i is row i % 8 of tile i.
TEST(TileSheet, RowBytesGiveColourNumbers) {
    auto m = std::make_unique<Machine>();
    const int count = static_cast<int>(std::size(kTileRowCases));
    for (int i = 0; i < count; ++i) {
        m->memory[0x8000 + 16 * i + 2 * (i % 8)] = kTileRowCases[i].lo;
        m->memory[0x8000 + 16 * i + 2 * (i % 8) + 1] = kTileRowCases[i].hi;
    }
    const auto sheet = decodedSheet(*m);
    for (int i = 0; i < count; ++i) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(at(*sheet, 8 * i + x, i % 8), kTileRowCases[i].row[x]) << "case " << i << ", column " << x;
        }
    }
}

// Tiles run in address order, 16 across and 24 down, each 8 x 8 pixels from its 16 bytes.
TEST(TileSheet, TilesLandSixteenAcross) {
    const struct {
        int tile, x, y;
        // clang-format off
    } cases[] = {
        {0, 0, 0}, {15, 120, 0}, {16, 0, 8}, {256, 0, 128}, {383, 120, 184},   // 383: 0x97F0-0x97FF
    };
    // clang-format on
    for (const auto& c : cases) {
        auto m = std::make_unique<Machine>();
        std::fill_n(m->memory.begin() + 0x8000 + 16 * c.tile, 16, uint8_t{0xFF});
        const auto sheet = decodedSheet(*m);
        int inPlace = 0;
        for (int y = c.y; y < c.y + 8; ++y) {
            for (int x = c.x; x < c.x + 8; ++x) inPlace += at(*sheet, x, y) == 3;
        }
        EXPECT_EQ(inPlace, 64) << "tile " << c.tile;
        EXPECT_EQ(std::count(sheet->begin(), sheet->end(), 3), 64) << "tile " << c.tile;
        EXPECT_EQ(std::count(sheet->begin(), sheet->end(), 0), kTileSheetWidth * kTileSheetHeight - 64)
            << "tile " << c.tile << ": every other pixel is colour 0";
    }
}

}  // namespace
}  // namespace marlin
