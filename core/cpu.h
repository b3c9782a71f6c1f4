// The SM83 interpreter: one instruction of the main opcode page per call.
#pragma once

#include "host.h"
#include "machine.h"

namespace marlin {

// Executes the instruction at PC on `m`. The run loop has already loaded its cycle
// count into instructionCycles and adds its length-table entry to PC afterwards, so
// a transfer of control leaves PC at its target minus that entry. The 0xCB page
// and the eleven undefined opcodes stop the machine with an error notice.
void executeOne(Machine& m, Host& host);

}  // namespace marlin
