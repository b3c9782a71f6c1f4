// Passes per second of the whole run loop (LY, STAT, DIV, timer, pictures, pacing
// bookkeeping and the instruction) on a host like the headless runner's with Vsync
// off: the wall clock is real, everything else does nothing.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "cart/session.h"
#include "demo/assembler.h"

namespace marlin {
namespace {

// The cheapest loop there is: the run loop's own work dominates.
constexpr const char* kSpin = "spin: jr spin";

constexpr uint64_t kPassesPerIteration = 1'000'000;

void runProgram(benchmark::State& state, const char* source) {
    const auto m = std::make_unique<Machine>();
    std::vector<uint8_t> image(0x0100);
    const std::vector<uint8_t> code = assemble(source, 0x0100);
    image.insert(image.end(), code.begin(), code.end());
    bench::QuietHost host;
    Session session(*m, host);
    std::string error;
    if (!session.load(image, error)) state.SkipWithError(error.c_str());
    RunOptions options;
    options.passLimit = kPassesPerIteration;
    for (auto _ : state) {
        const RunResult result = session.run(options);
        benchmark::DoNotOptimize(result.passes);
    }
    if (!m->running) state.SkipWithError("the program stopped the machine");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPassesPerIteration));
}

void BM_RunLoopMix(benchmark::State& state) { runProgram(state, bench::kEverydayMix); }
void BM_RunLoopSpin(benchmark::State& state) { runProgram(state, kSpin); }
BENCHMARK(BM_RunLoopMix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunLoopSpin)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace marlin
