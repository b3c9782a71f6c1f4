/*
 * Converts a frame of colour numbers to 32-bit pixels through a BGP byte.
 */
#include "palette.h"

namespace marlin {

void paintShades(const uint8_t* colourNumbers, std::size_t count, uint8_t bgp, uint32_t* out) {
    uint32_t colourOf[4];
    for (uint8_t n = 0; n < 4; ++n) colourOf[n] = argb(kPalette[shadeOf(bgp, n)]);
    // Masking with 3 keeps any input byte inside the four-entry table.
    for (std::size_t i = 0; i < count; ++i) out[i] = colourOf[colourNumbers[i] & 3];
}

}  // namespace marlin
