// Loads, the store routine with its regions and the write gate, and which store
// instructions ask the gate.
#include "core/store.h"
#include "cpu_fixture.h"

namespace marlin::testing {
namespace {

// Tests that check the last write address preset it to this first, so an unchanged value after a
// step shows that nothing was recorded.
constexpr uint16_t kUntouched = 0x1234;  // a last write address no store can produce

// STAT values across the columns of the grid below.
constexpr uint8_t kStatValues[] = {0x00, 0x01, 0x02, 0x03, 0xFC, 0xFE, 0xFF};

// STAT 0x03 and 0xFF refuse video RAM because both low bits are set. STAT 0x02, 0x03, 0xFE and
// 0xFF refuse object memory because bit 1 is set. ROM and 0xFEA0-0xFEFF are refused under every
// STAT, and the other regions are never refused.
TEST(WriteGate, ClosesRomAndUnusableAlwaysObjectMemoryOnBit1VideoRamOnBits1And0) {
    struct Row {
        uint16_t address;
        const char* refused;  // one column per kStatValues entry: R refused, . allowed
    };
    // clang-format off
    const Row rows[] = {
        {0x0000, "RRRRRRR"}, {0x7FFF, "RRRRRRR"}, {0x8000, "...R..R"}, {0x9FFF, "...R..R"},
        {0xA000, "......."}, {0xC000, "......."}, {0xE000, "......."}, {0xFE00, "..RR.RR"},
        {0xFE9F, "..RR.RR"}, {0xFEA0, "RRRRRRR"}, {0xFEFF, "RRRRRRR"}, {0xFF00, "......."},
        {0xFF41, "......."}, {0xFFFF, "......."},
    };
    // clang-format on
    Machine m;
    // Columns 0xFC and 0xFE match 0x00 and 0x02 in every row, so only the two low STAT bits decide
    // the verdict.
    for (const Row& row : rows) {
        for (int column = 0; column < 7; ++column) {
            m.memory[kSTAT] = kStatValues[column];
            EXPECT_EQ(writeGateRefuses(m, row.address), row.refused[column] == 'R')
                << std::hex << "address " << row.address << " STAT " << int{kStatValues[column]};
        }
    }
}

// Each row stores 0x5A into a fresh machine through the ungated routine. Work RAM 0xC000-0xDDFF
// and the echo at 0xE000-0xFDFF mirror each other 0x2000 apart, in both directions; for example,
// 0xDDFF pairs with 0xFDFF. Neither region records the last write address, and ROM and the
// unusable area drop the byte.
TEST(StoreRoutine, EachRegionOfTheMemoryMap) {
    struct Row {
        uint16_t address;
        bool written;
        int mirror;           // the echo copy's address, or -1
        bool recordsAddress;  // becomes the last write address
    };
    // clang-format off
    const Row rows[] = {
        {0x0000, false, -1, false},    {0x7FFF, false, -1, false},     // cartridge ROM
        {0x8000, true, -1, true},      {0x9FFF, true, -1, true},       // video RAM
        {0xA000, true, -1, true},      {0xBFFF, true, -1, true},       // cartridge RAM area
        {0xC000, true, 0xE000, false}, {0xDDFF, true, 0xFDFF, false},  // work RAM and its echo
        {0xDE00, true, -1, false},     {0xDFFF, true, -1, false},      // work RAM without an echo
        {0xE000, true, 0xC000, false}, {0xFDFF, true, 0xDDFF, false},  // the echo itself
        {0xFE00, true, -1, true},      {0xFE9F, true, -1, true},       // object memory
        {0xFEA0, false, -1, false},    {0xFEFF, false, -1, false},     // unusable
        {0xFF00, true, -1, true},      {0xFF40, true, -1, true},       // I/O, high RAM, IE
        {0xFFFF, true, -1, true},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << "address " << row.address);
        Machine m;
        m.lastWriteAddress = kUntouched;
        storeUngated(m, row.address, 0x5A);
        EXPECT_EQ(m.memory[row.address], row.written ? 0x5A : 0x00);
        EXPECT_EQ(m.lastWriteAddress, row.recordsAddress ? row.address : kUntouched);
        // Counting every non-zero byte shows the store touched nothing but its target and its echo
        // copy. This relies on a fresh machine's memory starting at zero, as the unwritten rows
        // expect.
        int changed = 0;
        for (uint8_t byte : m.memory) changed += byte != 0;
        EXPECT_EQ(changed, (row.written ? 1 : 0) + (row.mirror >= 0 ? 1 : 0));
        if (row.mirror >= 0) {
            EXPECT_EQ(m.memory[static_cast<uint16_t>(row.mirror)], 0x5A);
        }
    }
}

// STAT 0x03 refuses video RAM, so the gated store returns false and leaves both the byte and the
// last write address alone. 0xA000 is gated under no STAT, so the same call lands, records the
// address and returns true.
TEST(StoreRoutine, GatedStoreWritesNothingWhenRefused) {
    Machine m;
    m.memory[kSTAT] = 0x03;
    m.lastWriteAddress = kUntouched;
    EXPECT_FALSE(storeGated(m, 0x9000, 0x5A));
    EXPECT_EQ(m.memory[0x9000], 0x00);
    EXPECT_EQ(m.lastWriteAddress, kUntouched);
    EXPECT_TRUE(storeGated(m, 0xA000, 0x5A));
    EXPECT_EQ(m.memory[0xA000], 0x5A);
    EXPECT_EQ(m.lastWriteAddress, 0xA000);
}

using CpuMemory = CpuTest;

// Steps all 63 ld r,r' encodings with HL = 0xC005, where index 6 means the byte at (hl). Loads
// leave F at its starting 0x00, and each encoding is one byte long.
TEST_F(CpuMemory, RegisterLoadBlockCopiesEverySourceToEveryDestination) {
    const char* names[] = {"b", "c", "d", "e", "h", "l", "(hl)", "a"};
    const Regs before{.a = 0xA7, .b = 0xB0, .c = 0xC1, .d = 0xD2, .e = 0xE3, .h = 0xC0, .l = 0x05};
    for (int destination = 0; destination < 8; ++destination) {
        for (int source = 0; source < 8; ++source) {
            if (destination == 6 && source == 6) continue;  // that encoding is HALT
            const std::string code = std::string("ld ") + names[destination] + "," + names[source];
            SCOPED_TRACE(code);
            // Resetting the whole machine undoes the previous store through (hl) and any register
            // it overwrote.
            m = Machine{};
            place(code);
            setRegs(m, before);
            m.memory[0xC005] = 0x66;
            step();
            // The order follows names, so H and L read back their own 0xC0 and 0x05, and entry 6
            // is the byte at 0xC005.
            const uint8_t values[] = {0xB0, 0xC1, 0xD2, 0xE3, 0xC0, 0x05, 0x66, 0xA7};
            const uint8_t expected = values[source];
            uint8_t actual = 0;
            switch (destination) {
            case 0: actual = m.B; break;
            case 1: actual = m.C; break;
            case 2: actual = m.D; break;
            case 3: actual = m.E; break;
            case 4: actual = m.H; break;
            case 5: actual = m.L; break;
            case 6: actual = m.memory[0xC005]; break;
            default: actual = m.A; break;
            }
            EXPECT_EQ(actual, expected);
            EXPECT_EQ(m.F, 0x00);
            EXPECT_EQ(m.PC, kCodeAddress + 1);
        }
    }
}

// ld h,(hl) forms its address from HL before H is overwritten: it reads 0xC010 and leaves H = 0x77
// with L still 0x10. ld (hl),h then stores the address byte 0xC0 at 0xC020 and at its echo,
// 0xE020.
TEST_F(CpuMemory, LoadsThroughHLUseTheOldAddress) {
    place("ld h,(hl)");
    setRegs(m, {.h = 0xC0, .l = 0x10});
    m.memory[0xC010] = 0x77;
    step();
    EXPECT_EQ(m.H, 0x77);
    EXPECT_EQ(m.L, 0x10);

    place("ld (hl),h");
    setRegs(m, {.h = 0xC0, .l = 0x20});
    step();
    EXPECT_EQ(m.memory[0xC020], 0xC0);
    EXPECT_EQ(m.memory[0xE020], 0xC0);
}

// With BC = 0xC100, DE = 0xC200 and HL = 0xC300, each row's 0x99 sits where that form reads. (hl+)
// and (hl-) move HL by one after the read, ldh adds its operand to 0xFF00, and ld a,(c) reads
// 0xFF00 + C.
TEST_F(CpuMemory, LoadsOfAThroughPairsAndAddresses) {
    struct Row {
        const char* code;
        uint16_t address;  // where the byte is read from
        uint16_t hlAfter;
    };
    // clang-format off
    const Row rows[] = {
        {"ld a,(bc)", 0xC100, 0xC300}, {"ld a,(de)", 0xC200, 0xC300},
        {"ld a,(hl+)", 0xC300, 0xC301}, {"ld a,(hl-)", 0xC300, 0xC2FF},
        {"ld a,($D123)", 0xD123, 0xC300}, {"ldh a,($44)", 0xFF44, 0xC300},
        {"ld a,(c)", 0xFF00, 0xC300},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        m = Machine{};
        place(row.code);
        setRegs(m, {.b = 0xC1, .c = 0x00, .d = 0xC2, .e = 0x00, .h = 0xC3, .l = 0x00});
        m.memory[row.address] = 0x99;
        step();
        EXPECT_EQ(m.A, 0x99);
        EXPECT_EQ(HL(m), row.hlAfter);
    }
}

// Every row runs under STAT 0x03, which refuses video RAM, and then under 0x00. Only inc (hl)
// bypasses the gate, so its 0x40 + 1 = 0x41 lands both times, while the 0x3F from dec (hl) lands
// only under 0x00.
TEST_F(CpuMemory, EveryGatedStoreIsRefusedWhileVideoRamIsDrawnButIncrementIsNot) {
    struct Row {
        const char* code;
        bool gated;
        uint8_t stored;  // the byte at 0x9000 when the store lands
        uint16_t hlAfter;
    };
    // clang-format off
    const Row rows[] = {
        {"ld (hl),a", true, 0x77, 0x9000},   {"ld (hl),$5A", true, 0x5A, 0x9000},
        {"ld (bc),a", true, 0x77, 0x9000},   {"ld (de),a", true, 0x77, 0x9000},
        {"ld (hl+),a", true, 0x77, 0x9001},  {"ld (hl-),a", true, 0x77, 0x8FFF},
        {"ld ($9000),a", true, 0x77, 0x9000}, {"ld ($9000),sp", true, 0xFE, 0x9000},
        {"dec (hl)", true, 0x3F, 0x9000},    {"inc (hl)", false, 0x41, 0x9000},
    };
    // clang-format on
    for (uint8_t stat : {uint8_t{0x03}, uint8_t{0x00}}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(::testing::Message() << row.code << " with STAT " << int{stat});
            m = Machine{};
            place(row.code);
            // Regs leaves SP at 0xFFFE, so ld ($9000),sp expects 0xFE as the low byte at 0x9000.
            setRegs(m, {.a = 0x77, .b = 0x90, .c = 0x00, .d = 0x90, .e = 0x00, .h = 0x90, .l = 0x00});
            m.memory[kSTAT] = stat;
            m.memory[0x9000] = 0x40;
            m.lastWriteAddress = kUntouched;
            step();
            const bool lands = stat == 0x00 || !row.gated;
            EXPECT_EQ(m.memory[0x9000], lands ? row.stored : 0x40);
            // The SP store leaves 0x9001 as the recorded address, since its high byte goes there.
            // Every other landing store records 0x9000.
            EXPECT_EQ(m.lastWriteAddress,
                      lands ? (row.code == std::string("ld ($9000),sp") ? 0x9001 : 0x9000) : kUntouched);
            EXPECT_EQ(HL(m), row.hlAfter);  // (hl+) and (hl-) step even when refused
        }
    }
}

