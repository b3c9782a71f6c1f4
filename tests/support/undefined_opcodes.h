// The eleven opcodes the CPU leaves undefined. Each stops the machine with "Unknow
// opcode", takes no cycles and has no length; the CB prefix stops it too, since no
// instruction of its page is carried out.
#pragma once

#include <cstdint>

namespace marlin::testing {

inline constexpr uint8_t kUndefinedOpcodes[] = {0xD3, 0xDB, 0xDD, 0xE3, 0xE4, 0xEB, 0xEC, 0xED, 0xF4, 0xFC, 0xFD};
inline constexpr uint8_t kPrefixCB = 0xCB;

}  // namespace marlin::testing
