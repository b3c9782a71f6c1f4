// One headless run from a parsed command line to the files it asked for.
#pragma once

#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "core/machine.h"
#include "options.h"

namespace marlin::headless {

enum ExitStatus : int {
    kExitStopped = 0,        // a limit or an interruption ended the run
    kExitInvalidOpcode = 1,  // the ROM stopped itself at an opcode the CPU does not execute
    kExitFailure = 2,        // bad command line, unreadable ROM or an output that could not be written
};

// Loads the ROM the way the desktop program loads one named on its command line,
// runs it until a limit, an invalid opcode, `stopFlag` or an output that can no
// longer be written, and writes the requested files. Every output file is checked
// before anything runs. Messages go to `err`, console lines to the descriptor `out`.
int runHeadless(const HeadlessOptions& options, Machine& m, const volatile std::sig_atomic_t& stopFlag,
                int out = STDOUT_FILENO, std::FILE* err = stderr);

}  // namespace marlin::headless