// HL = 0x0100 points at the ROM byte that place wrote, so the 0x34 there stays unchanged. The
// flags still take the result of 0x34 + 1: N clears and F's low bits 0x03 survive. At 0xFEA0, 0xFF
// + 1 sets Z and H although the byte stays 0xFF.
TEST_F(CpuMemory, IncrementAtHLChangesFlagsEvenWhenTheByteIsDropped) {
    place("inc (hl)");
    setRegs(m, {.f = kN | 0x03, .h = 0x01, .l = 0x00});  // HL addresses the instruction itself, in ROM
    step();
    EXPECT_EQ(m.memory[0x0100], 0x34);
    EXPECT_EQ(m.F, 0x03);  // 0x34 + 1: Z, N and H clear

    place("inc (hl)");
    setRegs(m, {.h = 0xFE, .l = 0xA0});
    m.memory[0xFEA0] = 0xFF;
    step();
    EXPECT_EQ(m.memory[0xFEA0], 0xFF);
    EXPECT_EQ(m.F, kZ | kH);
}

// At ROM 0x0200, at video RAM 0x9000 under STAT 0x03, and at unusable 0xFEA0, a refused dec (hl)
// leaves both the byte and F unchanged. In work RAM, 0x01 - 1 = 0x00 sets Z and N and keeps C.
TEST_F(CpuMemory, DecrementAtHLIsRefusedAsAWhole) {
    for (uint16_t address : {uint16_t{0x0200}, uint16_t{0x9000}, uint16_t{0xFEA0}}) {
        SCOPED_TRACE(address);
        place("dec (hl)");
        setRegs(m, {.f = kC | 0x05});
        setHL(m, address);
        m.memory[kSTAT] = 0x03;
        m.memory[address] = 0x01;
        step();
        EXPECT_EQ(m.memory[address], 0x01);
        EXPECT_EQ(m.F, kC | 0x05);
    }
    place("dec (hl)");
    setRegs(m, {.f = kC, .h = 0xC0, .l = 0x00});
    m.memory[0xC000] = 0x01;
    step();
    EXPECT_EQ(m.memory[0xC000], 0x00);
    EXPECT_EQ(m.memory[0xE000], 0x00);
    EXPECT_EQ(m.F, kZ | kN | kC);
}

