#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "core/run_loop.h"
#include "demo/assembler.h"
#include "fake_host.h"
#include "tiny_roms.h"

namespace marlin {
namespace {

// The registers the run loop services, as the instruction of a pass finds them.
struct PassSample {
    uint16_t pc;
    uint8_t ly, interruptFlags, stat, div, tima;
};

class Sampler : public InstructionObserver {
public:
    std::vector<PassSample> samples;  // [0] is pass 1

    void beforeInstruction(const Machine& m) override {
        const auto& mem = m.memory;
        samples.push_back({m.PC, mem[kLY], mem[kIF], mem[kSTAT], mem[kDIV], mem[kTIMA]});
    }
};

// The fake host with hooks on the calls whose timing matters here.
class ScriptedHost : public testing::FakeHost {
public:
    std::function<void()> onFpsQuery;
    std::vector<uint32_t> waitDeadlines;
    std::vector<int> framesAtFpsQuery;  // frames presented when each frame-rate window closed

    void waitForMessages(uint32_t deadlineMs) override {
        waitDeadlines.push_back(deadlineMs);
        FakeHost::waitForMessages(deadlineMs);
    }
    bool optionChecked(Option option) override {
        const bool checked = FakeHost::optionChecked(option);
        if (option == Option::Fps) {
            framesAtFpsQuery.push_back(frames);
            if (onFpsQuery) onFpsQuery();
        }
        return checked;
    }
};

// A machine straight after a memory reset: the ROM is all zero, so from 0x0100 on
// it executes NOPs (one cycle each) unless a test places a program.
struct Rig {
    Machine m;
    ScriptedHost host;
    Sampler sampler;

    Rig() { memoryReset(m); }

