#include "run_loop.h"

#include <string>

#include "cpu.h"
#include "renderer.h"

namespace marlin {
namespace {

constexpr uint32_t kFpsWindowMs = 1000;
constexpr uint32_t kPumpIntervalMs = 1;
constexpr int kPassesPerRender = 4;   // pacing windows per picture

// The line budget's two reloads add a fractional cycle count in floating point
// and truncate toward zero; the budget is never positive when they happen.
inline int32_t truncatedSum(int32_t budget, double cycles) { return static_cast<int32_t>(budget + cycles); }
constexpr double kCyclesPerLine = 1.714453125;
constexpr double kCyclesAfterWindow = 274.3125;

// The state one activation keeps between passes; each entry starts it afresh.
struct Timing {
    int32_t lineBudget;       // cycles left before LY advances
    int32_t pacingBudget;     // cycles left in the pacing window
    uint32_t timerCount;      // cycles counted towards the timer period
    uint8_t renderCounter;    // pacing windows since the last picture
    uint16_t frameCount;      // pictures since the frame rate was last shown
    uint32_t pacingDeadline;
    uint32_t fpsDeadline;
    uint32_t now;             // the latest clock reading
    uint32_t lastPump;
    unsigned clockCountdown;  // passes until the clock is read again
};

Timing enter(Machine& m, Host& host) {
    Timing t{};
    t.renderCounter = kPassesPerRender;   // so the first pass draws the picture at once
    t.frameCount = 0;
    t.pacingBudget = kPacingWindowCycles;
    t.lineBudget = 1;
    t.timerCount = 0;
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
void endPacingWindow(Host& host, Timing& t) {
    host.pumpMessages();
    for (;;) {
        t.now = host.clockMs();
        if (t.now >= t.pacingDeadline || !host.optionChecked(Option::Vsync)) break;
        host.waitForMessages(t.pacingDeadline);
    }
    t.now = host.clockMs();
    t.lastPump = t.now;
    t.pacingDeadline = t.now + kPacingWindowMs;
}

}  // namespace

RunResult runLoop(Machine& m, Host& host, const RunOptions& options) {
    uint8_t* const memory = m.memory.data();
    Timing t = enter(m, host);
    RunResult result;

    while (m.running) {
        while (options.restartRequests && *options.restartRequests > 0) {
            --*options.restartRequests;
            t = enter(m, host);
        }
        ++result.passes;
        const int32_t cycles = m.instructionCycles;   // of the instruction the previous pass executed

        // Frame rate, once a second.
        const bool clockRead = --t.clockCountdown == 0;
        if (clockRead) {
            t.clockCountdown = kClockPollPasses;
            t.now = host.clockMs();
            if (t.now > t.fpsDeadline) {
                t.fpsDeadline = t.now + kFpsWindowMs;
                if (host.optionChecked(Option::Fps)) host.setMainCaption("Kestrel -" + std::to_string(t.frameCount));
                t.frameCount = 0;
            }
        }

        // LY counts 0..154 while the LCD is on; 154 shows for one pass, then the wrap
        // withdraws the V-blank request.
        t.lineBudget -= cycles;
        if (memory[kLCDC] & 0x80) {
            if (memory[kLY] >= 154) {
                memory[kLY] = 0;
                memory[kIF] &= ~0x01;
            } else {
                if (m.IME && memory[kLY] == 144) memory[kIF] |= 0x01;
                if (t.lineBudget <= 0) {
                    t.lineBudget = truncatedSum(t.lineBudget, kCyclesPerLine);
                    ++memory[kLY];
                }
            }
        }

        // STAT bit 1 tracks LY = LYC on every pass, LCD on or off.
        if (memory[kLY] == memory[kLYC]) {
            memory[kSTAT] |= 0x02;
        } else {
            memory[kSTAT] &= ~0x02;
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
        if ((tac & 0x05) == 0x05) m.timerPeriod = tac & 0x02 ? 0x1000 : 0x10000;
        t.timerCount += static_cast<uint32_t>(cycles);
        if (t.timerCount == m.timerPeriod) {
            ++memory[kTIMA];
            t.timerCount = 0;
            // With interrupts enabled, an overflow to 0 raises the timer request and any other tick withdraws it.
            if (m.IME) {
                if (memory[kTIMA] == 0) {
                    memory[kIF] |= 0x04;
                } else {
                    memory[kIF] &= ~0x04;
                }
            }
        }

        if (t.renderCounter >= kPassesPerRender) {
            t.renderCounter = 0;
            renderBackground(m);
            host.presentFrame(m.shades.data(), memory[kBGP]);
            ++t.frameCount;
        }

        t.pacingBudget -= cycles;
        m.instructionCycles = 0;
        if (t.pacingBudget <= 0) {
            ++t.renderCounter;
            // LY pauses for about 274 cycles after each window, less the overshoot.
            t.lineBudget = truncatedSum(t.pacingBudget, kCyclesAfterWindow);
            t.pacingBudget += kPacingWindowCycles;
            endPacingWindow(host, t);
            // A restart asked for while the host ran must not let the old program's
            // next instruction run on the freshly reset memory.
            if (options.restartRequests && *options.restartRequests > 0) continue;
        }

        if (options.observer) options.observer->beforeInstruction(m);
        stepInstruction(m, host);

        // Menus, dialogs and debug windows run here, between two instructions, about once a millisecond.
        if (options.passLimit && result.passes >= options.passLimit) {
            host.pumpMessages();
            break;
        }
        if (clockRead && t.now - t.lastPump >= kPumpIntervalMs) {
            t.lastPump = t.now;
            host.pumpMessages();
        }
    }
    return result;
}

}  // namespace marlin