// Stores to work RAM and to its echo land in both copies but leave the last write address
// untouched. Stores to ROM 0x2000 and to unusable 0xFEA0 leave the zero there.
TEST_F(CpuMemory, StoresOfA) {
    struct Row {
        const char* code;
        uint16_t address;
        int mirror;  // -1: none
        bool lands;
        uint16_t lastWrite;
    };
    // clang-format off
    const Row rows[] = {
        {"ldh ($04),a", 0xFF04, -1, true, 0xFF04},
        {"ld (c),a", 0xFF40, -1, true, 0xFF40},
        {"ld ($2000),a", 0x2000, -1, false, kUntouched},   // a bank-select write does nothing
        {"ld ($C123),a", 0xC123, 0xE123, true, kUntouched},
        {"ld ($E123),a", 0xE123, 0xC123, true, kUntouched},
        {"ld ($FEA0),a", 0xFEA0, -1, false, kUntouched},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        m = Machine{};
        place(row.code);
        setRegs(m, {.a = 0x5A, .c = 0x40});
        m.lastWriteAddress = kUntouched;
        const uint16_t next = static_cast<uint16_t>(kCodeAddress + assemble(row.code).size());
        step();
        EXPECT_EQ(m.memory[row.address], row.lands ? 0x5A : 0x00);
        if (row.mirror >= 0) {
            EXPECT_EQ(m.memory[static_cast<uint16_t>(row.mirror)], 0x5A);
        }
        EXPECT_EQ(m.lastWriteAddress, row.lastWrite);
        EXPECT_EQ(m.PC, next);
    }
}

