// The ROM being run: the file held open since its load, and the run loops that
// menu handlers enter one inside another while a ROM runs.
#pragma once

#include <cstdint>
#include <string>

#include "cart/rom_file.h"
#include "core/host.h"
#include "core/machine.h"

class RomSession {
public:
    // Open and Reset while a ROM runs enter a new run loop inside the running one.
    // Each level holds a stack of event handling and emulation frames, so the depth
    // is bounded; at the bound the innermost loop restarts in place instead.
    static constexpr int kMaxActiveLoops = 16;

    RomSession(marlin::Machine& machine, marlin::Host& host);

    // Reads the first 32 KiB of `path` into the ROM buffer and holds the file open.
    // On failure nothing changes and `error` says why.
    bool read(const std::string& path, std::string& error);

    // Runs the machine from its CPU register reset until the running flag clears.
    // Called from inside a running loop's message handling, it nests a new loop; at
    // the depth bound it asks the innermost loop to start over instead and returns.
    void run();

    // Clears the running flag, so every active loop returns, and lets go of the ROM file.
    void stop();

    int activeLoops() const { return activeLoops_; }
    bool fileHeld() const { return file_.isOpen(); }
    // Instructions executed by the run loop that returned last.
    uint64_t lastRunPasses() const { return lastRunPasses_; }

private:
    marlin::Machine& machine_;
    marlin::Host& host_;
    marlin::RomFile file_;
    unsigned restartRequests_ = 0;   // shared by every activation; the innermost sees them first
    int activeLoops_ = 0;
    uint64_t lastRunPasses_ = 0;
};
