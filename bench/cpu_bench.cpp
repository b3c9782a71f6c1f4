// Instruction throughput of the interpreter on a CPU-bound mix of everyday code,
// stepped exactly as the run loop steps it.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_support.h"
#include "core/cpu.h"
#include "demo/assembler.h"

namespace marlin {
namespace {

constexpr int kStepsPerIteration = 10000;

void BM_StepInstructionMix(benchmark::State& state) {
    const auto m = std::make_unique<Machine>();
    bench::QuietHost host;
    const std::vector<uint8_t> code = assemble(bench::kEverydayMix, 0x0150);
    std::copy(code.begin(), code.end(), m->memory.begin() + 0x0150);
    m->PC = 0x0150;
    m->running = 1;
    for (auto _ : state) {
        for (int i = 0; i < kStepsPerIteration; ++i) stepInstruction(*m, host);
        benchmark::DoNotOptimize(m->A);
    }
    if (!m->running) state.SkipWithError("the mix stopped the machine");
    state.SetItemsProcessed(state.iterations() * kStepsPerIteration);
}
BENCHMARK(BM_StepInstructionMix);

}  // namespace
}  // namespace marlin
