/*
 * Holds the process-wide machine and the two resets that give a machine its after-boot state.
 * memoryReset lays out the address space and cpuRegisterReset sets the registers, and each leaves
 * the other's part untouched.
 */
#include "machine.h"

#include <algorithm>

namespace marlin {

Machine machine;

namespace {

struct PowerOnValue {
    uint16_t address;
    uint8_t value;
};

// Registers that are not zero once the boot program has finished.
constexpr PowerOnValue kPowerOnValues[] = {
    {0xFF10, 0x80}, {0xFF11, 0xBF}, {0xFF12, 0xF3}, {0xFF14, 0xBF}, {0xFF16, 0x3F}, {0xFF19, 0xBF}, {0xFF1A, 0x7F},
    {0xFF1B, 0xFF}, {0xFF1C, 0x9F}, {0xFF1E, 0xBF}, {0xFF20, 0xFF}, {0xFF23, 0xBF}, {0xFF24, 0x77}, {0xFF25, 0xF3},
    {0xFF26, 0xF1}, {kLCDC, 0x91},  {kBGP, 0xFC},   {0xFF48, 0xFF}, {0xFF49, 0xFF},
};

}  // namespace

void memoryReset(Machine& m) {
    std::copy(m.rom.begin(), m.rom.end(), m.memory.begin());
    std::fill(m.memory.begin() + kRomBufferSize, m.memory.end(), uint8_t{0});
    // Runs after the clear, so the listed I/O registers get their values while every other byte
    // from 0x8000 up stays 0.
    for (const auto& [address, value] : kPowerOnValues) m.memory[address] = value;
}

void cpuRegisterReset(Machine& m) {
    m.A = 0x01;
    m.F = 0xB0;
    setBC(m, 0x0013);
    setDE(m, 0x00D8);
    setHL(m, 0x014D);
    m.SP = 0xFFFE;
    m.PC = 0x0100;
    m.instructionCycles = 15;
    m.IME = 0;
    m.running = 1;
}

}  // namespace marlin
