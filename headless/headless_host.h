// The host of a run without a window: console lines to standard output, the error
// notice to standard error, the wall clock for pacing, and interruption by a signal.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/host.h"

namespace marlin::headless {

struct HostSettings {
    bool vsync = false;
    bool echoConsole = true;       // console lines to standard output as they are added
    bool keepConsole = false;      // remember them for the console file
};

class HeadlessHost final : public Host {
public:
    // `stopFlag` is raised from outside (a signal); the host interrupts the run when it sees it.
    HeadlessHost(const HostSettings& settings, const volatile std::sig_atomic_t& stopFlag, std::FILE* out = stdout,
                 std::FILE* err = stderr);

    void pumpMessages() override;
    void waitForMessages(uint32_t deadlineMs) override;
    HostRequest takeRequest() override { return stopFlag_ ? HostRequest::Interrupt : HostRequest::None; }
    void setMainCaption(const std::string&) override {}
    bool optionChecked(Option option) override { return option == Option::Vsync && settings_.vsync; }
    uint32_t clockMs() override;
    void consoleLine(const std::string& line) override;
    void modalError(const std::string& text, const std::string& caption) override;
    void presentFrame(const uint8_t* shades, uint8_t bgp) override;

    // The BGP byte of the last picture presented, if any was.
    bool presented() const { return presented_; }
    uint8_t lastBgp() const { return lastBgp_; }
    // The console as it starts, then every line added, each ending in a newline.
    const std::string& consoleText() const { return console_; }

private:
    HostSettings settings_;
    const volatile std::sig_atomic_t& stopFlag_;
    std::FILE* out_;
    std::FILE* err_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::string console_;   // one block rather than a string per line: a ROM can log a line per instruction
    bool outputPending_ = false;
    bool presented_ = false;
    uint8_t lastBgp_ = 0;
};

}  // namespace marlin::headless
