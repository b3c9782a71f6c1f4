#include "sigpipe_hold.h"

#include <pthread.h>
#include <signal.h>

#include <ctime>

namespace marlin {
namespace {

// Per thread, as the signal mask is.
thread_local int holds = 0;
thread_local bool wasBlocked = false;  // before the first hold
thread_local bool wasPending = false;  // before the first hold: then it belongs to someone else

sigset_t sigpipeOnly() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

}  // namespace

SigpipeHold::SigpipeHold() {
    if (holds++ > 0) return;
    const sigset_t pipe = sigpipeOnly();
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &pipe, &previous);
    wasBlocked = sigismember(&previous, SIGPIPE);
    sigset_t pending;
    wasPending = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE);
}

SigpipeHold::~SigpipeHold() {
    if (--holds > 0) return;
    const sigset_t pipe = sigpipeOnly();
    if (!wasPending) {
        const timespec noWait{};
        while (::sigtimedwait(&pipe, nullptr, &noWait) == SIGPIPE) continue;
    }
    if (!wasBlocked) ::pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
}

}  // namespace marlin
