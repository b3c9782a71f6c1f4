// marlin-headless: runs a ROM without a window and writes what it did to files.
#include <cstdio>
#include <string>
#include <vector>

#include "core/machine.h"
#include "options.h"
#include "os/standard_streams.h"
#include "runner.h"
#include "stop_signals.h"

int main(int argc, char** argv) {
    using namespace marlin::headless;
    // Before any file is opened: one could otherwise take the place of a closed
    // standard stream and receive the console lines or the messages.
    if (!marlin::openClosedStandardStreams()) return kExitFailure;
    marlin::ignoreWriteSignals();  // even --help may write to a reader that leaves
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const CommandLine commandLine = parseCommandLine(arguments);
    switch (commandLine.outcome) {
    case CommandLine::Outcome::Help: std::fputs(usageText("marlin-headless").c_str(), stdout); return kExitStopped;
    case CommandLine::Outcome::Error:
        std::fprintf(stderr, "marlin-headless: %s\nTry 'marlin-headless --help' for more information.\n",
                     commandLine.error.c_str());
        return kExitFailure;
    case CommandLine::Outcome::Run: break;
    }
    const auto& stopFlag = installStopSignals();
    return runHeadless(commandLine.options, marlin::machine, stopFlag);
}
