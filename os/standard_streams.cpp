#include "standard_streams.h"

#include <fcntl.h>

#include <cerrno>
#include <csignal>

namespace marlin {

bool openClosedStandardStreams() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is this one, for those below it are open by now.
        // Not closed on exec: a program started from here expects its streams open too.
        const int opened = ::open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
        if (opened != descriptor) return false;
    }
    return true;
}

void ignoreWriteSignals() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace marlin
