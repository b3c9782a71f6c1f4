// Ctrl+C and SIGTERM end a headless run cleanly: the handler only raises a flag,
// and the host stops the machine at the end of the pass in which it sees it.
#pragma once

#include <csignal>

namespace marlin::headless {

// Installs the handlers and returns the flag they set. A second signal is not
// caught, so it ends the program at once. SIGPIPE is ignored.
const volatile std::sig_atomic_t& installStopSignals();

}  // namespace marlin::headless
