// Ctrl+C, SIGTERM and SIGHUP (a terminal that closes) end a headless run cleanly:
// the handler only raises a flag, and the host stops the machine at the end of the
// pass in which it sees it; the files are written then.
#pragma once

#include <csignal>

namespace marlin::headless {

// Installs the handlers and returns the flag they set. A second signal means now:
// the temporary files not yet in place are removed, and the signal then ends the
// program as it would have without a handler. SIGPIPE and SIGXFSZ are ignored, so
// that a reader that goes away or a file size limit fails a write instead.
const volatile std::sig_atomic_t& installStopSignals();

}  // namespace marlin::headless