    void place(uint16_t address, std::initializer_list<uint8_t> bytes) {
        for (uint8_t byte : bytes) m.memory[address++] = byte;
    }
    RunResult run(uint64_t passLimit = 0) {
        RunOptions options;
        options.passLimit = passLimit;
        options.observer = &sampler;
        return runLoop(m, host, options);
    }
    const PassSample& pass(std::size_t n) const { return sampler.samples.at(n - 1); }
};

constexpr uint8_t kNop = 0x00, kEi = 0xFB;
using testing::kSpin;  // JR -2: three cycles, repeated for ever at the same address

// The pass whose pacing step crosses `cycles` when the first pass costs 15 cycles
// (the count the register reset leaves) and every later one `perPass`.
uint64_t passReaching(int64_t cycles, int64_t perPass) {
    uint64_t pass = 1;
    for (int64_t total = 15; total < cycles; total += perPass) ++pass;
    return pass;
}

TEST(RunLoop, EntryLogsAroundTheRegisterResetAndDrawsOnTheFirstPass) {
    auto rig = std::make_unique<Rig>();
    rig->m.A = 0x77;
    rig->m.running = 0;  // a stopped machine runs again: the entry sets the flag
    const RunResult result = rig->run(1);

    EXPECT_EQ(rig->host.console, (std::vector<std::string>{"Initializing Register...", "CPU is Running..."}));
    EXPECT_EQ(result.passes, 1u);
    EXPECT_EQ(rig->pass(1).pc, 0x0100);
    EXPECT_EQ(rig->m.A, 0x01);
    EXPECT_EQ(rig->m.PC, 0x0101);
    EXPECT_EQ(rig->host.frames, 1);
    EXPECT_EQ(rig->host.lastBgp, 0xFC);
}

TEST(RunLoop, DrawsAgainOnlyAfterFourPacingWindows) {
    const uint64_t fourthWindowEnds = passReaching(4 * kPacingWindowCycles, 3);
    for (const auto& [passes, frames] : {std::pair{fourthWindowEnds, 1}, std::pair{fourthWindowEnds + 1, 2}}) {
        auto rig = std::make_unique<Rig>();
        rig->place(0x0100, kSpin);
        rig->run(passes);
        EXPECT_EQ(rig->host.frames, frames) << "after " << passes << " passes";
    }
}

TEST(RunLoop, LineCounterCountsTo154AndShowsItForOnePass) {
    auto rig = std::make_unique<Rig>();
    rig->run(320);
    // LY goes 0 -> 1 on the first pass, then one line per pass; 154 wraps to 0.
    for (std::size_t n = 1; n <= 320; ++n) ASSERT_EQ(rig->pass(n).ly, n % 155) << "pass " << n;
    EXPECT_EQ(rig->pass(154).ly, 154);
    EXPECT_EQ(rig->pass(155).ly, 0);
}

TEST(RunLoop, LineCounterPausesAfterAPacingWindow) {
    // The window ends with no overshoot for NOPs and with 2 cycles over for JR; the
    // line budget restarts at 274 less the overshoot, one pass per NOP or 3 cycles per JR.
    const struct {
        std::initializer_list<uint8_t> program;
        int cyclesPerPass;
        uint64_t passesHeld;
    } cases[] = {{{kNop}, 1, 274}, {kSpin, 3, 91}};
    for (const auto& c : cases) {
        auto rig = std::make_unique<Rig>();
        rig->place(0x0100, c.program);
        const uint64_t windowEnds = passReaching(kPacingWindowCycles, c.cyclesPerPass);
        rig->run(windowEnds + c.passesHeld + 10);
        const uint8_t held = rig->pass(windowEnds).ly;
        EXPECT_EQ(held, windowEnds % 155);
        for (uint64_t n = windowEnds; n < windowEnds + c.passesHeld; ++n) {
            ASSERT_EQ(rig->pass(n).ly, held) << "pass " << n;
        }
        EXPECT_EQ(rig->pass(windowEnds + c.passesHeld).ly, held + 1);
    }
}

TEST(RunLoop, LineCounterFreezesWhileTheLcdIsOff) {
    auto rig = std::make_unique<Rig>();
    rig->place(0x0100, {0x3E, 0x11, 0xE0, 0x40});  // LD A,0x11; LDH (LCDC),A
    rig->place(0x0104, kSpin);
    rig->run(400);
    EXPECT_EQ(rig->pass(2).ly, 2);
    for (std::size_t n = 3; n <= 400; ++n) ASSERT_EQ(rig->pass(n).ly, 2) << "pass " << n;
}

TEST(RunLoop, VBlankRequestIsRaisedAt144OnlyWithImeAndWithdrawnAtTheWrap) {
    for (const bool enableInterrupts : {true, false}) {
        auto rig = std::make_unique<Rig>();
        rig->place(0x0100, {enableInterrupts ? kEi : kNop});
        rig->run(320);
        for (std::size_t n = 1; n <= 320; ++n) {
            const bool expected = enableInterrupts && n % 155 >= 145;  // from LY = 144 up to the wrap
            ASSERT_EQ((rig->pass(n).interruptFlags & 0x01) != 0, expected)
                << "pass " << n << " EI " << enableInterrupts;
        }
    }
}

TEST(RunLoop, StatMatchBitFollowsLycAndLeavesTheOtherBits) {
    for (const uint8_t lyc : {0, 7, 200}) {
        auto rig = std::make_unique<Rig>();
        rig->m.memory[kLYC] = lyc;
        rig->m.memory[kSTAT] = 0x04;
        rig->run(320);
        for (std::size_t n = 1; n <= 320; ++n) {
            const PassSample& s = rig->pass(n);
            ASSERT_EQ(s.stat, s.ly == lyc ? 0x06 : 0x04) << "pass " << n << " LYC " << int{lyc};
        }
    }
}

TEST(RunLoop, DividerCarriesOverWrapsAndRestartsAfterAStoreToDiv) {
    auto rig = std::make_unique<Rig>();
    rig->m.dividerCount = 0xFFF0;      // left by an earlier run
    rig->place(0x0128, {0xE0, 0x04});  // LDH (DIV),A on pass 41
    rig->place(0x012A, kSpin);
    rig->run(43);
    EXPECT_EQ(rig->pass(1).div, 0xFF);   // 0xFFF0 + 15
    EXPECT_EQ(rig->pass(2).div, 0x00);   // wrapped to 0x0000
    EXPECT_EQ(rig->pass(41).div, 0x02);  // 0x0027
    EXPECT_EQ(rig->pass(42).div, 0x00);  // restarted from the store's 3 cycles
    EXPECT_EQ(rig->m.dividerCount, 6);   // and the spin's 3
    EXPECT_EQ(rig->m.lastWriteAddress, 0);
}

TEST(RunLoop, TacSelectsThePeriodOnlyWithBitsTwoAndZeroSet) {
    constexpr uint32_t kUnchanged = 1234;
    const struct {
        uint8_t tac;
        uint32_t period;
    } cases[] = {{0x05, 0x10000},    {0x07, 0x1000},     {0xFD, 0x10000},    {0x04, kUnchanged},
                 {0x06, kUnchanged}, {0x01, kUnchanged}, {0x03, kUnchanged}, {0x00, kUnchanged}};
    for (const auto& c : cases) {
        auto rig = std::make_unique<Rig>();
        rig->m.timerPeriod = kUnchanged;
        rig->m.memory[kTAC] = c.tac;
        rig->run(1);
        EXPECT_EQ(rig->m.timerPeriod, c.period) << "TAC " << int{c.tac};
    }
}

TEST(RunLoop, TimerTicksWhenTheCountMeetsThePeriodExactly) {
    auto rig = std::make_unique<Rig>();
    rig->m.memory[kTAC] = 0x07;  // period 4096; NOPs make the count 15, 16, 17, ...
    const uint64_t firstTick = passReaching(4096, 1);
    rig->run(firstTick + 4096);
    EXPECT_EQ(rig->pass(firstTick - 1).tima, 0);
    EXPECT_EQ(rig->pass(firstTick).tima, 1);
    EXPECT_EQ(rig->pass(firstTick + 4095).tima, 1);
    EXPECT_EQ(rig->pass(firstTick + 4096).tima, 2);
}

TEST(RunLoop, TimerCountSteppingPastThePeriodNeverTicks) {
    auto rig = std::make_unique<Rig>();
    rig->m.memory[kTAC] = 0x07;
    rig->place(0x0100, kSpin);  // 15 + 3k is never 4096
    rig->run(30000);
    EXPECT_EQ(rig->m.memory[kTIMA], 0);
}

TEST(RunLoop, TimerRequestFollowsOverflowOnlyWhileImeIsSet) {
    const uint64_t firstTick = passReaching(4096, 1);
    {
        auto rig = std::make_unique<Rig>();
        rig->place(0x0100, {kEi});
        rig->m.memory[kTAC] = 0x07;
        rig->m.memory[kTIMA] = 0xFF;
        rig->run(firstTick + 4096);
        EXPECT_EQ(rig->pass(firstTick).tima, 0x00);
        EXPECT_EQ(rig->pass(firstTick).interruptFlags & 0x04, 0x04);  // overflow raises it
        EXPECT_EQ(rig->pass(firstTick + 4096).tima, 0x01);
        EXPECT_EQ(rig->pass(firstTick + 4096).interruptFlags & 0x04, 0);  // the next tick withdraws it
    }
    {
        auto rig = std::make_unique<Rig>();
        rig->m.memory[kTAC] = 0x07;
        rig->m.memory[kTIMA] = 0xFF;
        rig->m.memory[kIF] = 0x00;
        rig->run(firstTick);
        EXPECT_EQ(rig->pass(firstTick).tima, 0x00);
        EXPECT_EQ(rig->pass(firstTick).interruptFlags & 0x04, 0);  // no IME: left alone
    }
}

TEST(RunLoop, FrameRateCaptionShowsTheFramesOfTheLastSecond) {
    for (const bool fps : {true, false}) {
        auto rig = std::make_unique<Rig>();
        rig->place(0x0100, kSpin);
        rig->host.fps = fps;
        rig->host.clockStep = 1;  // a millisecond per clock reading
        rig->run(400000);
        ASSERT_GE(rig->host.framesAtFpsQuery.size(), 3u);
        if (!fps) {
            EXPECT_TRUE(rig->host.captions.empty());
            continue;
        }
        ASSERT_EQ(rig->host.captions.size(), rig->host.framesAtFpsQuery.size());
        int previous = 0;
        for (std::size_t i = 0; i < rig->host.captions.size(); ++i) {
            const int framesThisSecond = rig->host.framesAtFpsQuery[i] - previous;
            previous = rig->host.framesAtFpsQuery[i];
            EXPECT_EQ(rig->host.captions[i], "Kestrel -" + std::to_string(framesThisSecond));
        }
    }
}

TEST(RunLoop, FrameCountRestartsEachSecondEvenWithoutACaption) {
    auto rig = std::make_unique<Rig>();
    rig->place(0x0100, kSpin);
    rig->host.fps = false;
    rig->host.clockStep = 1;
    rig->host.onFpsQuery = [&] { rig->host.fps = true; };  // checked from the second window on
    rig->run(200000);
    ASSERT_GE(rig->host.framesAtFpsQuery.size(), 2u);
    ASSERT_EQ(rig->host.captions.size(), rig->host.framesAtFpsQuery.size() - 1);
    const auto& at = rig->host.framesAtFpsQuery;
    EXPECT_EQ(rig->host.captions[0], "Kestrel -" + std::to_string(at[1] - at[0]));
    EXPECT_TRUE(std::regex_match(rig->host.captions[0], std::regex("Kestrel -[1-9][0-9]*")));
}

TEST(RunLoop, VsyncBlocksUntilEachWindowsDeadline) {
    const uint64_t thirdWindowEnds = passReaching(3 * kPacingWindowCycles, 3);
    {
        auto rig = std::make_unique<Rig>();
        rig->place(0x0100, kSpin);
        rig->host.vsync = true;  // the clock stands still unless waited on
        rig->run(thirdWindowEnds);
        EXPECT_EQ(rig->host.waitDeadlines, (std::vector<uint32_t>{4, 8, 12}));
        EXPECT_EQ(rig->host.clock, 12u);
    }
    {
        auto rig = std::make_unique<Rig>();
        rig->place(0x0100, kSpin);
        rig->host.vsync = false;
        rig->run(thirdWindowEnds);
        EXPECT_TRUE(rig->host.waitDeadlines.empty());
        EXPECT_EQ(rig->host.clock, 0u);
    }
    {
        auto rig = std::make_unique<Rig>();
        rig->place(0x0100, kSpin);
        rig->host.vsync = true;
        rig->host.clockStep = 5;  // emulation slower than the wall clock: nothing to wait for
        rig->run(thirdWindowEnds);
        EXPECT_TRUE(rig->host.waitDeadlines.empty());
    }
}

TEST(RunLoop, AClockThatWrapsPacesAndCountsAsOneThatDoesNot) {
    // The clock is 32-bit milliseconds; after 49.7 days it wraps to 0 mid-run.
    const auto record = [](uint32_t start, bool vsync) {
        auto rig = std::make_unique<Rig>();
        rig->place(0x0100, kSpin);
        rig->host.vsync = vsync;
        rig->host.clock = start;
        rig->host.clockStep = 1;
        rig->run(400000);
        std::vector<uint32_t> deadlines;
        for (const uint32_t deadline : rig->host.waitDeadlines) deadlines.push_back(deadline - start);
        return std::tuple(deadlines, rig->host.framesAtFpsQuery, rig->host.captions, rig->host.pumps);
    };
    for (const bool vsync : {true, false}) {
        SCOPED_TRACE(vsync ? "Vsync on" : "Vsync off");
        const auto plain = record(0, vsync);
        ASSERT_GE(std::get<1>(plain).size(), 3u);
        for (const uint32_t start : {0xFFFFFFFFu - 1000, 0xFFFFFFFFu - 3, 0x7FFFFFFFu - 500}) {
            EXPECT_EQ(record(start, vsync), plain) << "clock from " << start;
        }
    }
}

TEST(RunLoop, PassLimitRunsExactlyThatManyPassesAndPumpsAfterTheLast) {
    auto rig = std::make_unique<Rig>();
    std::vector<uint16_t> pcAtPump;
    rig->host.onPump = [&] { pcAtPump.push_back(rig->m.PC); };
    const RunResult result = rig->run(1000);  // the clock stands still: no other pump
    EXPECT_EQ(result.passes, 1000u);
    EXPECT_EQ(rig->sampler.samples.size(), 1000u);
    EXPECT_EQ(rig->m.PC, 0x0100 + 1000);
    EXPECT_EQ(rig->m.running, 1);
    EXPECT_EQ(pcAtPump, (std::vector<uint16_t>{0x0100 + 1000}));
}

TEST(RunLoop, PumpsAboutOnceAMillisecondAndStopsAtTheEndOfThePassThatClearsTheFlag) {
    auto rig = std::make_unique<Rig>();
    rig->host.clockStep = 1;
    rig->host.onPump = [&] {
        if (rig->host.pumps == 3) rig->m.running = 0;
    };
    const RunResult result = rig->run();
    EXPECT_EQ(result.passes, 3 * kClockPollPasses);
    EXPECT_EQ(rig->m.PC, 0x0100 + 3 * kClockPollPasses);  // that pass's instruction ran
}

TEST(RunLoop, RestartRequestStartsOverInPlace) {
    auto rig = std::make_unique<Rig>();
    rig->host.clockStep = 1;
    std::vector<uint16_t> pcAtPump;
    rig->host.onPump = [&] {
        pcAtPump.push_back(rig->m.PC);
        if (rig->host.pumps == 1) rig->host.restartRequests = 1;
    };
    rig->run(200);
    EXPECT_EQ(rig->host.restartRequests, 0u);
    EXPECT_EQ(rig->pass(kClockPollPasses).pc, 0x0100 + kClockPollPasses - 1);
    EXPECT_EQ(rig->pass(kClockPollPasses + 1).pc, 0x0100);
    EXPECT_EQ(rig->host.console.size(), 4u);
    EXPECT_EQ(rig->host.frames, 2);
    // The clock is read again, and messages handled, kClockPollPasses passes after the restart.
    ASSERT_GE(pcAtPump.size(), 2u);
    EXPECT_EQ(pcAtPump[1], 0x0100 + kClockPollPasses);
}

TEST(RunLoop, InvalidOpcodeEndsTheLoopAfterItsPass) {
    auto rig = std::make_unique<Rig>();
    rig->place(0x0100, {0xCB, 0x37});
    const RunResult result = rig->run();
    EXPECT_EQ(result.passes, 1u);
    EXPECT_EQ(rig->m.running, 0);
    EXPECT_EQ(rig->m.PC, 0x0102);
    EXPECT_EQ(rig->host.errors, (std::vector<std::string>{"error: Unknow opcode"}));
    EXPECT_EQ(rig->host.console.back(), "00");
}

// Keeps every step of a pass busy: the timer ticking with IME set, DIV restarted,
// the LCD switched off and on again, LYC chasing LY, stores everywhere and a HALT
// that logs a line now and then.
constexpr const char* kEverything = R"(
            ld sp,$DFF0
            ei
            ld a,$07
            ldh ($07),a
            ld hl,$8000
loop:       ldh a,($44)
            inc a
            ldh ($45),a
            ld (hl+),a
            push hl
            pop de
            inc b
            ld a,b
            and $3F
            jr nz,loop
            halt
            ldh a,($40)
            xor $80
            ldh ($40),a
            ldh ($04),a
            ld a,h
            and $1F
            or $80
            ld h,a
            jr loop
)";

// A host that notes every call it gets with the machine as the call finds it, asks
// for a restart while it handles its messages for the third time and stops the
// machine when the tenth picture arrives.
class WitnessHost : public testing::FakeHost {
public:
    explicit WitnessHost(Machine& m) : m_(m) {}
    std::vector<std::string> calls;

