#include "stop_signals.h"

#include "os/output_file.h"

namespace marlin::headless {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int signal) {
    if (!stopRequested) {
        stopRequested = 1;
        return;
    }
    // Only async-signal-safe calls here. The signal is held until this returns, then
    // delivered again to its default action.
    removeUnfinishedOutputs();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

}  // namespace

const volatile std::sig_atomic_t& installStopSignals() {
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    for (const int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
    // No SA_RESTART: a write blocked on a pipe returns, so that the writer sees the flag.
    action.sa_flags = 0;
    for (const int signal : kStopSignals) sigaction(signal, &action, nullptr);
    return stopRequested;
}

}  // namespace marlin::headless
