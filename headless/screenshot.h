// The last picture as a PNG file's bytes.
#pragma once

#include <cstdint>
#include <string>

namespace marlin::headless {

// A 160x144 PNG of `shades` (colour numbers, row-major) coloured through `bgp`
// and the palette, as the desktop program shows them. Empty if encoding failed.
std::string screenshotPng(const uint8_t* shades, uint8_t bgp);

}  // namespace marlin::headless
