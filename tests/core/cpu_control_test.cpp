// Transfers of control with the run loop's length step, the stack, stack-pointer
// arithmetic, IME, HALT and STOP, and the invalid-opcode path.
#include <algorithm>
#include <array>
#include <iterator>

#include "cpu_fixture.h"
#include "undefined_opcodes.h"

namespace marlin::testing {
namespace {

using CpuControl = CpuTest;

// The SP of the transfer rows; each row stores kPopped here low byte first, so RET and RETI pop a
// known address.
constexpr uint16_t kStack = 0xD000;  // holds 0x4002 as a return address
// Rows expect returns at kPopped + 1: a return puts the popped address in PC and the run loop's
// length step of 1 moves past it, matching a CALL that pushes the address of its own last byte.
constexpr uint16_t kPopped = 0x4002;

// Every opcode the CPU refuses: the CB prefix and the eleven undefined ones.
constexpr auto kRefusedOpcodes = [] {
    // Built at compile time with the CB prefix in slot 0 and kUndefinedOpcodes copied behind it in
    // order, so the array is one longer than that list.
    std::array<uint8_t, 1 + std::size(kUndefinedOpcodes)> opcodes{kPrefixCB};
    std::copy(std::begin(kUndefinedOpcodes), std::end(kUndefinedOpcodes), opcodes.begin() + 1);
    return opcodes;
}();

// Taken and untaken forms differ in cycles, JR 3 against 2, JP 4 against 3, CALL 6 against 3,
// conditional RET 5 against 2, and an untaken one steps over its operands, e.g. jp nz at $0300
// with Z set ends at $0303; the raw $18,$80 at $0000 goes -128 from $0002 and wraps to $FF82.
TEST_F(CpuControl, TransfersLandWhereTheRunLoopsStepTakesThem) {
    struct Transfer {
        const char* code;
        uint16_t at;
        uint8_t f;
        uint16_t next;   // PC once the run loop has stepped
        int32_t cycles;  // instruction cycles afterwards: untaken ones are lowered
        int stack;       // SP change
    };
    // clang-format off
    const Transfer rows[] = {
        {"jr $+7", 0x0150, 0, 0x0157, 3, 0},
        {"jr $", 0x0200, 0, 0x0200, 3, 0},
        {"jr $-126", 0x0200, 0, 0x0182, 3, 0},
        {"db $18, $80", 0x0000, 0, 0xFF82, 3, 0},   // jr -128 from the bottom of memory
        {"jr nz,$+7", 0x0150, 0, 0x0157, 3, 0},   {"jr nz,$+7", 0x0150, kZ, 0x0152, 2, 0},
        {"jr z,$+7", 0x0150, kZ, 0x0157, 3, 0},   {"jr z,$+7", 0x0150, 0, 0x0152, 2, 0},
        {"jr nc,$+7", 0x0150, 0, 0x0157, 3, 0},   {"jr nc,$+7", 0x0150, kC, 0x0152, 2, 0},
        {"jr c,$+7", 0x0150, kC, 0x0157, 3, 0},   {"jr c,$+7", 0x0150, kZ, 0x0152, 2, 0},
        {"jp $1234", 0x0150, 0, 0x1234, 4, 0},
        {"jp nz,$1234", 0x0300, 0, 0x1234, 4, 0}, {"jp nz,$1234", 0x0300, kZ, 0x0303, 3, 0},
        {"jp z,$1234", 0x0300, kZ, 0x1234, 4, 0}, {"jp z,$1234", 0x0300, 0, 0x0303, 3, 0},
        {"jp nc,$1234", 0x0300, 0, 0x1234, 4, 0}, {"jp nc,$1234", 0x0300, kC, 0x0303, 3, 0},
        {"jp c,$1234", 0x0300, kC, 0x1234, 4, 0}, {"jp c,$1234", 0x0300, 0, 0x0303, 3, 0},
        {"jp (hl)", 0x0150, 0, 0xC000, 1, 0},
        {"call $4000", 0x0200, 0, 0x4000, 6, -2},
        {"call nz,$4000", 0x0150, 0, 0x4000, 6, -2}, {"call nz,$4000", 0x0150, kZ, 0x0153, 3, 0},
        {"call z,$4000", 0x0150, kZ, 0x4000, 6, -2}, {"call z,$4000", 0x0150, 0, 0x0153, 3, 0},
        {"call nc,$4000", 0x0150, 0, 0x4000, 6, -2}, {"call nc,$4000", 0x0150, kC, 0x0153, 3, 0},
        {"call c,$4000", 0x0150, kC, 0x4000, 6, -2}, {"call c,$4000", 0x0150, 0, 0x0153, 3, 0},
        {"ret", 0x0150, 0, kPopped + 1, 4, 2},
        {"reti", 0x0150, 0, kPopped + 1, 4, 2},
        {"ret nz", 0x0150, 0, kPopped + 1, 5, 2},  {"ret nz", 0x0150, kZ, 0x0151, 2, 0},
        {"ret z", 0x0150, kZ, kPopped + 1, 5, 2},  {"ret z", 0x0150, 0, 0x0151, 2, 0},
        {"ret nc", 0x0150, 0, kPopped + 1, 5, 2},  {"ret nc", 0x0150, kC, 0x0151, 2, 0},
        {"ret c", 0x0150, kC, kPopped + 1, 5, 2},  {"ret c", 0x0150, 0, 0x0151, 2, 0},
        {"rst $38", 0x1234, 0, 0x0038, 4, -2},
        {"rst $08", 0x1234, 0, 0x0008, 4, -2},
        {"rst $00", 0x1234, 0, 0x0000, 4, -2},
    };
    // clang-format on
    for (const Transfer& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.code << " at " << std::hex << row.at << " F " << int{row.f});
        m = Machine{};
        place(row.code, row.at);
        // 0x0A lies in bits 3 to 0 of F, which no condition may read and which must come out
        // unchanged; HL = $C000 is where jp (hl) goes.
        setRegs(m, {.f = static_cast<uint8_t>(row.f | 0x0A), .h = 0xC0, .l = 0x00, .sp = kStack});
        m.memory[kStack] = static_cast<uint8_t>(kPopped);
        m.memory[kStack + 1] = static_cast<uint8_t>(kPopped >> 8);
        // Rows that push change memory by design; every other row must leave all of memory as it
        // was.
        const auto memoryBefore = m.memory;
        step();
        EXPECT_EQ(m.PC, row.next);
        EXPECT_EQ(m.instructionCycles, row.cycles);
        EXPECT_EQ(m.SP, kStack + row.stack);
        EXPECT_EQ(m.F, row.f | 0x0A);
        if (row.stack >= 0) {
            EXPECT_TRUE(m.memory == memoryBefore);
        }
    }
}

// CALL at $0200 pushes $0202, high byte at $FFFD and low at $FFFC; RET pops the same $0202 and the
// length step takes PC to $0203, just past the three-byte CALL.
TEST_F(CpuControl, CallSavesItsLastByteAndReturnStepsPastIt) {
    place("call $4000", 0x0200);
    place("ret", 0x4000);
    // Each place points PC at the code it placed, so PC is moved back to the CALL after the RET
    // was placed at $4000.
    m.PC = 0x0200;
    m.SP = 0xFFFE;
    step();
    EXPECT_EQ(m.memory[0xFFFD], 0x02);
    EXPECT_EQ(m.memory[0xFFFC], 0x02);  // 0x0202, the CALL's own last byte
    EXPECT_EQ(m.SP, 0xFFFC);
    EXPECT_EQ(m.PC, 0x4000);
    step();
    EXPECT_EQ(m.SP, 0xFFFE);
    EXPECT_EQ(m.PC, 0x0203);
}

// A one-byte RST pushes its own address, $1234, and the push at $CFFE and $CFFF leaves the address
// $2000 higher at 0.
TEST_F(CpuControl, RestartSavesItsOwnAddress) {
    place("rst $38", 0x1234);
    m.SP = 0xD000;
    step();
    EXPECT_EQ(m.memory[0xCFFF], 0x12);
    EXPECT_EQ(m.memory[0xCFFE], 0x34);
    EXPECT_EQ(m.memory[0xEFFE], 0x00);  // the stack has no echo
    EXPECT_EQ(m.SP, 0xCFFE);
    EXPECT_EQ(m.PC, 0x0038);

    place("rst $00", 0x1234);
    // executeOne runs the instruction without the run loop's length step, which shows RST $00
    // leaving PC one before its target.
    executeOne(m, host);
    EXPECT_EQ(m.PC, 0xFFFF);  // the length step of 1 wraps it to 0x0000
}

// PUSH with SP = $0001 writes B to $0000 and C to $FFFF as SP wraps to $FFFF, and the write at
// $0000 is not refused; POP then reads L from $FFFF and H from $0000 and wraps SP back to $0001.
TEST_F(CpuControl, StackWrapsAroundAndReachesTheRomArea) {
    place("push bc");
    setRegs(m, {.b = 0xAB, .c = 0xCD, .sp = 0x0001});
    step();
    EXPECT_EQ(m.memory[0x0000], 0xAB);
    EXPECT_EQ(m.memory[0xFFFF], 0xCD);
    EXPECT_EQ(m.SP, 0xFFFF);

    place("pop hl");
    step();
    EXPECT_EQ(m.L, 0xCD);
    EXPECT_EQ(m.H, 0xAB);
    EXPECT_EQ(m.SP, 0x0001);
}

// Pushes write through whatever STAT = $03 would block, the second push into $C000 and $C001
// leaves $E001 at 0, and neither changes the sentinel $1234 in lastWriteAddress.
TEST_F(CpuControl, PushesBypassTheGateTheEchoAndTheLastWriteAddress) {
    place("push de\npush de");
    setRegs(m, {.d = 0x12, .e = 0x34, .sp = 0xA000});
    m.memory[kSTAT] = 0x03;
    m.lastWriteAddress = 0x1234;
    step();
    EXPECT_EQ(m.memory[0x9FFF], 0x12);  // video RAM while it is being drawn
    EXPECT_EQ(m.memory[0x9FFE], 0x34);
    m.SP = 0xC002;
    step();
    EXPECT_EQ(m.memory[0xC001], 0x12);
    EXPECT_EQ(m.memory[0xE001], 0x00);
    EXPECT_EQ(m.lastWriteAddress, 0x1234);
}

// The value of BC passes through DE, HL and AF back into BC, so every pair pushes and pops once
// and C = $3F reaches F whole; POP AF from $FFFF then shows all eight bits of F are loaded.
TEST_F(CpuControl, EachPairTravelsThroughTheStackWithAllEightBitsOfF) {
    place("push bc\npop de\npush de\npop hl\npush hl\npop af\npush af\npop bc");
    setRegs(m, {.b = 0x12, .c = 0x3F, .sp = 0xD000});
    for (int i = 0; i < 8; ++i) step();
    EXPECT_EQ(
        regsOf(m),
        (Regs{.a = 0x12, .f = 0x3F, .b = 0x12, .c = 0x3F, .d = 0x12, .e = 0x3F, .h = 0x12, .l = 0x3F, .sp = 0xD000}));

    place("pop af");
    m.memory[0xD000] = 0xFF;
    m.memory[0xD001] = 0xFF;
    step();
    EXPECT_EQ(m.F, 0xFF);
}

// ADD SP,e and LD HL,SP+e add e sign-extended and set C only when the sum passes $FFFF: $FFF0 +
// $10 carries, while $0000 - 1 = $FFFF and $00F0 + $10 do not. Z, N and H end clear, bits 3 to 0
// stay, and LD SP,HL changes no flag.
TEST_F(CpuControl, StackPointerArithmeticCarriesOnlyAboveFFFF) {
    // clang-format off
    const RegisterCase rows[] = {
        {"add sp,$10", {.f = kZ | kN | kH, .sp = 0xFFF0}, {.f = kC, .sp = 0x0000}},
        {"add sp,-1", {.sp = 0x0000}, {.sp = 0xFFFF}},
        {"add sp,$7F", {.f = kH | kC, .sp = 0x0005}, {.sp = 0x0084}},   // no H despite the nibble carry
        {"add sp,$10", {.sp = 0x00F0}, {.sp = 0x0100}},                   // a carry out of the low byte is no C
        {"add sp,-1", {.sp = 0x0005}, {.sp = 0x0004}},
        {"add sp,1", {.f = 0x0F, .sp = 0xFFFF}, {.f = kC | 0x0F, .sp = 0x0000}},
        // LD HL,SP+e follows the same flag rule
        {"ld hl,sp-128", {.f = kC, .sp = 0x0005}, {.h = 0xFF, .l = 0x85, .sp = 0x0005}},
        {"ld hl,sp+$10", {.f = kZ | 0x03, .sp = 0xFFF0}, {.f = kC | 0x03, .sp = 0xFFF0}},
        {"ld hl,sp+1", {.f = kN | kH, .sp = 0x000F}, {.h = 0x00, .l = 0x10, .sp = 0x000F}},
        {"ld sp,hl", {.f = 0x5F, .h = 0x12, .l = 0x34}, {.f = 0x5F, .h = 0x12, .l = 0x34, .sp = 0x1234}},
    };
    // clang-format on
    for (const RegisterCase& row : rows) expectRegisters(row);
}

// IME is read right after each step, so EI, DI and RETI take effect within their own instruction;
// RETI pops from kStack like RET.
TEST_F(CpuControl, InterruptEnableChangesAtOnce) {
    place("ei\ndi\nreti");
    m.SP = kStack;
    step();
    EXPECT_EQ(m.IME, 1);
    step();
    EXPECT_EQ(m.IME, 0);
    step();
    EXPECT_EQ(m.IME, 1);
}

// HALT and STOP do no more than log their name and advance, HALT by 1 and STOP by 2; registers
// keep their values and the machine keeps running.
TEST_F(CpuControl, HaltAndStopOnlyLog) {
    place("halt\nstop\nnop");
    setRegs(m, {.a = 1, .f = 0xF5, .b = 2});
    step();
    EXPECT_EQ(m.PC, 0x0101);
    step();
    EXPECT_EQ(m.PC, 0x0103);  // STOP steps over its second byte
    EXPECT_EQ(regsOf(m), (Regs{.a = 1, .f = 0xF5, .b = 2}));
    EXPECT_EQ(host.console, (std::vector<std::string>{"halt", "stop"}));
    EXPECT_TRUE(m.running);
}

// Each refused opcode sits at $0100 after $12 and $3E; the host must get one error notice, the
// console the bytes at PC-1 and PC-2 in that order as uppercase hex, and the machine must stop
// with registers and memory unchanged. The CB prefix ends with PC at $0102 and 3 cycles, the
// others with PC on the opcode and 0.
TEST_F(CpuControl, UnknownOpcodesStopTheMachineAndReportTheTwoBytesBefore) {
    for (uint8_t op : kRefusedOpcodes) {
        SCOPED_TRACE(::testing::Message() << std::hex << int{op});
        m = Machine{};
        host = FakeHost{};
        m.memory[0x00FE] = 0x12;
        m.memory[0x00FF] = 0x3E;
        m.memory[0x0100] = op;
        m.memory[0x0101] = 0x46;  // after 0xCB: BIT 0,(HL)
        m.PC = 0x0100;
        const Regs before{.a = 1, .f = 0xB3, .b = 2, .c = 3, .d = 4, .e = 5, .h = 6, .l = 7, .sp = 0xD000};
        setRegs(m, before);
        const auto memoryBefore = m.memory;
        step();
        EXPECT_EQ(host.errors, std::vector<std::string>{"error: Unknow opcode"});
        EXPECT_EQ(host.console, (std::vector<std::string>{"3E", "12"}));
        EXPECT_FALSE(m.running);
        EXPECT_EQ(regsOf(m), before);
        EXPECT_TRUE(m.memory == memoryBefore);
        EXPECT_EQ(m.PC, op == 0xCB ? 0x0102 : 0x0100);
        EXPECT_EQ(m.instructionCycles, op == 0xCB ? 3 : 0);
    }
}

// The two bytes before $0000 are read at $FFFF and $FFFE, so the look back wraps instead of going
// below zero.
TEST_F(CpuControl, UnknownOpcodeAtZeroReportsTheTopOfMemory) {
    m.memory[0x0000] = 0xD3;
    m.memory[0xFFFF] = 0xAA;
    m.memory[0xFFFE] = 0xBB;
    m.PC = 0x0000;
    step();
    EXPECT_EQ(host.console, (std::vector<std::string>{"AA", "BB"}));
}

// Every opcode but POP AF and the refused ones runs once with F = $FA and then $05, and must keep
// bits 3 to 0 of F; the operand bytes form the immediate $C081, and HL and DE point at $C020 and
// $C010.
TEST_F(CpuControl, FlagBitsThreeToZeroSurviveEveryInstructionButPopAF) {
    for (int op = 0; op < 256; ++op) {
        if (op == 0xF1 || std::ranges::find(kRefusedOpcodes, op) != kRefusedOpcodes.end()) continue;
        for (uint8_t flags : {uint8_t{0xFA}, uint8_t{0x05}}) {
            SCOPED_TRACE(::testing::Message() << std::hex << "opcode " << op << " F " << int{flags});
            m = Machine{};
            m.memory[0x0100] = static_cast<uint8_t>(op);
            m.memory[0x0101] = 0x81;
            m.memory[0x0102] = 0xC0;
            m.PC = 0x0100;
            // clang-format off
            setRegs(m, {.a = 0xFF, .f = flags, .b = 0x0F, .c = 0x01, .d = 0xC0, .e = 0x10, .h = 0xC0, .l = 0x20,
                        .sp = 0xD000});
            // clang-format on
            step();
            EXPECT_EQ(m.F & 0x0F, flags & 0x0F);
        }
    }
}

}  // namespace
}  // namespace marlin::testing
