// The machine state as one JSON object, for scripts that check what a ROM did.
#pragma once

#include <cstdint>
#include <string>

#include "core/machine.h"

namespace marlin::headless {

// Registers and bookkeeping as numbers, "instructions" (passes run) and "frames"
// (pictures drawn), "memory" as 131,072 upper-case hex digits from address 0 and
// "shade" as 23,040 digits 0-3, row-major.
std::string stateJson(const Machine& m, uint64_t instructions, uint64_t frames);

}  // namespace marlin::headless
