/*
 * Ties a Machine, its Host and a RomFile together. Each successful load fills machine_.rom, then
 * restart resets memory and clears the timing and counters, then the header is reported. run hands
 * the kept RunTiming to runLoop, so successive runs carry on, and adds each run's counts to the
 * totals.
 */
#include "session.h"

#include <algorithm>

#include "header_report.h"

namespace marlin {

Session::Session(Machine& machine, Host& host) : machine_(machine), host_(host) {}

void Session::restart() {
    memoryReset(machine_);
    timing_ = RunTiming{};
    passes_ = 0;
    frames_ = 0;
}

bool Session::load(const std::string& path, std::string& error) {
    LoadFailure failure;
    const bool loaded = load(path, failure);
    if (!loaded) error = failure.message;
    return loaded;
}

bool Session::load(const std::string& path, LoadFailure& failure) {
    if (!file_.load(path, machine_, failure)) return false;
    restart();
    reportHeader(machine_, host_);
    return true;
}

bool Session::load(std::span<const uint8_t> bytes, std::string& error) {
    if (bytes.empty()) {
        error = "Cannot load ROM: there are no bytes to load";
        return false;
    }
    file_.close();
    // A longer span is cut to the buffer's size; a shorter one leaves the rest untouched.
    std::copy_n(bytes.begin(), std::min(bytes.size(), machine_.rom.size()), machine_.rom.begin());
    restart();
    reportHeader(machine_, host_);
    return true;
}

void Session::reset() {
    host_.consoleLine("Reset");
    host_.consoleLine("Initializing Memory...");
    restart();
}

RunResult Session::run(const RunOptions& options) {
    // After restart entered is false, so a stop is only reported once a run has begun.
    if (timing_.entered && !machine_.running) {
        // Stopped for good: by the ROM (the reason is kept) or by stop().
        return RunResult{lastRun_.reason == StopReason::InvalidOpcode ? StopReason::InvalidOpcode
                                                                      : StopReason::Stopped};
    }
    lastRun_ = runLoop(machine_, host_, timing_, options);
    passes_ += lastRun_.passes;
    frames_ += lastRun_.frames;
    return lastRun_;
}

void Session::stop() {
    machine_.running = 0;
    file_.close();
}

}  // namespace marlin
