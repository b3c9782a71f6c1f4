// Per-opcode constants the run loop applies around every instruction.
#pragma once

#include <array>
#include <cstdint>

namespace marlin {

using OpcodeTable = std::array<uint8_t, 256>;

// Machine cycles of each main-page opcode; a conditional transfer's entry is its
// taken count (the handler lowers it when the condition fails). Undefined opcodes hold 0.
extern const OpcodeTable kCycles;

// Machine cycles of the 0xCB-page instructions, looked up by the byte after 0xCB.
extern const OpcodeTable kCbCycles;

// What the run loop adds to PC after an instruction: its length in bytes, or 0 for
// the absolute jumps, 0xCB and the undefined opcodes.
extern const OpcodeTable kLengths;

}  // namespace marlin
