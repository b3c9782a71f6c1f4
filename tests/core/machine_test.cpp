/*
 * Checks the two reset routines. memoryReset rebuilds memory from the ROM image plus power-on I/O
 * values and leaves the CPU registers alone. cpuRegisterReset sets the registers and run state and
 * leaves memory and the timing fields alone.
 */
#include <gtest/gtest.h>

#include "core/machine.h"

namespace marlin {
namespace {

// Memory gets a marker byte, and A and PC get values that must survive the reset.
TEST(MemoryReset, CopiesRomClearsTheRestAndSetsPowerOnRegisters) {
    Machine m;
    m.rom.fill(0x5A);
    m.rom[0x7FFF] = 0x77;
    m.memory[0xC123] = 0x99;
    m.A = 0x42;
    m.PC = 0x1234;
    memoryReset(m);
    EXPECT_EQ(m.memory[0x0000], 0x5A);
    EXPECT_EQ(m.memory[0x7FFF], 0x77);
    EXPECT_EQ(m.memory[0x8000], 0x00);
    EXPECT_EQ(m.memory[0xC123], 0x00);
    EXPECT_EQ(m.memory[kLCDC], 0x91);
    EXPECT_EQ(m.memory[kBGP], 0xFC);
    EXPECT_EQ(m.memory[0xFF26], 0xF1);
    EXPECT_EQ(m.memory[kLY], 0x00);
    EXPECT_EQ(m.memory[kIE], 0x00);
    EXPECT_EQ(m.A, 0x42);
    EXPECT_EQ(m.PC, 0x1234);
}

// Every field starts away from its reset value, so both the fields the reset sets and the ones it
// must leave alone show up.
TEST(CpuRegisterReset, GivesThePostBootRegistersAndTouchesNothingElse) {
    Machine m;
    m.memory[0xC000] = 0x99;
    m.IME = 1;
    m.running = 0;
    m.lastWriteAddress = 0xFF04;
    m.dividerCount = 0x1234;
    m.timerPeriod = 0x10000;
    cpuRegisterReset(m);
    EXPECT_EQ(AF(m), 0x01B0);
    EXPECT_EQ(BC(m), 0x0013);
    EXPECT_EQ(DE(m), 0x00D8);
    EXPECT_EQ(HL(m), 0x014D);
    EXPECT_EQ(m.SP, 0xFFFE);
    EXPECT_EQ(m.PC, 0x0100);
    EXPECT_EQ(m.instructionCycles, 15);
    EXPECT_EQ(m.IME, 0);
    EXPECT_EQ(m.running, 1);
    EXPECT_EQ(m.memory[0xC000], 0x99);
    EXPECT_EQ(m.lastWriteAddress, 0xFF04);
    EXPECT_EQ(m.dividerCount, 0x1234);
    EXPECT_EQ(m.timerPeriod, 0x10000u);
}

}  // namespace
}  // namespace marlin
