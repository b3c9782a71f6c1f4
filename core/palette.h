// The four greys of the display and the BGP mapping from colour numbers to them,
// shared by the main picture and the tile viewer.
#pragma once

#include <array>
#include <cstdint>

namespace marlin {

struct Rgb {
    uint8_t red, green, blue;
};

constexpr std::array<Rgb, 4> kPalette = {{
    {239, 239, 239},  // shade 0, lightest
    {154, 154, 154},
    {76, 76, 76},
    {34, 34, 34},  // shade 3, darkest
}};

// BGP holds the shade of colour number n in bits 2n+1..2n.
constexpr uint8_t shadeOf(uint8_t bgp, uint8_t colourNumber) { return (bgp >> (2 * colourNumber)) & 3; }

// 0xFFRRGGBB, the layout of a 32-bit RGB image in memory on this platform.
constexpr uint32_t argb(Rgb colour) {
    return 0xFF000000u | uint32_t{colour.red} << 16 | uint32_t{colour.green} << 8 | colour.blue;
}

// Colours every colour-number pixel through BGP into 32-bit 0xFFRRGGBB pixels.
void paintShades(const uint8_t* colourNumbers, std::size_t count, uint8_t bgp, uint32_t* out);

}  // namespace marlin
