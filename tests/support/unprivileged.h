// Root reads and writes past every permission bit. To see what a user sees when a
// file is unreadable or a folder read-only, a test running as root acts as nobody
// for a moment: only the effective user changes, so it can change back.
#pragma once

#include <unistd.h>

#include <cstdlib>

#include "child_process.h"

namespace marlin::testing {

class Unprivileged {
public:
    Unprivileged() {
        if (::geteuid() != 0) return;
        if (::setegid(kNobody) != 0) return;
        switched_ = ::seteuid(kNobody) == 0;
        if (!switched_ && ::setegid(0) != 0) std::abort();
    }
    ~Unprivileged() {
        if (!switched_) return;
        if (::seteuid(0) != 0 || ::setegid(0) != 0) std::abort();
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;

    // Whether permission bits now stop this process, as they stop a user.
    bool permissionsApply() const { return ::geteuid() != 0; }

private:
    bool switched_ = false;
};

}  // namespace marlin::testing
