// What the benchmarks share: a host that does nothing but tell the time, and the
// everyday code they run.
#pragma once

#include <chrono>
#include <string>

#include "core/host.h"

namespace marlin::bench {

// The headless runner's host with Vsync off, minus its output: the wall clock is
// real, everything else does nothing.
class QuietHost : public Host {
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

// Loads, ALU, INC/DEC, a counted JR loop, CALL/RET, PUSH/POP and stores to work RAM, forever.
constexpr const char* kEverydayMix = R"(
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

}  // namespace marlin::bench
