// The emulator's heartbeat: one instruction per pass, with LY, STAT's match bit,
// DIV, the timer, the picture and the wall-clock pacing advanced around it.
#pragma once

#include <cstdint>

#include "host.h"
#include "machine.h"

namespace marlin {

// Machine cycles in one pacing window, run in (at least) 4 ms of wall time with Vsync on.
constexpr int32_t kPacingWindowCycles = 16384;
constexpr uint32_t kPacingWindowMs = 4;
// The clock is read every this many passes, not on every one: a clock read costs
// more than a typical instruction, and nothing the ROM sees depends on it.
constexpr unsigned kClockPollPasses = 64;

class InstructionObserver {
public:
    // Called on every pass just before the instruction at PC executes.
    virtual void beforeInstruction(const Machine& m) = 0;

protected:
    ~InstructionObserver() = default;
};

struct RunOptions {
    uint64_t passLimit = 0;                     // return after this many passes; 0 runs until the flag clears
    InstructionObserver* observer = nullptr;    // sees every instruction before it executes
    unsigned* restartRequests = nullptr;        // restarts asked for and not made yet: at the top of a
                                                // pass each one starts the loop over as if just entered
};

struct RunResult {
    uint64_t passes = 0;   // instructions executed
};

// Resets the CPU registers, then runs passes until the running flag is found clear
// at the top of one (or the pass limit is reached). The host's message handling
// may enter the run loop again; the inner activation owns the machine until it returns.
RunResult runLoop(Machine& m, Host& host, const RunOptions& options = {});

}  // namespace marlin
