// The SM83 interpreter: one instruction of the main opcode page per call.
#pragma once

#include "host.h"
#include "machine.h"

namespace marlin {

enum class Executed {
    Done,
    Logged,         // done, and a line went to the console (DAA, HALT, STOP): the host has run
    InvalidOpcode,  // the machine has been stopped and the user told
};

// Executes the instruction at PC on `m`. The run loop has already loaded its cycle
// count into instructionCycles and adds its length-table entry to PC afterwards, so
// a transfer of control leaves PC at its target minus that entry. The 0xCB page
// and the eleven undefined opcodes stop the machine with an error notice.
Executed executeOne(Machine& m, Host& host);

// One instruction as the run loop drives it: its cycle count loaded into
// instructionCycles (0xCB takes the 0xCB page's count), executed, and PC stepped
// by the length-table entry of the opcode that was fetched (2 for 0xCB).
Executed stepInstruction(Machine& m, Host& host);

}  // namespace marlin
