#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "core/palette.h"
#include "core/renderer.h"
#include "core/tiles.h"
#include "tile_rows.h"

namespace marlin {
namespace {

constexpr std::size_t kPixels = kScreenWidth * kScreenHeight;

uint8_t shadeAt(const Machine& m, int x, int y) { return m.shades[static_cast<std::size_t>(y * kScreenWidth + x)]; }

// Fills the 16 bytes of a tile with one lo/hi pair on every row.
void fillTile(Machine& m, uint16_t address, uint8_t lo, uint8_t hi) {
    for (int row = 0; row < 8; ++row) {
        m.memory[address + 2 * row] = lo;
        m.memory[address + 2 * row + 1] = hi;
    }
}

std::unique_ptr<Machine> resetMachine() {
    auto m = std::make_unique<Machine>();
    memoryReset(*m);
    return m;
}

TEST(Renderer, LcdcBitsTwoAndOneZeroSelectTheBases) {
    const struct {
        uint8_t lcdc;
        uint16_t tileData, tileMap;
        // clang-format off
    } cases[] = {
        {0x91, 0x9000, 0x9C00}, {0x80, 0x9000, 0x9800}, {0x84, 0x8000, 0x9800},
        {0x82, 0x9000, 0x9C00}, {0x18, 0x9000, 0x9800},   // bits 4 and 3 choose nothing; LCD off still draws
    };
    // clang-format on
    for (const auto& c : cases) {
        auto m = resetMachine();
        m->memory[kLCDC] = c.lcdc;
        // Tile 1 is colour 3 at the expected data base and colour 1 at the other; only
        // the expected map names tile 1, the other names tile 0 (colour 0).
        fillTile(*m, c.tileData + 16, 0xFF, 0xFF);
        fillTile(*m, (c.tileData == 0x8000 ? 0x9000 : 0x8000) + 16, 0xFF, 0x00);
        std::fill_n(m->memory.begin() + c.tileMap, 360, uint8_t{1});
        renderBackground(*m);
        EXPECT_TRUE(std::all_of(m->shades.begin(), m->shades.end(), [](uint8_t s) { return s == 3; }))
            << "LCDC " << std::hex << int{c.lcdc};
    }
}

TEST(Renderer, DecodesBitSevenAsTheLeftmostPixelWithHiAsTheHighBit) {
    for (const auto& c : kTileRowCases) {
        auto m = resetMachine();  // LCDC 0x91: every map byte names tile 0 at 0x9000
        fillTile(*m, 0x9000, c.lo, c.hi);
        renderBackground(*m);
        for (int y : {0, 7, 143}) {
            for (int x = 0; x < kScreenWidth; ++x) {
                ASSERT_EQ(shadeAt(*m, x, y), c.row[x % 8]) << "lo " << int{c.lo} << " hi " << int{c.hi} << " x " << x;
            }
        }
    }
}

TEST(Renderer, EveryPairOfTileBytesDecodesPixelByPixel) {
    for (int lo = 0; lo < 256; ++lo) {
        for (int hi = 0; hi < 256; ++hi) {
            std::array<uint8_t, 10> row;
            row.fill(0xEE);  // the bytes beside the row stay as they were
            decodeTileRow(static_cast<uint8_t>(lo), static_cast<uint8_t>(hi), row.data() + 1);
            for (int x = 0; x < 8; ++x) {
                ASSERT_EQ(row[x + 1], (hi >> (7 - x) & 1) << 1 | (lo >> (7 - x) & 1)) << lo << " " << hi << " " << x;
            }
            ASSERT_EQ(row[0], 0xEE);
            ASSERT_EQ(row[9], 0xEE);
        }
    }
}

TEST(Renderer, MapRowsAreTwentyBytesApart) {
    auto m = resetMachine();
    m->memory[kLCDC] = 0x80;  // map 0x9800, data 0x9000
    fillTile(*m, 0x9000 + 16, 0xFF, 0xFF);
    m->memory[0x9800 + 20] = 1;  // the 21st byte: first tile of the second row
    renderBackground(*m);
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const bool inTile = x < 8 && y >= 8 && y < 16;
            ASSERT_EQ(shadeAt(*m, x, y), inTile ? 3 : 0) << x << "," << y;
        }
    }
}

TEST(Renderer, HighTileIndicesWithBase9000ReachUpTo9FF0) {
    auto m = resetMachine();
    m->memory[kLCDC] = 0x80;
    fillTile(*m, 0x9FF0, 0x00, 0xFF);  // tile 0xFF
    fillTile(*m, 0x8FF0, 0xFF, 0x00);  // where a signed index would land
    m->memory[0x9800 + 359] = 0xFF;    // the bottom-right tile
    renderBackground(*m);
    EXPECT_EQ(shadeAt(*m, 159, 143), 2);
    EXPECT_EQ(shadeAt(*m, 152, 136), 2);
    EXPECT_EQ(shadeAt(*m, 151, 143), 0);
}

TEST(Renderer, RewritesEveryPixelAndAResetPictureIsShadeZero) {
    auto m = std::make_unique<Machine>();
    m->shades.fill(3);
    m->memory[0x9C00] = 0x42;  // left from before the reset
    memoryReset(*m);
    renderBackground(*m);
    EXPECT_TRUE(std::all_of(m->shades.begin(), m->shades.end(), [](uint8_t s) { return s == 0; }));

    std::vector<uint32_t> pixels(kPixels);
    paintShades(m->shades.data(), kPixels, m->memory[kBGP], pixels.data());
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint32_t p) { return p == 0xFFEFEFEFu; }));
}

TEST(Palette, BgpMapsColourNumbersToTheFourGreys) {
    const uint8_t colourNumbers[] = {0, 1, 2, 3};
    const uint32_t greys[] = {0xFFEFEFEF, 0xFF9A9A9A, 0xFF4C4C4C, 0xFF222222};
    const struct {
        uint8_t bgp;
        std::array<int, 4> shades;
    } cases[] = {{0xE4, {0, 1, 2, 3}}, {0x1B, {3, 2, 1, 0}}, {0xFC, {0, 3, 3, 3}}, {0x00, {0, 0, 0, 0}}};
    for (const auto& c : cases) {
        uint32_t out[4];
        paintShades(colourNumbers, 4, c.bgp, out);
        for (int n = 0; n < 4; ++n) EXPECT_EQ(out[n], greys[c.shades[n]]) << "BGP " << int{c.bgp} << " colour " << n;
    }
}

}  // namespace
}  // namespace marlin
