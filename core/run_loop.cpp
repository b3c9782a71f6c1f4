#include "run_loop.h"

#include <algorithm>
#include <limits>
#include <string>
#include <type_traits>

#include "always_inline.h"
#include "cpu_execute.h"
#include "line_budget.h"
#include "renderer.h"
#include "working_registers.h"

namespace marlin {
namespace {

constexpr uint32_t kFpsWindowMs = 1000;
constexpr uint32_t kPumpIntervalMs = 1;

// True once the clock has passed `deadline`, across the clock's wrap to 0 too.
inline bool after(uint32_t now, uint32_t deadline) { return static_cast<int32_t>(now - deadline) > 0; }

RunTiming enter(Machine& m, Host& host) {
    RunTiming t;
    t.entered = true;
    t.windowsSincePicture = kPacingWindowsPerPicture;  // so that the first pass draws the picture at once
    t.pacingBudget = kPacingWindowCycles;
    t.lineBudget = 1;
    t.now = host.clockMs();
    t.pacingDeadline = t.now + kPacingWindowMs;
    t.fpsDeadline = t.now + kFpsWindowMs;
    t.lastPump = t.now;
    t.clockCountdown = kClockPollPasses;
    host.consoleLine("Initializing Register...");
    cpuRegisterReset(m);
    host.consoleLine("CPU is Running...");
    return t;
}

// The end of a pacing window: let the host run, and with Vsync on hold emulation
// until the window's wall-clock time is up, blocking rather than spinning.
MARLIN_INLINE void endPacingWindow(Host& host, RunTiming& t) {
    host.pumpMessages();
    for (;;) {
        t.now = host.clockMs();
        if (!after(t.pacingDeadline, t.now) || !host.optionChecked(Option::Vsync)) break;
        host.waitForMessages(t.pacingDeadline);
    }
    t.now = host.clockMs();
    t.lastPump = t.now;
    t.pacingDeadline = t.now + kPacingWindowMs;
}

// What the host asked for while it handled messages, kept for the top of the next pass.
struct Requests {
    unsigned restarts = 0;
    bool interrupt = false;

