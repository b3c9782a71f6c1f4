// The emulated Game Boy: every byte and register the emulator owns, in one record.
//
// All reads go straight to the memory image; CPU stores go through the store
// routine and its write gate in store.h. The program uses the one process-wide instance, `machine`;
// tests build their own.
#pragma once

#include <array>
#include <cstdint>

#include "always_inline.h"
#include "memory_map.h"

namespace marlin {

constexpr int kScreenWidth = 160;
constexpr int kScreenHeight = 144;

// Flag bits of F. Bits 3-0 belong to no flag and are never touched by a flag update.
enum Flag : uint8_t { kFlagZ = 0x80, kFlagN = 0x40, kFlagH = 0x20, kFlagC = 0x10 };

struct Machine {
    std::array<uint8_t, kMemorySize> memory{};  // the whole address space, I/O registers included
    std::array<uint8_t, kRomBufferSize> rom{};  // what the last ROM file read left behind

    uint8_t A = 0, F = 0, B = 0, C = 0, D = 0, E = 0, H = 0, L = 0;
    uint16_t SP = 0, PC = 0;
    uint8_t IME = 0;
    uint8_t running = 1;

    int32_t instructionCycles = 0;  // cycles of the instruction in flight; untaken branches lower it
    uint16_t lastWriteAddress = 0;  // latest CPU store into 0x8000-0xBFFF, 0xFE00-0xFE9F or 0xFF00-0xFFFF
    uint16_t dividerCount = 0;      // cycles accumulated for DIV, wrapping
    uint32_t timerPeriod = 4096;    // the timer count at which TIMA advances

    std::array<uint8_t, kScreenWidth * kScreenHeight> shades{};  // colour numbers 0-3 of the last frame, row-major
};

// The machine the programs run. Fixed size, alive for the whole process.
extern Machine machine;

// Register pairs exist only as their two byte registers, composed on every use.
// `M` is the machine, or the run loop's working copy of its registers (working_registers.h).
MARLIN_INLINE uint16_t pair(uint8_t high, uint8_t low) { return static_cast<uint16_t>(high << 8 | low); }
template <class M> MARLIN_INLINE uint16_t BC(const M& m) { return pair(m.B, m.C); }
template <class M> MARLIN_INLINE uint16_t DE(const M& m) { return pair(m.D, m.E); }
template <class M> MARLIN_INLINE uint16_t HL(const M& m) { return pair(m.H, m.L); }
template <class M> MARLIN_INLINE uint16_t AF(const M& m) { return pair(m.A, m.F); }
template <class M> MARLIN_INLINE void setBC(M& m, uint16_t v) {
    m.B = static_cast<uint8_t>(v >> 8);
    m.C = static_cast<uint8_t>(v);
}
template <class M> MARLIN_INLINE void setDE(M& m, uint16_t v) {
    m.D = static_cast<uint8_t>(v >> 8);
    m.E = static_cast<uint8_t>(v);
}
template <class M> MARLIN_INLINE void setHL(M& m, uint16_t v) {
    m.H = static_cast<uint8_t>(v >> 8);
    m.L = static_cast<uint8_t>(v);
}

// Copies the ROM buffer to 0x0000-0x7FFF, clears 0x8000-0xFFFF and gives the
// I/O registers the values the console has once its boot program has run.
// Registers and bookkeeping are left alone.
void memoryReset(Machine& m);

// The register file as the boot program leaves it, and the machine set running.
// instructionCycles becomes 15: the first pass of a run loop advances LY, DIV and
// the timers by it, as if an instruction of 15 cycles had just run.
void cpuRegisterReset(Machine& m);

}  // namespace marlin
