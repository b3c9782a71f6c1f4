#include "run_loop.h"

#include <string>

#include "cpu.h"
#include "line_budget.h"
#include "renderer.h"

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
void endPacingWindow(Host& host, RunTiming& t) {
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
    void takeFrom(Host& host) {
        for (HostRequest request; (request = host.takeRequest()) != HostRequest::None;) {
            if (request == HostRequest::Interrupt) {
                interrupt = true;   // the run ends here; asking on could hear it again and again
                return;
            }
            ++restarts;
        }
    }
};

}  // namespace

RunResult runLoop(Machine& m, Host& host, const RunOptions& options) {
    RunTiming fresh;
    return runLoop(m, host, fresh, options);
}

RunResult runLoop(Machine& m, Host& host, RunTiming& timing, const RunOptions& options) {
    uint8_t* const memory = m.memory.data();
    RunTiming t = timing.entered ? timing : enter(m, host);
    RunResult result;
    Requests requests;
    bool invalidOpcode = false;

    for (;;) {
        if (!m.running) {
            result.reason = invalidOpcode ? StopReason::InvalidOpcode : StopReason::Stopped;
            break;
        }
        if (requests.any()) {
            if (requests.interrupt) {
                result.reason = StopReason::Interrupted;
                break;
            }
            for (; requests.restarts > 0; --requests.restarts) t = enter(m, host);
        }
        ++result.passes;
        const int32_t cycles = m.instructionCycles;   // of the instruction the previous pass executed

        // Frame rate, once a second.
        const bool clockRead = --t.clockCountdown == 0;
        if (clockRead) {
            t.clockCountdown = kClockPollPasses;
            t.now = host.clockMs();
            if (after(t.now, t.fpsDeadline)) {
                t.fpsDeadline = t.now + kFpsWindowMs;
                if (host.optionChecked(Option::Fps)) {
                    host.setMainCaption("Kestrel -" + std::to_string(t.picturesThisSecond));
                }
                t.picturesThisSecond = 0;
            }
        }

        // LY counts 0..154 while the LCD is on; 154 shows for one pass, then the wrap
        // withdraws the V-blank request.
        t.lineBudget -= cycles;
        if (memory[kLCDC] & kLcdcOn) {
            if (memory[kLY] >= 154) {
                memory[kLY] = 0;
                memory[kIF] &= ~kIfVBlank;
            } else {
                if (m.IME && memory[kLY] == 144) memory[kIF] |= kIfVBlank;
                if (t.lineBudget <= 0) {
                    t.lineBudget = budgetAfterLine(t.lineBudget);
                    ++memory[kLY];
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
        if (m.lastWriteAddress == kDIV) {
            m.dividerCount = 0;
            m.lastWriteAddress = 0;
        }
        m.dividerCount = static_cast<uint16_t>(m.dividerCount + cycles);
        memory[kDIV] = static_cast<uint8_t>(m.dividerCount >> 4);

        // The timer: TAC picks the period only when enabled with bit 0 set; the count
        // runs whatever TAC holds, and TIMA advances only when it meets the period exactly.
        const uint8_t tac = memory[kTAC];
        if ((tac & kTacSelects) == kTacSelects) m.timerPeriod = tac & kTacShortPeriod ? 0x1000 : 0x10000;
        t.timerCount += static_cast<uint32_t>(cycles);
        if (t.timerCount == m.timerPeriod) {
            ++memory[kTIMA];
            t.timerCount = 0;
            // With interrupts enabled, an overflow to 0 raises the timer request and any other tick withdraws it.
            if (m.IME) {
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
            host.presentFrame(m.shades.data(), memory[kBGP]);
            ++t.picturesThisSecond;
            ++result.frames;
        }

        t.pacingBudget -= cycles;
        m.instructionCycles = 0;
        if (t.pacingBudget <= 0) {
            ++t.windowsSincePicture;
            // LY pauses for about 274 cycles after each window, less the overshoot.
            t.lineBudget = budgetAfterWindow(t.pacingBudget);
            t.pacingBudget += kPacingWindowCycles;
            endPacingWindow(host, t);
            requests.takeFrom(host);
            // A restart asked for while the host ran must not let the old program's
            // next instruction run on the freshly reset memory.
            if (requests.any()) continue;
        }

        if (options.observer) options.observer->beforeInstruction(m);
        if (stepInstruction(m, host) == Executed::InvalidOpcode) invalidOpcode = true;

        // A limit ends the run after this pass's instruction, with one last look at
        // the host's messages so that it can hand on what the run produced. A machine
        // that has just stopped itself says so instead, at the top of the next pass.
        const bool passLimit = options.passLimit && result.passes >= options.passLimit;
        const bool frameLimit = options.frameLimit && result.frames >= options.frameLimit;
        if ((passLimit || frameLimit) && m.running) {
            host.pumpMessages();
            result.reason = passLimit ? StopReason::PassLimit : StopReason::FrameLimit;
            break;
        }
        // Menus, dialogs and debug windows run here, between two instructions, about once a millisecond.
        if (clockRead && t.now - t.lastPump >= kPumpIntervalMs) {
            t.lastPump = t.now;
            host.pumpMessages();
            requests.takeFrom(host);
        }
    }
    timing = t;
    return result;
}

}  // namespace marlin
