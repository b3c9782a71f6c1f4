// A machine with code placed at PC, stepped one instruction at a time exactly as the
// run loop steps it, and the registers as one value to set and compare.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string_view>

#include "core/cpu.h"
#include "demo/assembler.h"
#include "fake_host.h"

namespace marlin::testing {

constexpr uint8_t kZ = kFlagZ;
constexpr uint8_t kN = kFlagN;
constexpr uint8_t kH = kFlagH;
constexpr uint8_t kC = kFlagC;

struct Regs {
    uint8_t a = 0, f = 0, b = 0, c = 0, d = 0, e = 0, h = 0, l = 0;
    uint16_t sp = 0xFFFE;
    bool operator==(const Regs&) const = default;
};

inline void PrintTo(const Regs& r, std::ostream* os) {
    char text[96];
    std::snprintf(text, sizeof text, "A=%02X F=%02X B=%02X C=%02X D=%02X E=%02X H=%02X L=%02X SP=%04X", r.a, r.f, r.b,
                  r.c, r.d, r.e, r.h, r.l, r.sp);
    *os << text;
}

inline Regs regsOf(const Machine& m) { return {m.A, m.F, m.B, m.C, m.D, m.E, m.H, m.L, m.SP}; }

inline void setRegs(Machine& m, const Regs& r) {
    m.A = r.a;
    m.F = r.f;
    m.B = r.b;
    m.C = r.c;
    m.D = r.d;
    m.E = r.e;
    m.H = r.h;
    m.L = r.l;
    m.SP = r.sp;
}

// One instruction with the registers before and after it.
struct RegisterCase {
    const char* code;
    Regs before;
    Regs after;
};

class CpuTest : public ::testing::Test {
protected:
    static constexpr uint16_t kCodeAddress = 0x0100;  // where a cartridge starts

    // Assembles `source` at `at` (straight into the memory image, as a ROM would
    // be) and points PC at it.
    void place(std::string_view source, uint16_t at = kCodeAddress) {
        const std::vector<uint8_t> bytes = assemble(source, at);
        for (std::size_t i = 0; i < bytes.size(); ++i) m.memory[static_cast<uint16_t>(at + i)] = bytes[i];
        m.PC = at;
    }

    // One pass's share of the run loop: cycle count, execute, length step.
    void step() { stepInstruction(m, host); }

    // Places `code`, loads `before`, steps once and checks the registers against
    // `after` and that PC moved on to the next instruction.
    void expectRegisters(const RegisterCase& row) {
        SCOPED_TRACE(row.code);
        place(row.code);
        setRegs(m, row.before);
        const uint16_t next = static_cast<uint16_t>(kCodeAddress + assemble(row.code, kCodeAddress).size());
        step();
        EXPECT_EQ(regsOf(m), row.after);
        EXPECT_EQ(m.PC, next);
    }

    Machine m;
    FakeHost host;
};

}  // namespace marlin::testing
