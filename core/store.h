// The CPU's one way of writing a data byte, the write gate in front of it, and
// the stack that bypasses both. `M` is the machine, or the run loop's working copy
// of its registers, whose memory is the machine's.
#pragma once

#include "machine.h"

namespace marlin {

// True when a gated CPU store to `address` must be dropped: the ROM area and the
// unusable area always, object memory while STAT says the LCD reads it (bit 1),
// video RAM while it is drawing (bits 1 and 0).
template <class M> MARLIN_INLINE bool writeGateRefuses(const M& m, uint16_t address) {
    if (kRomArea.contains(address) || kUnusableArea.contains(address)) return true;
    const uint8_t stat = m.memory[kSTAT];
    if (!(stat & kStatObjectMemoryBusy)) return false;
    if (kObjectMemory.contains(address)) return true;
    if (!(stat & kStatVideoRamBusy)) return false;
    return kVideoRam.contains(address);
}

// Writes `value` at `address` as the memory map allows: nothing into the ROM area
// or the unusable area, work RAM and its echo kept in step, and any other store
// remembered as the last write address so the run loop can react to it.
template <class M> MARLIN_INLINE void storeUngated(M& m, uint16_t address, uint8_t value) {
    if (kRomArea.contains(address) || kUnusableArea.contains(address)) return;
    if (kWorkRamEchoed.contains(address)) {
        m.memory[address] = value;
        m.memory[address + kEchoDistance] = value;
        return;
    }
    if (kWorkRamTop.contains(address)) {
        m.memory[address] = value;
        return;
    }
    if (kEchoArea.contains(address)) {
        m.memory[address] = value;
        m.memory[address - kEchoDistance] = value;
        return;
    }
    m.lastWriteAddress = address;
    m.memory[address] = value;
}

// As storeUngated, after asking the write gate. Returns false when the store was refused.
template <class M> MARLIN_INLINE bool storeGated(M& m, uint16_t address, uint8_t value) {
    if (writeGateRefuses(m, address)) return false;
    storeUngated(m, address, value);
    return true;
}

// The stack lives wherever SP points, ROM area included: pushes write the memory
// image directly, with no gate, no echo and no last write address.
template <class M> MARLIN_INLINE void push(M& m, uint16_t value) {
    --m.SP;
    m.memory[m.SP] = static_cast<uint8_t>(value >> 8);
    --m.SP;
    m.memory[m.SP] = static_cast<uint8_t>(value);
}

template <class M> MARLIN_INLINE uint16_t pop(M& m) {
    const uint8_t low = m.memory[m.SP];
    const uint8_t high = m.memory[static_cast<uint16_t>(m.SP + 1)];
    m.SP = static_cast<uint16_t>(m.SP + 2);
    return pair(high, low);
}

}  // namespace marlin