    bool any() const { return restarts > 0 || interrupt; }
    MARLIN_INLINE void takeFrom(Host& host) {
        for (HostRequest request; (request = host.takeRequest()) != HostRequest::None;) {
            if (request == HostRequest::Interrupt) {
                interrupt = true;  // the run ends here; asking on could hear it again and again
                return;
            }
            ++restarts;
        }
    }
};

[[gnu::cold, gnu::noinline]] void showFrameRate(Host& host, uint16_t pictures) {
    if (host.optionChecked(Option::Fps)) host.setMainCaption("Kestrel -" + std::to_string(pictures));
}

constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

// One activation of the loop. Without an observer the registers live in a working
// copy `r`, put back into the machine (beforeHost) whenever the host may run and
// taken up again after (afterHost); an observer must see the whole machine before
// every instruction, so with one the loop works on the machine itself. Every member
// function is inlined into run(), so the whole activation is locals of that one
// function, which the compiler can keep in processor registers.
template <bool kObserved> struct Activation {
    Machine& m;
    Host& host;
    const RunOptions& options;
    uint8_t* const memory;
    RunTiming t;
    std::conditional_t<kObserved, Machine&, WorkingRegisters> r;
    Requests requests;
    bool invalidOpcode = false;
    uint64_t passes = 0;
    uint64_t frames = 0;
    const uint64_t passLimit;
    const uint64_t frameLimit;
    uint64_t lastPass;       // the pass after which a limit ends the run; a frame limit may move it closer
    uint64_t clockPass = 0;  // the pass that reads the clock next
    // Most passes only advance the counters, pace and execute an instruction. The
    // others (the first, those after the host has run or an instruction has stopped
    // the machine or logged, those that read the clock, draw the picture or end the
    // run) are known a pass ahead: this is the next of them.
    uint64_t fullPass = 1;

    MARLIN_INLINE Activation(Machine& machine, Host& h, RunTiming& timing, const RunOptions& o)
        : m(machine), host(h), options(o), memory(machine.memory.data()),
          t(timing.entered ? timing : enter(machine, h)), r(machine), passLimit(o.passLimit ? o.passLimit : kNoLimit),
          frameLimit(o.frameLimit ? o.frameLimit : kNoLimit), lastPass(passLimit), clockPass(t.clockCountdown) {}

    MARLIN_INLINE RunResult run(RunTiming& timing) {
        RunResult result;
        for (;;) {
            const int32_t cycles = r.instructionCycles;  // of the instruction the previous pass executed
            if (++passes < fullPass) {
                advanceCounters(cycles);
                if (pace(cycles) && requests.restarts > 0) continue;
                executeInstruction();
                continue;
            }

            // A full pass. The running flag and the host's requests are tested at its top.
            if (!r.running) {
                --passes;
                result.reason = invalidOpcode ? StopReason::InvalidOpcode : StopReason::Stopped;
                break;
            }
            const bool restart = requests.any();
            if (restart) {
                if (requests.interrupt) {
                    --passes;
                    result.reason = StopReason::Interrupted;
                    break;
                }
                beforeHost(r);
                for (; requests.restarts > 0; --requests.restarts) t = enter(m, host);
                afterHost(r);
                clockPass = passes - 1 + t.clockCountdown;
            }
            const int32_t passCycles = r.instructionCycles;

            // Frame rate, once a second.
            const bool clockRead = passes == clockPass;
            if (clockRead) {
                clockPass = passes + kClockPollPasses;
                t.now = host.clockMs();
            }
            // The next full pass: the next clock reading or the last pass, unless the
            // host runs or a picture falls due before (then it is the next pass). With an
            // observer every pass is a full one: its runs are the slow, plain reference.
            fullPass = restart || kObserved ? passes + 1 : std::min(clockPass, lastPass);
            if (clockRead && after(t.now, t.fpsDeadline)) {
                t.fpsDeadline = t.now + kFpsWindowMs;
                beforeHost(r);
                showFrameRate(host, t.picturesThisSecond);
                afterHost(r);
                fullPass = passes + 1;
                t.picturesThisSecond = 0;
            }

            advanceCounters(passCycles);

            // The picture, on the first pass after every fourth pacing window.
            if (t.windowsSincePicture >= kPacingWindowsPerPicture) {
                t.windowsSincePicture = 0;
                renderBackground(m);
                beforeHost(r);
                host.presentFrame(m.shades.data(), memory[kBGP]);
                afterHost(r);
                fullPass = passes + 1;
                ++t.picturesThisSecond;
                if (++frames >= frameLimit && passes < lastPass) lastPass = passes;
            }

            if (pace(passCycles) && requests.restarts > 0) continue;
            executeInstruction();

            // A limit ends the run after this pass's instruction, with one last look at
            // the host's messages so that it can hand on what the run produced. A machine
            // that has just stopped itself says so instead, at the top of the next pass.
            if (passes >= lastPass && r.running) {
                beforeHost(r);
                host.pumpMessages();
                result.reason = passes >= passLimit ? StopReason::PassLimit : StopReason::FrameLimit;
                break;
            }
            // Menus, dialogs and debug windows run here, between two instructions, about once a millisecond.
            if (clockRead && t.now - t.lastPump >= kPumpIntervalMs) {
                t.lastPump = t.now;
                beforeHost(r);
                host.pumpMessages();
                requests.takeFrom(host);
                afterHost(r);
                fullPass = passes + 1;
            }
        }
        beforeHost(r);  // the machine is whole again when the run returns
        t.clockCountdown = static_cast<unsigned>(clockPass - passes);
        timing = t;
        result.passes = passes;
        result.frames = frames;
        return result;
    }

    // Steps every pass takes, on the cycles of the instruction the previous pass executed.
    MARLIN_INLINE void advanceCounters(int32_t cycles) {
        // LY counts 0..154 while the LCD is on; 154 shows for one pass, then the wrap
        // withdraws the V-blank request.
        t.lineBudget -= cycles;
        if (memory[kLCDC] & kLcdcOn) {
            const uint8_t ly = memory[kLY];
            if (ly >= 154) {
                memory[kLY] = 0;
                memory[kIF] &= ~kIfVBlank;
            } else {
                if (ly == 144 && r.IME) memory[kIF] |= kIfVBlank;
                if (t.lineBudget <= 0) {
                    t.lineBudget = budgetAfterLine(t.lineBudget);
                    memory[kLY] = static_cast<uint8_t>(ly + 1);
                }
            }
        }

        // STAT's match bit tracks LY = LYC on every pass, LCD on or off.
        if (memory[kLY] == memory[kLYC]) {
            memory[kSTAT] |= kStatMatch;
        } else {
            memory[kSTAT] &= ~kStatMatch;
        }

        // DIV: any CPU store to it restarts the divider.
        if (r.lastWriteAddress == kDIV) {
            r.dividerCount = 0;
            r.lastWriteAddress = 0;
        }
        r.dividerCount = static_cast<uint16_t>(r.dividerCount + cycles);
        memory[kDIV] = static_cast<uint8_t>(r.dividerCount >> 4);

        // The timer: TAC picks the period only when enabled with bit 0 set; the count
        // runs whatever TAC holds, and TIMA advances only when it meets the period exactly.
        const uint8_t tac = memory[kTAC];
        if ((tac & kTacSelects) == kTacSelects) r.timerPeriod = tac & kTacShortPeriod ? 0x1000 : 0x10000;
        t.timerCount += static_cast<uint32_t>(cycles);
        if (t.timerCount == r.timerPeriod) {
            ++memory[kTIMA];
            t.timerCount = 0;
            // With interrupts enabled, an overflow to 0 raises the timer request and any other tick withdraws it.
            if (r.IME) {
                if (memory[kTIMA] == 0) {
                    memory[kIF] |= kIfTimer;
                } else {
                    memory[kIF] &= ~kIfTimer;
                }
            }
        }
    }

    // Pacing: true when this pass ends a window, which lets the host run and with
    // Vsync on waits for the wall clock. The pass after is a full one.
    MARLIN_INLINE bool pace(int32_t cycles) {
        t.pacingBudget -= cycles;
        r.instructionCycles = 0;
        if (t.pacingBudget > 0) return false;
        ++t.windowsSincePicture;
        // LY pauses for about 274 cycles after each window, less the overshoot.
        t.lineBudget = budgetAfterWindow(t.pacingBudget);
        t.pacingBudget += kPacingWindowCycles;
        beforeHost(r);
        endPacingWindow(host, t);
        requests.takeFrom(host);
        afterHost(r);
        // A restart asked for now must not let the old program's next instruction run
        // on the freshly reset memory: the caller skips it. An interruption lets the
        // pass finish, so that a run carried on later takes exactly the passes it would have.
        fullPass = passes + 1;
        return true;
    }

    // The instruction: fetched, executed and PC stepped. One that stopped the machine
    // or logged a line makes the next pass a full one.
    MARLIN_INLINE Executed executeInstruction() {
        if constexpr (kObserved) options.observer->beforeInstruction(m);
        const Executed executed = interpreter::stepAtPC(r, host);
        if (executed != Executed::Done) {
            fullPass = passes + 1;
            if (executed == Executed::InvalidOpcode) invalidOpcode = true;
        }
        return executed;
    }
};

}  // namespace

RunResult runLoop(Machine& m, Host& host, const RunOptions& options) {
    RunTiming fresh;
    return runLoop(m, host, fresh, options);
}

RunResult runLoop(Machine& m, Host& host, RunTiming& timing, const RunOptions& options) {
    if (options.observer) return Activation<true>(m, host, timing, options).run(timing);
    return Activation<false>(m, host, timing, options).run(timing);
}

}  // namespace marlin
