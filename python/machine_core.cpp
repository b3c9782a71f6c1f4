#include "machine_core.h"

#include "core/memory_map.h"
#include "core/palette.h"

namespace marlin::python {

// As the desktop program is before it loads a ROM: registers as the boot program leaves them.
MachineCore::MachineCore() { cpuRegisterReset(machine); }

uint8_t MachineCore::pictureBgp() const { return host.presented() ? host.lastBgp() : machine.memory[kBGP]; }

std::vector<uint8_t> MachineCore::rgbPicture() const {
    // Through the same colouring as the desktop's picture and the PNG files.
    std::vector<uint32_t> pixels(machine.shades.size());
    paintShades(machine.shades.data(), pixels.size(), pictureBgp(), pixels.data());
    std::vector<uint8_t> rgb;
    rgb.reserve(pixels.size() * 3);
    for (const uint32_t pixel : pixels) {
        rgb.insert(rgb.end(),
                   {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8), static_cast<uint8_t>(pixel)});
    }
    return rgb;
}

}  // namespace marlin::python
