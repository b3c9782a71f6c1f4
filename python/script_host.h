// The host of a machine driven from Python: no window, the console kept as the
// desktop program keeps it, the wall clock for pacing, and a run's stop check.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "console_log.h"
#include "core/host.h"

namespace marlin::python {

class ScriptHost final : public Host {
public:
    ScriptHost();

    // Before each run: whether to pace it to the console's speed.
    void setVsync(bool vsync) { vsync_ = vsync; }
    // For the run about to start: asked where the run loop handles messages, at most
    // every kStopCheckMs, whether the run is to end (interrupt() from another thread,
    // Ctrl+C). An empty function never stops it.
    void setStopCheck(std::function<bool()> shouldStop);

    void pumpMessages() override {}
    HostRequest takeRequest() override;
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

    // Often enough for Ctrl+C to feel immediate; a check takes Python's lock.
    static constexpr uint32_t kStopCheckMs = 20;

    const Clock::time_point start_ = Clock::now();
    std::function<bool()> shouldStop_;
    uint32_t nextStopCheckMs_ = 0;
    ConsoleLog console_;
    bool vsync_ = false;
    bool presented_ = false;
    uint8_t lastBgp_ = 0;
};

}  // namespace marlin::python
