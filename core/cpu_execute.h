// The SM83 interpreter's instructions, written once for two kinds of state: the
// machine itself (executeOne in cpu.h) and the run loop's working copy of its
// registers, which the run loop keeps in locals so that the compiler can hold them
// in processor registers for the length of a run. `M` is either; both have the
// machine's register fields and a `memory` indexed by address.
//
// Operand encoding used throughout: registers by their 3-bit code 0 B, 1 C, 2 D,
// 3 E, 4 H, 5 L, 6 (HL), 7 A; register pairs by their 2-bit code 0 BC, 1 DE,
// 2 HL, 3 SP (AF for PUSH and POP); conditions 0 NZ, 1 Z, 2 NC, 3 C.
#pragma once

#include "cpu.h"
#include "hex.h"
#include "opcode_tables.h"
#include "store.h"
#include "working_registers.h"

namespace marlin::interpreter {

constexpr unsigned kOperandAtHL = 6;

// Flags are changed bit by bit: F's low nibble keeps whatever it holds.
template <class M> MARLIN_INLINE void setFlag(M& m, uint8_t mask, bool on) {
    m.F = static_cast<uint8_t>((m.F & ~mask) | (on ? mask : 0));
}

template <class M> MARLIN_INLINE void setFlags(M& m, bool z, bool n, bool h, bool c) {
    m.F =
        static_cast<uint8_t>((m.F & 0x0F) | (z ? kFlagZ : 0) | (n ? kFlagN : 0) | (h ? kFlagH : 0) | (c ? kFlagC : 0));
}

template <class M> MARLIN_INLINE bool carry(const M& m) { return m.F & kFlagC; }

template <class M> MARLIN_INLINE uint8_t immediate8(const M& m) { return m.memory[static_cast<uint16_t>(m.PC + 1)]; }
template <class M> MARLIN_INLINE int8_t displacement(const M& m) { return static_cast<int8_t>(immediate8(m)); }
template <class M> MARLIN_INLINE uint16_t immediate16(const M& m) {
    return pair(m.memory[static_cast<uint16_t>(m.PC + 2)], m.memory[static_cast<uint16_t>(m.PC + 1)]);
}

// Transfers of control leave PC so that the run loop's length step lands on the target.
template <class M> MARLIN_INLINE void continueAt(M& m, uint16_t target, uint8_t lengthStep) {
    m.PC = static_cast<uint16_t>(target - lengthStep);
}

template <class M> MARLIN_INLINE bool condition(const M& m, unsigned code) {
    switch (code) {
    case 0: return !(m.F & kFlagZ);
    case 1: return m.F & kFlagZ;
    case 2: return !(m.F & kFlagC);
    default: return m.F & kFlagC;
    }
}

// The byte registers by code; 6 is (HL) and never looked up here. Every opcode is
// decoded at compile time (see execute below), so the code is a constant here and
// the switch leaves a plain register access behind.
template <class M> MARLIN_INLINE uint8_t& registerByCode(M& m, unsigned code) {
    switch (code) {
    case 0: return m.B;
    case 1: return m.C;
    case 2: return m.D;
    case 3: return m.E;
    case 4: return m.H;
    case 5: return m.L;
    default: return m.A;
    }
}

template <class M> MARLIN_INLINE uint8_t readOperand(M& m, unsigned code) {
    return code == kOperandAtHL ? m.memory[HL(m)] : registerByCode(m, code);
}

template <class M> MARLIN_INLINE uint16_t pairByCode(const M& m, unsigned code) {
    switch (code) {
    case 0: return BC(m);
    case 1: return DE(m);
    case 2: return HL(m);
    default: return m.SP;
    }
}

template <class M> MARLIN_INLINE void setPairByCode(M& m, unsigned code, uint16_t value) {
    switch (code) {
    case 0: setBC(m, value); break;
    case 1: setDE(m, value); break;
    case 2: setHL(m, value); break;
    default: m.SP = value; break;
    }
}

// ---- 8-bit arithmetic and logic: A op v -------------------------------------------

// ADD and ADC.                                                   Z N H C: * 0 * *
template <class M> MARLIN_INLINE void add(M& m, uint8_t v, unsigned carryIn) {
    const unsigned a = m.A;
    const unsigned sum = a + v + carryIn;
    setFlags(m, (sum & 0xFF) == 0, false, (a & 0x0F) + (v & 0x0F) + carryIn > 0x0F, sum > 0xFF);
    m.A = static_cast<uint8_t>(sum);
}

// SUB, SBC and CP, which keeps A.                                 Z N H C: * 1 * *
template <class M> MARLIN_INLINE void subtract(M& m, uint8_t v, unsigned carryIn, bool keepResult) {
    const unsigned a = m.A;
    const unsigned difference = a - v - carryIn;
    setFlags(m, (difference & 0xFF) == 0, true, (a & 0x0F) < (v & 0x0F) + carryIn, a < v + carryIn);
    if (keepResult) m.A = static_cast<uint8_t>(difference);
}

// The operation sits in bits 5-3 of opcodes 0x80-0xBF and of the immediate forms.
template <class M> MARLIN_INLINE void alu(M& m, unsigned operation, uint8_t v) {
    switch (operation) {
    case 0: add(m, v, 0); break;                    // ADD
    case 1: add(m, v, carry(m)); break;             // ADC
    case 2: subtract(m, v, 0, true); break;         // SUB
    case 3: subtract(m, v, carry(m), true); break;  // SBC
    case 4:                                         // AND      Z N H C: * 0 1 0
        m.A &= v;
        setFlags(m, m.A == 0, false, true, false);
        break;
    case 5:  // XOR      Z N H C: * 0 0 0
        m.A ^= v;
        setFlags(m, m.A == 0, false, false, false);
        break;
    case 6:  // OR       Z N H C: * 0 0 0
        m.A |= v;
        setFlags(m, m.A == 0, false, false, false);
        break;
    default: subtract(m, v, 0, false); break;  // CP
    }
}

// ---- increments, decrements, 16-bit arithmetic ---------------------------------------

// INC r and INC (HL): the flags of r + 1.                         Z N H C: * 0 * -
template <class M> MARLIN_INLINE uint8_t incremented(M& m, uint8_t v) {
    const auto result = static_cast<uint8_t>(v + 1);
    setFlag(m, kFlagZ, result == 0);
    setFlag(m, kFlagN, false);
    setFlag(m, kFlagH, (v & 0x0F) == 0x0F);
    return result;
}

// DEC r and DEC (HL): the flags of r - 1.                         Z N H C: * 1 * -
template <class M> MARLIN_INLINE uint8_t decremented(M& m, uint8_t v) {
    const auto result = static_cast<uint8_t>(v - 1);
    setFlag(m, kFlagZ, result == 0);
    setFlag(m, kFlagN, true);
    setFlag(m, kFlagH, (v & 0x0F) == 0);
    return result;
}

// ADD HL,rr also reports a zero sum in Z.                         Z N H C: * 0 * *
template <class M> MARLIN_INLINE void addToHL(M& m, uint16_t y) {
    const unsigned x = HL(m);
    const unsigned sum = x + y;
    setFlags(m, (sum & 0xFFFF) == 0, false, (x & 0x0FFF) + (y & 0x0FFF) > 0x0FFF, sum > 0xFFFF);
    setHL(m, static_cast<uint16_t>(sum));
}

// SP + e as ADD SP,e and LD HL,SP+e form it: only a sum above 0xFFFF carries, so a
// negative e never does.                                          Z N H C: 0 0 0 *
template <class M> MARLIN_INLINE uint16_t stackPointerPlusDisplacement(M& m) {
    const int sum = m.SP + displacement(m);
    setFlags(m, false, false, false, sum > 0xFFFF);
    return static_cast<uint16_t>(sum);
}

// ---- the accumulator rotates: Z, N and H cleared, C from the bit that leaves A ----------

template <class M> MARLIN_INLINE void rotateA(M& m, uint8_t result, bool carryOut) {
    m.A = result;
    setFlags(m, false, false, false, carryOut);
}

// ---- control ---------------------------------------------------------------------

// CALL saves the address of its own last byte; RET's length step of 1 moves past it.
template <class M> MARLIN_INLINE void call(M& m) {
    push(m, static_cast<uint16_t>(m.PC + 2));
    continueAt(m, immediate16(m), 3);
}

template <class M> MARLIN_INLINE void ret(M& m) { m.PC = pop(m); }

// ---- the host --------------------------------------------------------------------

// The rare paths that talk to the host stay out of line, so the common
// instructions do not pay for building their text.
[[gnu::cold, gnu::noinline]] inline void writeLine(Host& host, const char* line) { host.consoleLine(line); }

[[gnu::cold, gnu::noinline]] inline void reportInvalidOpcode(Host& host, const uint8_t* memory, uint16_t pc) {
    host.modalError("Unknow opcode", "error");
    host.consoleLine(hex2(memory[static_cast<uint16_t>(pc - 1)]));
    host.consoleLine(hex2(memory[static_cast<uint16_t>(pc - 2)]));
}

// The host may look at the machine, or change it, while it runs (the error notice
// runs the event loop), so the registers are whole in the machine meanwhile.
template <class M> MARLIN_INLINE Executed logLine(M& m, Host& host, const char* line) {
    beforeHost(m);
    writeLine(host, line);
    afterHost(m);
    return Executed::Logged;
}

template <class M> MARLIN_INLINE Executed invalidOpcode(M& m, Host& host) {
    beforeHost(m);
    reportInvalidOpcode(host, &m.memory[0], m.PC);
    afterHost(m);
    m.running = 0;
    return Executed::InvalidOpcode;
}

// LD d,s for 0x40-0x7F: destination in bits 5-3, source in bits 2-0.
template <class M> MARLIN_INLINE void loadRegisterBlock(M& m, unsigned destination, unsigned source) {
    if (destination == kOperandAtHL) {
        storeGated(m, HL(m), registerByCode(m, source));
    } else {
        registerByCode(m, destination) = readOperand(m, source);
    }
}

// ---- the instructions --------------------------------------------------------------

// Every opcode outside the two regular blocks, written out.
template <uint8_t op, class M> MARLIN_INLINE Executed executeIrregular(M& m, Host& host) {
    // Laid out by hand: the families of opcodes a line each, as the opcode map groups them.
    // clang-format off
    switch (op) {
    case 0x00: break;   // NOP

    // LD rr,nn / INC rr / DEC rr / ADD HL,rr, the pair in bits 5-4
    case 0x01: case 0x11: case 0x21: case 0x31: setPairByCode(m, op >> 4, immediate16(m)); break;
    case 0x03: case 0x13: case 0x23: case 0x33:
        setPairByCode(m, op >> 4, static_cast<uint16_t>(pairByCode(m, op >> 4) + 1));
        break;
    case 0x0B: case 0x1B: case 0x2B: case 0x3B:
        setPairByCode(m, op >> 4, static_cast<uint16_t>(pairByCode(m, op >> 4) - 1));
        break;
    case 0x09: case 0x19: case 0x29: case 0x39: addToHL(m, pairByCode(m, op >> 4)); break;

    // INC r / DEC r / LD r,n, the register in bits 5-3
    case 0x04: case 0x0C: case 0x14: case 0x1C: case 0x24: case 0x2C: case 0x3C: {
        uint8_t& r = registerByCode(m, op >> 3 & 7);
        r = incremented(m, r);
        break;
    }
    case 0x05: case 0x0D: case 0x15: case 0x1D: case 0x25: case 0x2D: case 0x3D: {
        uint8_t& r = registerByCode(m, op >> 3 & 7);
        r = decremented(m, r);
        break;
    }
    case 0x06: case 0x0E: case 0x16: case 0x1E: case 0x26: case 0x2E: case 0x3E:
        registerByCode(m, op >> 3 & 7) = immediate8(m);
        break;

    // The same three on (HL), each with its own rule for the write gate.
    case 0x34: {   // INC (HL): never refused; the flags change even when the byte is dropped
        const uint16_t address = HL(m);
        storeUngated(m, address, incremented(m, m.memory[address]));
        break;
    }
    case 0x35: {   // DEC (HL): refused as a whole, flags included
        const uint16_t address = HL(m);
        if (writeGateRefuses(m, address)) break;
        storeUngated(m, address, decremented(m, m.memory[address]));
        break;
    }
    case 0x36: storeGated(m, HL(m), immediate8(m)); break;   // LD (HL),n

    // Loads and stores of A through BC, DE and HL; HL steps whether or not the store lands.
    case 0x02: storeGated(m, BC(m), m.A); break;
    case 0x12: storeGated(m, DE(m), m.A); break;
    case 0x22: storeGated(m, HL(m), m.A); setHL(m, static_cast<uint16_t>(HL(m) + 1)); break;
    case 0x32: storeGated(m, HL(m), m.A); setHL(m, static_cast<uint16_t>(HL(m) - 1)); break;
    case 0x0A: m.A = m.memory[BC(m)]; break;
    case 0x1A: m.A = m.memory[DE(m)]; break;
    case 0x2A: m.A = m.memory[HL(m)]; setHL(m, static_cast<uint16_t>(HL(m) + 1)); break;
    case 0x3A: m.A = m.memory[HL(m)]; setHL(m, static_cast<uint16_t>(HL(m) - 1)); break;

    case 0x08: {   // LD (nn),SP: each byte asks the gate on its own
        const uint16_t address = immediate16(m);
        storeGated(m, address, static_cast<uint8_t>(m.SP));
        storeGated(m, static_cast<uint16_t>(address + 1), static_cast<uint8_t>(m.SP >> 8));
        break;
    }

    case 0x07: rotateA(m, static_cast<uint8_t>(m.A << 1 | m.A >> 7), m.A & 0x80); break;        // RLCA
    case 0x0F: rotateA(m, static_cast<uint8_t>(m.A >> 1 | m.A << 7), m.A & 0x01); break;        // RRCA
    case 0x17: rotateA(m, static_cast<uint8_t>(m.A << 1 | carry(m)), m.A & 0x80); break;        // RLA
    case 0x1F: rotateA(m, static_cast<uint8_t>(m.A >> 1 | carry(m) << 7), m.A & 0x01); break;   // RRA

    // JR e and JR cc,e; an untaken one costs a cycle less.
    case 0x18: continueAt(m, static_cast<uint16_t>(m.PC + 2 + displacement(m)), 2); break;
    case 0x20: case 0x28: case 0x30: case 0x38:
        if (condition(m, op >> 3 & 3)) {
            continueAt(m, static_cast<uint16_t>(m.PC + 2 + displacement(m)), 2);
        } else {
            m.instructionCycles -= 1;
        }
        break;

    case 0x27:   // DAA: no decimal adjustment, only a note in the log
        logLine(m, host, "daa");
        setFlag(m, kFlagH, false);
        return Executed::Logged;
    case 0x2F: m.A = static_cast<uint8_t>(~m.A); setFlag(m, kFlagN, true); setFlag(m, kFlagH, true); break;  // CPL
    case 0x37: setFlag(m, kFlagN, false); setFlag(m, kFlagH, false); setFlag(m, kFlagC, true); break;        // SCF
    case 0x3F: setFlag(m, kFlagN, false); setFlag(m, kFlagH, false); setFlag(m, kFlagC, !carry(m)); break;   // CCF

    case 0x10:   // STOP: steps over its operand byte, nothing else
        return logLine(m, host, "stop");
    case 0x76:   // HALT: the CPU does not wait
        return logLine(m, host, "halt");

    // JP nn / JP cc,nn / JP (HL): the length step is 0, so the handler steps past an untaken jump itself.
    case 0xC3: continueAt(m, immediate16(m), 0); break;
    case 0xC2: case 0xCA: case 0xD2: case 0xDA:
        if (condition(m, op >> 3 & 3)) {
            continueAt(m, immediate16(m), 0);
        } else {
            m.PC = static_cast<uint16_t>(m.PC + 3);
            m.instructionCycles -= 1;
        }
        break;
    case 0xE9: continueAt(m, HL(m), 0); break;

    // CALL, RET, RETI, RST
    case 0xCD: call(m); break;
    case 0xC4: case 0xCC: case 0xD4: case 0xDC:
        if (condition(m, op >> 3 & 3)) {
            call(m);
        } else {
            m.instructionCycles -= 3;
        }
        break;
    case 0xC9: ret(m); break;
    case 0xD9: ret(m); m.IME = 1; break;
    case 0xC0: case 0xC8: case 0xD0: case 0xD8:
        if (condition(m, op >> 3 & 3)) {
            ret(m);
        } else {
            m.instructionCycles -= 3;
        }
        break;
    case 0xC7: case 0xCF: case 0xD7: case 0xDF: case 0xE7: case 0xEF: case 0xF7: case 0xFF:
        push(m, m.PC);   // RST saves its own address; RET's length step moves past it
        continueAt(m, static_cast<uint16_t>(op - 0xC7), 1);
        break;

    // PUSH and POP, the pair in bits 5-4 with AF in place of SP; F travels with all eight bits.
    case 0xC5: case 0xD5: case 0xE5:
        push(m, pairByCode(m, op >> 4 & 3));
        break;
    case 0xF5: push(m, AF(m)); break;
    case 0xC1: case 0xD1: case 0xE1:
        setPairByCode(m, op >> 4 & 3, pop(m));
        break;
    case 0xF1: {
        const uint16_t value = pop(m);
        m.A = static_cast<uint8_t>(value >> 8);
        m.F = static_cast<uint8_t>(value);
        break;
    }

    // ADD A,n ... CP n, the operation in bits 5-3 as in 0x80-0xBF.
    case 0xC6: case 0xCE: case 0xD6: case 0xDE: case 0xE6: case 0xEE: case 0xF6: case 0xFE:
        alu(m, op >> 3 & 7, immediate8(m));
        break;

    // A to and from the high page and absolute addresses. The high-page stores skip the
    // gate (it would allow 0xFF00-0xFFFF anyway) and always set the last write address.
    case 0xE0: storeUngated(m, static_cast<uint16_t>(kHighPage + immediate8(m)), m.A); break;
    case 0xE2: storeUngated(m, static_cast<uint16_t>(kHighPage + m.C), m.A); break;
    case 0xEA: storeGated(m, immediate16(m), m.A); break;
    case 0xF0: m.A = m.memory[kHighPage + immediate8(m)]; break;
    case 0xF2: m.A = m.memory[kHighPage + m.C]; break;
    case 0xFA: m.A = m.memory[immediate16(m)]; break;

    case 0xE8: m.SP = stackPointerPlusDisplacement(m); break;   // ADD SP,e
    case 0xF8: setHL(m, stackPointerPlusDisplacement(m)); break;   // LD HL,SP+e: the same sum, the same flags
    case 0xF9: m.SP = HL(m); break;

    case 0xF3: m.IME = 0; break;   // DI
    case 0xFB: m.IME = 1; break;   // EI, at once

    default:   // 0xCB and the eleven undefined opcodes
        return invalidOpcode(m, host);
    }
    // clang-format on
    return Executed::Done;
}

// Executes the instruction `op`, found at PC. `op` is a constant, so each
// instantiation keeps only its own instruction's code.
template <uint8_t op, class M> MARLIN_INLINE Executed execute(M& m, Host& host) {
    if constexpr (op >= 0x40 && op <= 0x7F && op != 0x76) {
        loadRegisterBlock(m, op >> 3 & 7, op & 7);
    } else if constexpr (op >= 0x80 && op <= 0xBF) {
        alu(m, op >> 3 & 7, readOperand(m, op & 7));
    } else {
        return executeIrregular<op>(m, host);
    }
    return Executed::Done;
}

// One instruction as the run loop drives it (stepInstruction in cpu.h reaches it too), for the
// opcode `op` found at PC.
template <uint8_t op, class M> MARLIN_INLINE Executed step(M& m, Host& host) {
    if constexpr (op == 0xCB) {
        m.instructionCycles = kCbCycles[m.memory[static_cast<uint16_t>(m.PC + 1)]];
    } else {
        m.instructionCycles = kCycles[op];
    }
    const Executed executed = execute<op>(m, host);
    m.PC = static_cast<uint16_t>(m.PC + (op == 0xCB ? 2 : kLengths[op]));
    return executed;
}

// The dispatch: one case per opcode, each with its opcode as a constant.
// clang-format off
#define MARLIN_OPCODE_ROW(X, row)                                                                                  \
    X(row + 0x0) X(row + 0x1) X(row + 0x2) X(row + 0x3) X(row + 0x4) X(row + 0x5) X(row + 0x6) X(row + 0x7)       \
    X(row + 0x8) X(row + 0x9) X(row + 0xA) X(row + 0xB) X(row + 0xC) X(row + 0xD) X(row + 0xE) X(row + 0xF)
#define MARLIN_EVERY_OPCODE(X)                                                                                     \
    MARLIN_OPCODE_ROW(X, 0x00) MARLIN_OPCODE_ROW(X, 0x10) MARLIN_OPCODE_ROW(X, 0x20) MARLIN_OPCODE_ROW(X, 0x30)   \
    MARLIN_OPCODE_ROW(X, 0x40) MARLIN_OPCODE_ROW(X, 0x50) MARLIN_OPCODE_ROW(X, 0x60) MARLIN_OPCODE_ROW(X, 0x70)   \
    MARLIN_OPCODE_ROW(X, 0x80) MARLIN_OPCODE_ROW(X, 0x90) MARLIN_OPCODE_ROW(X, 0xA0) MARLIN_OPCODE_ROW(X, 0xB0)   \
    MARLIN_OPCODE_ROW(X, 0xC0) MARLIN_OPCODE_ROW(X, 0xD0) MARLIN_OPCODE_ROW(X, 0xE0) MARLIN_OPCODE_ROW(X, 0xF0)
// clang-format on

// Loads the cycle count of the instruction at PC, executes it and steps PC.
template <class M> MARLIN_INLINE Executed stepAtPC(M& m, Host& host) {
    switch (m.memory[m.PC]) {
#define MARLIN_STEP(op) \
    case op: return step<op>(m, host);
        MARLIN_EVERY_OPCODE(MARLIN_STEP)
#undef MARLIN_STEP
    }
    __builtin_unreachable();
}

#undef MARLIN_EVERY_OPCODE
#undef MARLIN_OPCODE_ROW

}  // namespace marlin::interpreter
