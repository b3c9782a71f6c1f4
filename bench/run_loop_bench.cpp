// Passes per second of the whole run loop (LY, STAT, DIV, timer, pictures, pacing
// bookkeeping and the instruction) on a host like the headless runner's with Vsync
// off: the wall clock is real, everything else does nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "core/run_loop.h"
#include "demo/assembler.h"

namespace marlin {
namespace {

class UnpacedHost : public Host {
public:
    void pumpMessages() override {}
    void waitForMessages(uint32_t) override {}
    void setMainCaption(const std::string&) override {}
    bool optionChecked(Option) override { return false; }
    uint32_t clockMs() override {
        return static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
    }
    void consoleLine(const std::string&) override {}
    void modalError(const std::string&, const std::string&) override {}
    void presentFrame(const uint8_t*, uint8_t) override {}

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Everyday code: loads, ALU, a counted loop, CALL/RET, PUSH/POP, stores to work RAM.
constexpr const char* kMix = R"(
            ld sp,$DFF0
            ld hl,$C000
            ld bc,$1234
outer:      ld d,16
.loop:      ld a,(hl)
            add a,b
            xor c
            ld (hl+),a
            inc b
            dec c
            push bc
            call mix
            pop bc
            ld a,l
            and $3F
            ld l,a
            dec d
            jr nz,.loop
            jp outer
mix:        ld a,b
            sub c
            ld ($C100),a
            ret
)";

// The cheapest loop there is: the run loop's own work dominates.
constexpr const char* kSpin = "spin: jr spin";

constexpr uint64_t kPassesPerIteration = 1'000'000;

void runProgram(benchmark::State& state, const char* source) {
    const auto m = std::make_unique<Machine>();
    const std::vector<uint8_t> code = assemble(source, 0x0100);
    std::copy(code.begin(), code.end(), m->rom.begin() + 0x0100);
    memoryReset(*m);
    UnpacedHost host;
    RunOptions options;
    options.passLimit = kPassesPerIteration;
    for (auto _ : state) {
        const RunResult result = runLoop(*m, host, options);
        benchmark::DoNotOptimize(result.passes);
    }
    if (!m->running) state.SkipWithError("the program stopped the machine");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPassesPerIteration));
}

void BM_RunLoopMix(benchmark::State& state) { runProgram(state, kMix); }
void BM_RunLoopSpin(benchmark::State& state) { runProgram(state, kSpin); }
BENCHMARK(BM_RunLoopMix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunLoopSpin)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace marlin
