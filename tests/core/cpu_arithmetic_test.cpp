// Arithmetic, logic, increments, rotates and flag instructions: results and flags.
#include "cpu_fixture.h"

namespace marlin::testing {
namespace {

using CpuArithmetic = CpuTest;

// F's low nibble is given a value in many rows: no flag update may touch it.
TEST_F(CpuArithmetic, EightBitOperationsOnA) {
    // clang-format off
    const RegisterCase rows[] = {
        // ADD: carries out of bit 3 and bit 7
        {"add a,b", {.a = 0x80, .b = 0x80}, {.a = 0x00, .f = kZ | kC, .b = 0x80}},
        {"add a,c", {.a = 0x0F, .f = 0x05, .c = 0x01}, {.a = 0x10, .f = kH | 0x05, .c = 0x01}},
        {"add a,b", {.a = 0x00, .f = kN | kH | kC}, {.a = 0x00, .f = kZ}},
        {"add a,a", {.a = 0x81}, {.a = 0x02, .f = kC}},
        {"add a,$01", {.a = 0xFF}, {.a = 0x00, .f = kZ | kH | kC}},
        // ADC: the carry-in counts in the result and in all of Z, H and C
        {"adc a,b", {.a = 0xFF, .f = kC, .b = 0x00}, {.a = 0x00, .f = kZ | kH | kC}},
        {"adc a,b", {.a = 0x0E, .f = kC, .b = 0x01}, {.a = 0x10, .f = kH, .b = 0x01}},
        {"adc a,b", {.a = 0x10, .f = 0x0A, .b = 0x20}, {.a = 0x30, .f = 0x0A, .b = 0x20}},
        {"adc a,a", {.a = 0x80, .f = kC}, {.a = 0x01, .f = kC}},
        {"adc a,$0F", {.a = 0x00, .f = kC}, {.a = 0x10, .f = kH}},
        // SUB: borrows into bit 4 and out of bit 7
        {"sub b", {.a = 0x10, .b = 0x01}, {.a = 0x0F, .f = kN | kH, .b = 0x01}},
        {"sub b", {.a = 0x01, .b = 0x02}, {.a = 0xFF, .f = kN | kH | kC, .b = 0x02}},
        {"sub a", {.a = 0x5A, .f = kH | kC | 0x03}, {.a = 0x00, .f = kZ | kN | 0x03}},
        {"sub $10", {.a = 0x10}, {.a = 0x00, .f = kZ | kN}},
        // SBC: the carry-in is subtracted too
        {"sbc a,b", {.a = 0x00, .f = kC, .b = 0xFF}, {.a = 0x00, .f = kZ | kN | kH | kC, .b = 0xFF}},
        {"sbc a,b", {.a = 0x10, .f = kC, .b = 0x0F}, {.a = 0x00, .f = kZ | kN | kH, .b = 0x0F}},
        {"sbc a,b", {.a = 0x05, .f = kC, .b = 0x04}, {.a = 0x00, .f = kZ | kN, .b = 0x04}},
        {"sbc a,$00", {.a = 0x00, .f = kC}, {.a = 0xFF, .f = kN | kH | kC}},
        // CP: SUB's flags, A kept
        {"cp b", {.a = 0x3C, .b = 0x40}, {.a = 0x3C, .f = kN | kC, .b = 0x40}},
        {"cp a", {.a = 0x3C, .f = kH | kC}, {.a = 0x3C, .f = kZ | kN}},
        {"cp $3D", {.a = 0x3C}, {.a = 0x3C, .f = kN | kH | kC}},
        // AND sets H; AND, XOR and OR clear N and C
        {"and b", {.a = 0xF0, .f = kN | kC, .b = 0x3C}, {.a = 0x30, .f = kH, .b = 0x3C}},
        {"and $0F", {.a = 0xF0}, {.a = 0x00, .f = kZ | kH}},
        {"xor a", {.a = 0x9C, .f = kN | kH | kC | 0x0F}, {.a = 0x00, .f = kZ | 0x0F}},
        {"xor $FF", {.a = 0x0F}, {.a = 0xF0}},
        {"or b", {.a = 0x00, .f = 0x0F}, {.a = 0x00, .f = kZ | 0x0F}},
        {"or $81", {.a = 0x02, .f = kZ | kN | kH | kC}, {.a = 0x83}},
    };
    // clang-format on
    for (const RegisterCase& row : rows) expectRegisters(row);
}

TEST_F(CpuArithmetic, EachOfTheEightSourcesIsRead) {
    // OR r with A = 0 copies the source into A, so a wrongly decoded source shows.
    const char* sources[] = {"b", "c", "d", "e", "h", "l", "(hl)", "a"};
    // The A expected per source, in the order of sources: the register's own value, $40 read from
    // memory at HL for (hl), and 0 for a, since A was cleared beforehand.
    const uint8_t values[] = {0x01, 0x02, 0x04, 0x08, 0xC1, 0x20, 0x40, 0x00};
    for (int s = 0; s < 8; ++s) {
        SCOPED_TRACE(sources[s]);
        place(std::string("or ") + sources[s]);
        // Set after place and on every pass, so each source starts from A = 0 whatever the
        // previous pass left.
        setRegs(m, {.a = 0, .b = 0x01, .c = 0x02, .d = 0x04, .e = 0x08, .h = 0xC1, .l = 0x20});
        // H = $C1 and L = $20 make HL $C120, the byte the (hl) form must read.
        m.memory[0xC120] = 0x40;
        step();
        EXPECT_EQ(m.A, values[s]);
    }
}

// With HL = $FF41, A becomes $01 + $22 = $23 in 2 cycles, the memory byte keeps $22, and the
// sentinel $1234 in lastWriteAddress shows that reading an operand records no write.
TEST_F(CpuArithmetic, MemoryOperandIsOnlyRead) {
    place("add a,(hl)");
    setRegs(m, {.a = 0x01, .h = 0xFF, .l = 0x41});
    m.memory[0xFF41] = 0x22;
    m.lastWriteAddress = 0x1234;
    step();
    EXPECT_EQ(m.A, 0x23);
    EXPECT_EQ(m.memory[0xFF41], 0x22);
    EXPECT_EQ(m.lastWriteAddress, 0x1234);
    EXPECT_EQ(m.instructionCycles, 2);
}

// 8-bit INC and DEC set Z and H from the result and N for DEC only, leaving C and bits 3 to 0 of F
// as they were: DEC of $00 gives $FF with H for the borrow into bit 4, and DEC of $10 gives $0F
// with H. The 16-bit forms wrap at both ends and leave F untouched.
TEST_F(CpuArithmetic, IncrementsAndDecrementsKeepCarry) {
    // clang-format off
    const RegisterCase rows[] = {
        {"inc b", {.f = kC, .b = 0xFF}, {.f = kZ | kH | kC, .b = 0x00}},
        {"inc a", {.a = 0x0F, .f = kZ | kN}, {.a = 0x10, .f = kH}},
        {"inc l", {.f = 0x0F, .l = 0x41}, {.f = 0x0F, .l = 0x42}},
        {"dec b", {.b = 0x00}, {.f = kN | kH, .b = 0xFF}},
        {"dec b", {.f = kC, .b = 0x01}, {.f = kZ | kN | kC, .b = 0x00}},
        {"dec e", {.f = kZ, .e = 0x10}, {.f = kN | kH, .e = 0x0F}},
        // 16-bit: no flags at all, and wrapping
        {"inc bc", {.f = 0x5A, .b = 0xFF, .c = 0xFF}, {.f = 0x5A, .b = 0x00, .c = 0x00}},
        {"dec de", {.d = 0x01, .e = 0x00}, {.d = 0x00, .e = 0xFF}},
        {"inc hl", {.h = 0x00, .l = 0xFF}, {.h = 0x01, .l = 0x00}},
        {"dec sp", {.sp = 0x0000}, {.sp = 0xFFFF}},
        {"inc sp", {.sp = 0xFFFF}, {.sp = 0x0000}},
    };
    // clang-format on
    for (const RegisterCase& row : rows) expectRegisters(row);
}

// INC and DEC run on each of the seven 8-bit registers, starting from the distinct values $10 to
// $70, and only the named register may move by one.
TEST_F(CpuArithmetic, IncrementAndDecrementTouchOnlyTheirRegister) {
    struct Target {
        const char* name;
        // Pointer to the Regs member for that register, so one loop can build the expected value
        // for any of them.
        uint8_t Regs::*field;
    };
    const Target targets[] = {{"b", &Regs::b}, {"c", &Regs::c}, {"d", &Regs::d}, {"e", &Regs::e},
                              {"h", &Regs::h}, {"l", &Regs::l}, {"a", &Regs::a}};
    const Regs before{.a = 0x10, .b = 0x20, .c = 0x30, .d = 0x40, .e = 0x50, .h = 0x60, .l = 0x70};
    for (const Target& target : targets) {
        for (int delta : {+1, -1}) {
            const std::string code = (delta > 0 ? "inc " : "dec ") + std::string(target.name);
            SCOPED_TRACE(code);
            place(code);
            setRegs(m, before);
            step();
            Regs expected = before;
            expected.*target.field = static_cast<uint8_t>(before.*target.field + delta);
            Regs actual = regsOf(m);
            // F is zeroed before comparing, so this test judges registers only; the table tests
            // judge the flags.
            actual.f = 0;
            EXPECT_EQ(actual, expected);
        }
    }
}

// ADD HL,rr sets Z when the 16-bit sum is zero and clears it otherwise, clears N, takes H from a
// carry out of bit 11 and C from one out of bit 15: $8800 + $8800 = $11000 leaves $1000 with H and
// C, $0FFF + 1 gives H only, and $0001 + $FFFE = $FFFF clears all four. Bits 3 to 0 of F stay.
TEST_F(CpuArithmetic, AddToHLReportsZeroAndCarriesFromBits11And15) {
    // clang-format off
    const RegisterCase rows[] = {
        {"add hl,bc", {.b = 0x80, .c = 0x00, .h = 0x80, .l = 0x00}, {.f = kZ | kC, .b = 0x80, .c = 0x00}},
        {"add hl,bc", {.f = kZ | kN, .b = 0x00, .c = 0x01, .h = 0x0F, .l = 0xFF},
         {.f = kH, .b = 0x00, .c = 0x01, .h = 0x10, .l = 0x00}},
        {"add hl,sp", {.f = 0x03, .sp = 0x0000}, {.f = kZ | 0x03, .sp = 0x0000}},
        {"add hl,sp", {.f = kZ | kH | kC, .h = 0x00, .l = 0x01, .sp = 0xFFFE}, {.h = 0xFF, .l = 0xFF, .sp = 0xFFFE}},
        {"add hl,hl", {.h = 0x88, .l = 0x00}, {.f = kH | kC, .h = 0x10, .l = 0x00}},
        {"add hl,de", {.f = kZ, .d = 0x12, .e = 0x34, .h = 0x00, .l = 0x01}, {.d = 0x12, .e = 0x34, .h = 0x12, .l = 0x35}},
    };
    // clang-format on
    for (const RegisterCase& row : rows) expectRegisters(row);
}

// All four rotates of A clear Z, N and H even when A becomes 0, and C takes the bit shifted out;
// RLA and RRA shift the old C in, so RRA of 0 with C gives $80, while RRCA of $02 gives $01 and
// clears C.
TEST_F(CpuArithmetic, AccumulatorRotatesClearZ) {
    // clang-format off
    const RegisterCase rows[] = {
        {"rlca", {.a = 0x80, .f = kZ | kN | kH}, {.a = 0x01, .f = kC}},
        {"rlca", {.a = 0x00, .f = kZ | kC | 0x09}, {.a = 0x00, .f = 0x09}},
        {"rla", {.a = 0x80}, {.a = 0x00, .f = kC}},
        {"rla", {.a = 0x00, .f = kC}, {.a = 0x01}},
        {"rrca", {.a = 0x01}, {.a = 0x80, .f = kC}},
        {"rrca", {.a = 0x02, .f = kC}, {.a = 0x01}},
        {"rra", {.a = 0x01}, {.a = 0x00, .f = kC}},
        {"rra", {.a = 0x00, .f = kC | kZ}, {.a = 0x80}},
    };
    // clang-format on
    for (const RegisterCase& row : rows) expectRegisters(row);
}

// CPL inverts A ($35 to $CA) and sets N and H; SCF sets C and CCF flips it, both clearing N and H;
// all three keep Z and bits 3 to 0 of F.
TEST_F(CpuArithmetic, FlagInstructions) {
    // clang-format off
    const RegisterCase rows[] = {
        {"cpl", {.a = 0x35, .f = kZ | kC | 0x06}, {.a = 0xCA, .f = kZ | kN | kH | kC | 0x06}},
        {"scf", {.f = kZ | kN | kH}, {.f = kZ | kC}},
        {"ccf", {.f = kN | kH | kC}, {.f = 0x00}},
        {"ccf", {.f = kZ | 0x01}, {.f = kZ | kC | 0x01}},
    };
    // clang-format on
    for (const RegisterCase& row : rows) expectRegisters(row);
}

// DAA leaves A at $9A and every flag but H as it was, and writes its own name to the fake host's
// console.
TEST_F(CpuArithmetic, DaaOnlyLogsAndClearsH) {
    expectRegisters({"daa", {.a = 0x9A, .f = kZ | kN | kH | kC | 0x0C}, {.a = 0x9A, .f = kZ | kN | kC | 0x0C}});
    EXPECT_EQ(host.console, std::vector<std::string>{"daa"});
}

}  // namespace
}  // namespace marlin::testing
