// Instruction throughput of the interpreter on a CPU-bound mix of everyday code,
// stepped exactly as the run loop steps it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <memory>

#include "core/cpu.h"
#include "demo/assembler.h"

namespace marlin {
namespace {

class SilentHost : public Host {
public:
    void pumpMessages() override {}
    void waitForMessages(uint32_t) override {}
    void setMainCaption(const std::string&) override {}
    bool optionChecked(Option) override { return false; }
    uint32_t clockMs() override { return 0; }
    void consoleLine(const std::string&) override {}
    void modalError(const std::string&, const std::string&) override {}
    void presentFrame(const uint8_t*, uint8_t) override {}
};

// Loads, ALU, INC/DEC, a JR loop, CALL/RET, PUSH/POP and stores to work RAM, forever.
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
            ld e,a
            and $3F
            or e
            cp $80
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
            adc a,d
            ld ($C100),a
            inc hl
            dec hl
            rlca
            ret
)";

constexpr int kStepsPerIteration = 10000;

void BM_StepInstructionMix(benchmark::State& state) {
    const auto m = std::make_unique<Machine>();
    SilentHost host;
    const std::vector<uint8_t> code = assemble(kMix, 0x0150);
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
