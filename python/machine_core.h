// What one Python Machine owns: a machine of its own (never the desktop program's
// global one), its host and its session. The Python object and every buffer handed
// out over its memory share it, so that a buffer outlives the object safely.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "cart/session.h"
#include "core/machine.h"
#include "script_host.h"

namespace marlin::python {

struct MachineCore {
    MachineCore();
    MachineCore(const MachineCore&) = delete;
    MachineCore& operator=(const MachineCore&) = delete;

    Machine machine;
    ScriptHost host;
    Session session{machine, host};
    bool loaded = false;                          // a ROM has been loaded: run, step and reset need one
    bool busy = false;                            // a run is in progress (in another thread, or below a signal handler)
    std::atomic<bool> interruptRequested{false};  // by another thread, for the run in progress

    // The BGP byte the last picture was drawn with, as marlin-headless's screenshot takes it.
    uint8_t pictureBgp() const;
    // The last picture as rows of red, green and blue bytes, 160 x 144 x 3.
    std::vector<uint8_t> rgbPicture() const;
};

}  // namespace marlin::python
