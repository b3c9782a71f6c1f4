// The host of a machine driven from Python: no window, the console kept as the
// desktop program keeps it, and the wall clock for pacing. Ctrl+C and interruptions
// are looked for between the slices of a run (sliced_run.h), not here.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "console_log.h"
#include "core/host.h"

namespace marlin::python {

class ScriptHost final : public Host {
public:
    ScriptHost();

    // Before each run: whether to pace it to the console's speed.
    void setVsync(bool vsync) { vsync_ = vsync; }

    void pumpMessages() override {}
    void waitForMessages(uint32_t deadlineMs) override;
    void setMainCaption(const std::string&) override {}
    bool optionChecked(Option option) override { return option == Option::Vsync && vsync_; }
    uint32_t clockMs() override;
    void consoleLine(const std::string& line) override;
    // The notice has nowhere to go: the run's result tells the script instead, and
    // the console holds the CPU's two lines about the opcode.
    void modalError(const std::string&, const std::string&) override {}
    void presentFrame(const uint8_t* shades, uint8_t bgp) override;

    // The BGP byte of the last picture presented, if any was.
    bool presented() const { return presented_; }
    uint8_t lastBgp() const { return lastBgp_; }
    // The whole console log, each line ended by '\n'.
    std::string consoleText() const;

private:
    using Clock = std::chrono::steady_clock;

    const Clock::time_point start_ = Clock::now();
    ConsoleLog console_;
    bool vsync_ = false;
    bool presented_ = false;
    uint8_t lastBgp_ = 0;
};

}  // namespace marlin::python
