// The CPU's one way of writing a data byte, and the stack that bypasses it.
#pragma once

#include "machine.h"

namespace marlin {

// Writes `value` at `address` as the memory map allows: nothing into the ROM area
// or the unusable area, work RAM and its echo kept in step, and any other store
// remembered as the last write address so the run loop can react to it.
inline void storeUngated(Machine& m, uint16_t address, uint8_t value) {
    if (address < 0x8000) return;
    if (address >= 0xFEA0 && address <= 0xFEFF) return;
    if (address >= 0xC000 && address <= 0xDDFF) {
        m.memory[address] = value;
        m.memory[address + 0x2000] = value;
        return;
    }
    if (address >= 0xDE00 && address <= 0xDFFF) {   // the top of work RAM has no echo
        m.memory[address] = value;
        return;
    }
    if (address >= 0xE000 && address <= 0xFDFF) {
        m.memory[address] = value;
        m.memory[address - 0x2000] = value;
        return;
    }
    m.lastWriteAddress = address;
    m.memory[address] = value;
}

// As storeUngated, after asking the write gate. Returns false when the store was refused.
inline bool storeGated(Machine& m, uint16_t address, uint8_t value) {
    if (writeGateRefuses(m, address)) return false;
    storeUngated(m, address, value);
    return true;
}

// The stack lives wherever SP points, ROM area included: pushes write the memory
// image directly, with no gate, no echo and no last write address.
inline void push(Machine& m, uint16_t value) {
    --m.SP;
    m.memory[m.SP] = static_cast<uint8_t>(value >> 8);
    --m.SP;
    m.memory[m.SP] = static_cast<uint8_t>(value);
}

inline uint16_t pop(Machine& m) {
    const uint8_t low = m.memory[m.SP];
    const uint8_t high = m.memory[static_cast<uint16_t>(m.SP + 1)];
    m.SP = static_cast<uint16_t>(m.SP + 2);
    return pair(high, low);
}

}  // namespace marlin
