#include "run_loop.h"

#include <limits>
#include <string>
#include <type_traits>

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
    t.windowsSincePicture = kPacingWindowsPerPicture;   // so that the first pass draws the picture at once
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
inline void endPacingWindow(Host& host, RunTiming& t) {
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
    bool any = false;   // either of the above, tested on every pass

    void takeFrom(Host& host) {
        for (HostRequest request; (request = host.takeRequest()) != HostRequest::None;) {
            any = true;
            if (request == HostRequest::Interrupt) {
                interrupt = true;   // the run ends here; asking on could hear it again and again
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

// The loop, once with an observer and once without, so that a run without one
// does not test for it on every pass. Without one the registers live in a working
// copy `r` and the timing in `t`, locals that only the loop sees; the host sees
// the machine through interpreter::callHost, which puts the registers back around
// each call. An observer must see the whole machine before every instruction, so
// with one the loop works on the machine itself.
template <bool kObserved>
RunResult run(Machine& m, Host& host, RunTiming& timing, const RunOptions& options) {
    using interpreter::callHost;
    uint8_t* const memory = m.memory.data();
    RunTiming t = timing.entered ? timing : enter(m, host);
    std::conditional_t<kObserved, Machine&, WorkingRegisters> r(m);
    RunResult result;
    uint64_t passes = 0, frames = 0;
    Requests requests;
    bool invalidOpcode = false;
    const uint64_t passLimit = options.passLimit ? options.passLimit : kNoLimit;
    const uint64_t frameLimit = options.frameLimit ? options.frameLimit : kNoLimit;
    uint64_t lastPass = passLimit;   // the pass after which a limit ends the run; a frame limit may move it closer
    // The running flag and the host's requests change only while the host runs or when
    // an instruction stops the machine: set after each, so that a pass tests one flag.
    bool attention = true;

    for (;;) {
        if (attention) {
            attention = false;
            if (!r.running) {
                result.reason = invalidOpcode ? StopReason::InvalidOpcode : StopReason::Stopped;
                break;
            }
            if (requests.any) {
                if (requests.interrupt) {
                    result.reason = StopReason::Interrupted;
                    break;
                }
                for (; requests.restarts > 0; --requests.restarts) callHost(r, [&] { t = enter(m, host); });
                requests.any = false;
            }
        }
        ++passes;
        const int32_t cycles = r.instructionCycles;   // of the instruction the previous pass executed

        // Frame rate, once a second.
        const bool clockRead = --t.clockCountdown == 0;
        if (clockRead) {
            t.clockCountdown = kClockPollPasses;
            t.now = host.clockMs();
            if (after(t.now, t.fpsDeadline)) {
                t.fpsDeadline = t.now + kFpsWindowMs;
                callHost(r, [&host, pictures = t.picturesThisSecond] { showFrameRate(host, pictures); });
                attention = true;
                t.picturesThisSecond = 0;
            }
        }

        // LY counts 0..154 while the LCD is on; 154 shows for one pass, then the wrap
        // withdraws the V-blank request.
        t.lineBudget -= cycles;
        if (memory[kLCDC] & kLcdcOn) {
            const uint8_t ly = memory[kLY];
            if (ly >= 154) [[unlikely]] {
                memory[kLY] = 0;
                memory[kIF] &= ~kIfVBlank;
            } else {
                if (ly == 144 && r.IME) [[unlikely]] memory[kIF] |= kIfVBlank;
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

        if (t.windowsSincePicture >= kPacingWindowsPerPicture) {
            t.windowsSincePicture = 0;
            renderBackground(m);
            callHost(r, [&] { host.presentFrame(m.shades.data(), memory[kBGP]); });
            attention = true;
            ++t.picturesThisSecond;
            if (++frames >= frameLimit && passes < lastPass) lastPass = passes;
        }

        t.pacingBudget -= cycles;
        r.instructionCycles = 0;
        if (t.pacingBudget <= 0) {
            ++t.windowsSincePicture;
            // LY pauses for about 274 cycles after each window, less the overshoot.
            t.lineBudget = budgetAfterWindow(t.pacingBudget);
            t.pacingBudget += kPacingWindowCycles;
            callHost(r, [&] {
                endPacingWindow(host, t);
                requests.takeFrom(host);
            });
            attention = true;
            // A restart asked for while the host ran must not let the old program's
            // next instruction run on the freshly reset memory.
            if (requests.any) continue;
        }

        if constexpr (kObserved) options.observer->beforeInstruction(m);
        const Executed executed = interpreter::stepAtPC(r, host);
        if (executed != Executed::Done) {
            attention = true;
            if (executed == Executed::InvalidOpcode) invalidOpcode = true;
        }

        // A limit ends the run after this pass's instruction, with one last look at
        // the host's messages so that it can hand on what the run produced. A machine
        // that has just stopped itself says so instead, at the top of the next pass.
        if (passes >= lastPass && r.running) {
            callHost(r, [&] { host.pumpMessages(); });
            result.reason = passes >= passLimit ? StopReason::PassLimit : StopReason::FrameLimit;
            break;
        }
        // Menus, dialogs and debug windows run here, between two instructions, about once a millisecond.
        if (clockRead && t.now - t.lastPump >= kPumpIntervalMs) {
            t.lastPump = t.now;
            callHost(r, [&] {
                host.pumpMessages();
                requests.takeFrom(host);
            });
            attention = true;
        }
    }
    if constexpr (!kObserved) r.putBack();
    timing = t;
    result.passes = passes;
    result.frames = frames;
    return result;
}

}  // namespace

RunResult runLoop(Machine& m, Host& host, const RunOptions& options) {
    RunTiming fresh;
    return runLoop(m, host, fresh, options);
}

RunResult runLoop(Machine& m, Host& host, RunTiming& timing, const RunOptions& options) {
    return options.observer ? run<true>(m, host, timing, options) : run<false>(m, host, timing, options);
}

}  // namespace marlin
