// The road every ROM file takes, driven from bytes in memory: the loader reads them
// from a file, the memory reset copies them in, the header report judges them and
// the run loop executes them for a bounded number of passes. Shared by the ROM
// fuzzer and the regression tests that replay what it found.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cart/session.h"
#include "core/host.h"
#include "core/machine.h"
#include "core/palette.h"
#include "os/file_io.h"

namespace marlin::fuzzing {

// A host with no window: Vsync off, the clock a millisecond further on each reading
// (so that pacing windows and the frame-rate caption come round), every picture
// checked and coloured, everything else counted and dropped.
class CheckingHost final : public Host {
public:
    uint64_t lines = 0, frames = 0, errors = 0, captions = 0;

    void pumpMessages() override {}
    void waitForMessages(uint32_t) override {}
    void setMainCaption(const std::string&) override { ++captions; }
    bool optionChecked(Option option) override { return option == Option::Fps; }
    uint32_t clockMs() override { return clock_++; }
    void consoleLine(const std::string&) override { ++lines; }
    void modalError(const std::string&, const std::string&) override { ++errors; }
    void presentFrame(const uint8_t* shades, uint8_t bgp) override {
        ++frames;
        // Every colour number the renderer writes must index the four-entry palette.
        for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) {
            if (shades[i] > 3) std::abort();
        }
        paintShades(shades, kScreenWidth, bgp, row_);
    }

private:
    uint32_t clock_ = 0;
    uint32_t row_[kScreenWidth];
};

struct RomRun {
    bool loaded = false;
    std::string error;  // why the loader refused the bytes
    uint64_t passes = 0;
};

// Writes `size` bytes to an anonymous file and loads it by name, as a user's file
// is loaded; then resets, reports and runs the machine for at most `passLimit` passes.
inline RomRun runRomBytes(const uint8_t* data, std::size_t size, Machine& m, CheckingHost& host, uint64_t passLimit) {
    RomRun result;
    const int fd = ::memfd_create("rom", MFD_CLOEXEC);
    if (fd < 0) std::abort();
    if (writeAll(fd, data, size) != 0) std::abort();
    Session session(m, host);
    cpuRegisterReset(m);
    result.loaded = session.load("/proc/self/fd/" + std::to_string(fd), result.error);
    ::close(fd);
    if (!result.loaded) return result;

    RunOptions options;
    options.passLimit = passLimit;
    result.passes = session.run(options).passes;
    return result;
}

}  // namespace marlin::fuzzing
