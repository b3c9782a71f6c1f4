// The host of a run without a window: console lines to standard output, the error
// notice to standard error, the wall clock for pacing, and interruption by a signal
// or by an output that can no longer be written.
#pragma once

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "console_log.h"
#include "core/host.h"
#include "output_file.h"
#include "trace_writer.h"

namespace marlin::headless {

struct HostSettings {
    bool vsync = false;
    bool echoConsole = true;   // console lines to standard output as they are added
    bool keepConsole = false;  // keep them for the console file, bounded as the desktop's console
    // Asked while standard output has no room for the lines (a reader that stopped
    // reading); true gives up, which fails the echo and stops the run.
    std::function<bool()> giveUpWaiting;
    // What the clock reads when the host is made: it counts from there, so that 49
    // days pass before it wraps (tests start it just short of the wrap).
    uint32_t clockStartMs = 0;
};

class HeadlessHost final : public Host {
public:
    // `stopFlag` is raised from outside (a signal); the host interrupts the run when it
    // sees it. Console lines are echoed to the descriptor `out`.
    HeadlessHost(const HostSettings& settings, const volatile std::sig_atomic_t& stopFlag, int out = STDOUT_FILENO,
                 std::FILE* err = stderr);

    void pumpMessages() override;
    void waitForMessages(uint32_t deadlineMs) override;
    HostRequest takeRequest() override;
    void setMainCaption(const std::string&) override {}
    bool optionChecked(Option option) override { return option == Option::Vsync && settings_.vsync; }
    uint32_t clockMs() override;
    void consoleLine(const std::string& line) override;
    void modalError(const std::string& text, const std::string& caption) override;
    void presentFrame(const uint8_t* shades, uint8_t bgp) override;

    // Ends the run at its next look at the host, as a stop signal does: an output
    // cannot be written any more, and running on would only lose more of it.
    void interrupt() { interrupted_ = true; }
    // From now on echoes console lines into `trace`, which goes to standard output as
    // well, so that each line stands right after the instruction that logged it rather
    // than wherever the two writers' blocks happen to meet.
    void echoInto(TraceWriter& trace);
    // Writes out the console lines still waiting for standard output. False when any
    // could not be written, now or during the run, with `error` saying why.
    bool finishEcho(std::string& error);

    // The BGP byte of the last picture presented, if any was.
    bool presented() const { return presented_; }
    uint8_t lastBgp() const { return lastBgp_; }
    // Calls `visit` with each line of the console, without its newline: the banner,
    // then the lines added. Past the desktop console's bound it keeps what that keeps:
    // its first lines, a line that counts those left out, and the newest lines.
    template <typename Visit> void forEachConsoleLine(Visit&& visit) const {
        console_.forEachLine(visit, [] {});
    }
    // The same as one text, each line ending in a newline.
    std::string consoleText() const;
    // Lowers the console's bound (for tests).
    void limitConsoleBytes(std::size_t bytes) { console_.limitBytes(bytes); }

private:
    void echo(std::string_view line);
    void flushEcho();

    HostSettings settings_;
    const volatile std::sig_atomic_t& stopFlag_;
    std::FILE* err_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    OutputFile echo_;              // standard output, written through a copy of its descriptor
    std::string echoBuffer_;       // lines for it not yet written
    bool echoToTerminal_ = false;  // control bytes in the lines are then shown as text
    std::string escaped_;          // a line as the terminal gets it
    TraceWriter* echoTrace_ = nullptr;
    bool echoFailed_ = false;
    std::string echoError_;  // why it failed
    bool interrupted_ = false;
    ConsoleLog console_;  // the desktop console's store, without a window to show it
    bool presented_ = false;
    uint8_t lastBgp_ = 0;
};

}  // namespace marlin::headless
