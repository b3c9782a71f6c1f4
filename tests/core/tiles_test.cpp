// The tile sheet: how tile bytes become colour numbers and where each tile lands.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

#include "core/tiles.h"

namespace marlin {
namespace {

using Sheet = std::array<uint8_t, kTileSheetWidth * kTileSheetHeight>;

std::unique_ptr<Sheet> decodedSheet(const Machine& m) {
    auto sheet = std::make_unique<Sheet>();
    sheet->fill(0xEE);   // nothing decoding writes, so a pixel it skips shows
    decodeTileSheet(m, sheet->data());
    return sheet;
}

uint8_t at(const Sheet& sheet, int x, int y) { return sheet[static_cast<std::size_t>(y * kTileSheetWidth + x)]; }

// Bit 7 is the leftmost pixel, hi gives the high bit of the colour number, and row r
// of a tile comes from its bytes 2r and 2r + 1: a single set bit shows which column it lands in.
TEST(TileSheet, RowBytesGiveColourNumbersLeftmostPixelFromBitSeven) {
    const struct {
        uint8_t lo, hi;
        std::array<uint8_t, 8> row;
    } rows[] = {
        {0xFF, 0x00, {1, 1, 1, 1, 1, 1, 1, 1}},
        {0x00, 0xFF, {2, 2, 2, 2, 2, 2, 2, 2}},
        {0xFF, 0xFF, {3, 3, 3, 3, 3, 3, 3, 3}},
        {0x00, 0x00, {0, 0, 0, 0, 0, 0, 0, 0}},
        {0x80, 0x00, {1, 0, 0, 0, 0, 0, 0, 0}},
        {0x00, 0x01, {0, 0, 0, 0, 0, 0, 0, 2}},
        {0x5A, 0x0F, {0, 1, 0, 1, 3, 2, 3, 2}},
    };
    auto m = std::make_unique<Machine>();
    for (int r = 0; r < 7; ++r) {
        m->memory[0x8000 + 2 * r] = rows[r].lo;
        m->memory[0x8000 + 2 * r + 1] = rows[r].hi;
    }
    const auto sheet = decodedSheet(*m);
    for (int r = 0; r < 7; ++r) {
        for (int x = 0; x < 8; ++x) EXPECT_EQ(at(*sheet, x, r), rows[r].row[x]) << "row " << r << ", column " << x;
    }
}

// Tiles run in address order, 16 across and 24 down, each 8 x 8 pixels from its 16 bytes.
TEST(TileSheet, TilesLandSixteenAcross) {
    const struct {
        int tile, x, y;
    } cases[] = {
        {0, 0, 0}, {15, 120, 0}, {16, 0, 8}, {256, 0, 128}, {383, 120, 184},   // 383: 0x97F0-0x97FF
    };
    for (const auto& c : cases) {
        auto m = std::make_unique<Machine>();
        std::fill_n(m->memory.begin() + 0x8000 + 16 * c.tile, 16, uint8_t{0xFF});
        const auto sheet = decodedSheet(*m);
        int inPlace = 0;
        for (int y = c.y; y < c.y + 8; ++y)
            for (int x = c.x; x < c.x + 8; ++x) inPlace += at(*sheet, x, y) == 3;
        EXPECT_EQ(inPlace, 64) << "tile " << c.tile;
        EXPECT_EQ(std::count(sheet->begin(), sheet->end(), 3), 64) << "tile " << c.tile;
        EXPECT_EQ(std::count(sheet->begin(), sheet->end(), 0), kTileSheetWidth * kTileSheetHeight - 64)
            << "tile " << c.tile << ": every other pixel is colour 0";
    }
}

}  // namespace
}  // namespace marlin