// STAT 0xFF has both low bits set, which refuses video RAM and object memory, yet the store to
// 0xFF80 still lands.
TEST_F(CpuMemory, HighPageStoresIgnoreTheGate) {
    place("ldh ($80),a");
    m.A = 0x11;
    m.memory[kSTAT] = 0xFF;
    step();
    EXPECT_EQ(m.memory[0xFF80], 0x11);
}

// The byte lands at 0xFFFF and that address is recorded; HL then wraps in 16 bits to 0x0000.
TEST_F(CpuMemory, StoreWithPostIncrementWrapsHL) {
    place("ld (hl+),a");
    setRegs(m, {.a = 0x42, .h = 0xFF, .l = 0xFF});
    step();
    EXPECT_EQ(m.memory[0xFFFF], 0x42);
    EXPECT_EQ(m.lastWriteAddress, 0xFFFF);
    EXPECT_EQ(HL(m), 0x0000);
}

// SP is stored low byte first: 0xFFFE puts 0xFE at 0xC000 and 0xFF at 0xC001, and both are echoed
// 0x2000 higher.
TEST_F(CpuMemory, StoreOfSPAsksTheGateForEachByte) {
    place("ld ($C000),sp");
    m.SP = 0xFFFE;
    step();
    EXPECT_EQ(m.memory[0xC000], 0xFE);
    EXPECT_EQ(m.memory[0xC001], 0xFF);
    EXPECT_EQ(m.memory[0xE000], 0xFE);
    EXPECT_EQ(m.memory[0xE001], 0xFF);

    place("ld ($7FFF),sp");  // the low byte falls on ROM, the high byte on video RAM
    m.SP = 0x1234;
    step();
    // Each byte is judged by its own address: 0x34 is dropped at ROM 0x7FFF, while 0x12 lands at
    // 0x8000 because STAT is clear.
    EXPECT_EQ(m.memory[0x7FFF], 0x00);
    EXPECT_EQ(m.memory[0x8000], 0x12);
}

TEST_F(CpuMemory, ImmediateOperandsWrapAroundTheAddressSpace) {
    m.memory[0xFFFE] = 0x01;  // ld bc,$1234 split across the top of memory
    m.memory[0xFFFF] = 0x34;
    m.memory[0x0000] = 0x12;
    m.PC = 0xFFFE;
    step();
    EXPECT_EQ(BC(m), 0x1234);
    // PC wraps both while reading the operands and when advancing, so three bytes on from 0xFFFE
    // is 0x0001.
    EXPECT_EQ(m.PC, 0x0001);
}

}  // namespace
}  // namespace marlin::testing
