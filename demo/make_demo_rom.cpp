// Builds a 32 KiB ROM image from assembly source: assembles it, pads it to the size
// of a plain cartridge and fills in the header's two checksums.
//
//   make_demo_rom SOURCE.asm OUTPUT.gb
#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cart/header_checksum.h"
#include "demo/assembler.h"

namespace {

constexpr std::size_t kRomSize = 0x8000;
constexpr std::size_t kHeaderEnd = 0x0150;
constexpr std::size_t kGlobalChecksum = 0x014E;

// The sum of every byte but the two that hold it, stored big-endian.
uint16_t globalChecksum(const std::vector<uint8_t>& rom) {
    uint16_t sum = 0;
    for (std::size_t a = 0; a < rom.size(); ++a) {
        if (a != kGlobalChecksum && a != kGlobalChecksum + 1) sum = static_cast<uint16_t>(sum + rom[a]);
    }
    return sum;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_demo_rom SOURCE.asm OUTPUT.gb\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream source;
    source << in.rdbuf();
    if (!in) {
        std::cerr << argv[1] << ": cannot read the source\n";
        return 1;
    }

    std::vector<uint8_t> rom;
    try {
        rom = marlin::assemble(source.str(), 0x0000);
    } catch (const marlin::AssemblyError& error) {
        std::cerr << argv[1] << ":" << error.line() << ": " << error.what() << '\n';
        return 1;
    }
    if (rom.size() > kRomSize) {
        std::cerr << argv[1] << ": " << rom.size() << " bytes do not fit in a 32 KiB ROM\n";
        return 1;
    }
    if (rom.size() < kHeaderEnd) {
        std::cerr << argv[1] << ": no cartridge header (the code ends before $0150)\n";
        return 1;
    }
    rom.resize(kRomSize, 0xFF);
    rom[marlin::kHeaderChecksumAddress] = marlin::headerChecksum(rom);
    const uint16_t sum = globalChecksum(rom);
    rom[kGlobalChecksum] = static_cast<uint8_t>(sum >> 8);
    rom[kGlobalChecksum + 1] = static_cast<uint8_t>(sum);

    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
    out.close();
    if (!out) {
        std::cerr << argv[2] << ": cannot write the ROM\n";
        return 1;
    }
    return 0;
}
