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
// A picture is drawn once every this many pacing windows.
constexpr uint8_t kPacingWindowsPerPicture = 4;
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
    uint64_t passLimit = 0;                   // return after this many passes; 0 for no limit
    uint64_t frameLimit = 0;                  // return after the pass that drew this many pictures; 0 for no limit
    InstructionObserver* observer = nullptr;  // sees every instruction before it executes
};

// Why a run returned. Only the running flag's two causes leave it clear: a limit or
// an interruption returns with the machine ready to carry on.
enum class StopReason {
    PassLimit,
    FrameLimit,
    Stopped,        // the running flag was found clear (Exit, or the window closed)
    InvalidOpcode,  // the ROM reached an opcode the CPU does not execute, which cleared the flag
    Interrupted,    // the host asked the loop to return
};

struct RunResult {
    StopReason reason = StopReason::Stopped;
    uint64_t passes = 0;  // instructions executed
    uint64_t frames = 0;  // pictures drawn
};

// What an activation keeps between passes, apart from the machine itself. Entering
// the loop starts it afresh; a run that returns leaves it as it stood, so that a
// later run can carry on exactly as if there had been no pause.
struct RunTiming {
    bool entered = false;
    int32_t lineBudget = 0;    // cycles left before LY advances
    int32_t pacingBudget = 0;  // cycles left in the pacing window
    uint32_t timerCount = 0;   // cycles counted towards the timer period
    uint8_t windowsSincePicture = 0;
    uint16_t picturesThisSecond = 0;
    uint32_t pacingDeadline = 0;  // clock readings, in the host's wrapping milliseconds
    uint32_t fpsDeadline = 0;
    uint32_t now = 0;  // the latest clock reading
    uint32_t lastPump = 0;
    unsigned clockCountdown = 0;  // passes until the clock is read again
};

// Enters the loop: two console lines around the CPU register reset, and the timing
// from the start. Then runs passes until the running flag is found clear at the top
// of one, a limit is reached or the host interrupts. The host's message handling
// may enter the loop again; the inner activation owns the machine until it returns.
RunResult runLoop(Machine& m, Host& host, const RunOptions& options = {});

// As above, but carries on from `timing` when it has been entered, and leaves the
// activation's timing in it on return.
RunResult runLoop(Machine& m, Host& host, RunTiming& timing, const RunOptions& options);

}  // namespace marlin
