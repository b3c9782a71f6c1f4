#include "stop_signals.h"

namespace marlin::headless {
namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

}  // namespace

const volatile std::sig_atomic_t& installStopSignals() {
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A reader that goes away (| head -1) makes the write fail with EPIPE instead,
    // which stops the run like an interruption and is reported.
    std::signal(SIGPIPE, SIG_IGN);
    return stopRequested;
}

}  // namespace marlin::headless
