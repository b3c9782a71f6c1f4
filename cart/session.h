// One machine's life with its ROMs: loading a file (or bytes) into it, resetting
// it, and running it through the run loop, entered afresh after a load or reset
// and carried on where it stopped otherwise. The desktop program, marlin-headless,
// the scripting module, the fuzzers and the benchmarks all drive the machine
// through a session.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/host.h"
#include "core/machine.h"
#include "core/run_loop.h"
#include "rom_file.h"

namespace marlin {

class Session {
public:
    Session(Machine& machine, Host& host);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Reads the first 32 KiB of `path` (all of a shorter file) into the ROM buffer
    // and holds the file open, then resets memory from the buffer and reports the
    // cartridge header. On failure nothing changes and `error` says why.
    bool load(const std::string& path, std::string& error);
    bool load(const std::string& path, LoadFailure& failure);
    // The same from bytes already in memory; any file held so far is let go.
    bool load(std::span<const uint8_t> bytes, std::string& error);

    // Starts the loaded ROM over from the ROM buffer, without reading its file again.
    void reset();

    // Runs the machine until the running flag clears, a limit of `options` is reached
    // or the host interrupts. The first run after a load or reset enters the run loop;
    // a later one carries on from where the previous one returned, so that two runs of
    // N passes end exactly where one run of 2N would. Once the machine has stopped,
    // returns at once with the reason it stopped for, until the next load or reset.
    RunResult run(const RunOptions& options = {});

    // Clears the running flag, so that every active run loop returns, and lets go of the file.
    void stop();

    bool fileHeld() const { return file_.isOpen(); }
    // Instructions executed and pictures drawn since the last load or reset.
    uint64_t passes() const { return passes_; }
    uint64_t frames() const { return frames_; }
    // What the run that returned last did; several may be active at once when a
    // host's message handling starts a run inside another.
    const RunResult& lastRun() const { return lastRun_; }

private:
    void restart();

    Machine& machine_;
    Host& host_;
    RomFile file_;
    RunTiming timing_;  // of the run that returned last; not entered after a load or reset
    RunResult lastRun_;
    uint64_t passes_ = 0;
    uint64_t frames_ = 0;
};

}  // namespace marlin