    void pumpMessages() override {
        note("pump");
        if (++pumps == 3) restartRequests = 1;
    }
    void waitForMessages(uint32_t deadlineMs) override {
        note("wait " + std::to_string(deadlineMs));
        FakeHost::waitForMessages(deadlineMs);
    }
    void setMainCaption(const std::string& text) override { note(text); }
    void consoleLine(const std::string& line) override { note(line); }
    void presentFrame(const uint8_t* shades, uint8_t bgp) override {
        note("frame " + std::to_string(shades[0]) + " " + std::to_string(bgp));
        if (++frames == 10) m_.running = 0;
    }

private:
    void note(const std::string& call) {
        calls.push_back(call + " at PC " + std::to_string(m_.PC) + " LY " + std::to_string(m_.memory[kLY]) + " A " +
                        std::to_string(m_.A) + " DIV count " + std::to_string(m_.dividerCount) + " cycles " +
                        std::to_string(m_.instructionCycles));
    }
    Machine& m_;
};

// With an observer the loop works on the machine itself and takes every step of
// every pass; without one it works on a copy of the registers and runs most passes
// as ordinary ones, which skip what cannot be due. Both must run the same passes
// and make the same calls to the host at the same moments, in runs that end at a
// pass limit and at a frame limit, with the clock moving and standing still.
TEST(RunLoop, RunsWithAndWithoutAnObserverAgree) {
    struct Nothing : InstructionObserver {
        void beforeInstruction(const Machine&) override {}
    };
    const std::vector<uint8_t> code = assemble(kEverything, 0x0100);
    for (const bool vsync : {false, true}) {
        for (const uint32_t clockStep : {0u, 1u}) {
            SCOPED_TRACE(std::string(vsync ? "Vsync on" : "Vsync off") + ", clock step " + std::to_string(clockStep));
            const auto run = [&](InstructionObserver* observer, uint64_t passes, uint64_t frames) {
                auto m = std::make_unique<Machine>();
                memoryReset(*m);
                std::copy(code.begin(), code.end(), m->memory.begin() + 0x0100);
                auto host = std::make_unique<WitnessHost>(*m);
                host->vsync = vsync;
                host->clockStep = clockStep;
                RunOptions options;
                options.passLimit = passes;
                options.frameLimit = frames;
                options.observer = observer;
                const RunResult result = runLoop(*m, *host, options);
                return std::tuple(std::move(m), std::move(host), result);
            };
            Nothing nothing;
            // Ended by a pass limit, a frame limit and the host stopping the machine.
            for (const auto& [passes, frames] : {std::pair<uint64_t, uint64_t>{300000, 0}, {0, 9}, {0, 0}}) {
                const auto [a, x, first] = run(&nothing, passes, frames);
                const auto [b, y, second] = run(nullptr, passes, frames);
                EXPECT_EQ(std::tie(first.reason, first.passes, first.frames),
                          std::tie(second.reason, second.passes, second.frames));
                EXPECT_TRUE(a->memory == b->memory);
                EXPECT_TRUE(a->shades == b->shades);
                EXPECT_EQ(std::tie(a->A, a->F, a->B, a->C, a->D, a->E, a->H, a->L, a->SP, a->PC, a->IME, a->running),
                          std::tie(b->A, b->F, b->B, b->C, b->D, b->E, b->H, b->L, b->SP, b->PC, b->IME, b->running));
                EXPECT_EQ(std::tie(a->instructionCycles, a->lastWriteAddress, a->dividerCount, a->timerPeriod),
                          std::tie(b->instructionCycles, b->lastWriteAddress, b->dividerCount, b->timerPeriod));
                EXPECT_GT(x->calls.size(), 20u);  // entry, the HALTs, the pictures, the windows
                EXPECT_EQ(x->calls, y->calls);
            }
        }
    }
}

}  // namespace
}  // namespace marlin
