#include <gtest/gtest.h>

#include "core/machine.h"

namespace marlin {
namespace {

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

}  // namespace
}  // namespace marlin
