// Assembles each seed source into a ROM file no longer than its code: small seeds,
// so that the fuzzer spends its time on the bytes that matter.
//
//   make_rom_seeds OUTPUT_FOLDER SOURCE.asm...
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "demo/assembler.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: make_rom_seeds OUTPUT_FOLDER SOURCE.asm...\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path source = argv[i];
        std::ifstream in(source, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::vector<uint8_t> rom;
        try {
            rom = marlin::assemble(text.str(), 0x0000);
        } catch (const marlin::AssemblyError& error) {
            std::cerr << source.string() << ":" << error.line() << ": " << error.what() << '\n';
            return 1;
        }
        const std::filesystem::path target = folder / source.stem().concat(".gb");
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
        if (!out) {
            std::cerr << target.string() << ": cannot write\n";
            return 1;
        }
    }
    return 0;
}
