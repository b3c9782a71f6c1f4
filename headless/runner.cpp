#include "runner.h"

#include <memory>
#include <string>
#include <vector>

#include "cart/session.h"
#include "core/run_loop.h"
#include "headless_host.h"
#include "output_file.h"
#include "screenshot.h"
#include "state_dump.h"
#include "terminal_text.h"
#include "trace_writer.h"

namespace marlin::headless {
namespace {

struct Output {
    const char* what;         // for messages
    const std::string* path;  // empty when not asked for
    OutputFile file;
};

// Refuses outputs that would collide with each other or overwrite the ROM, whether
// or not their files exist yet, then creates every temporary file so that nothing
// runs unless all can be written.
bool openOutputs(std::vector<Output>& outputs, const std::string& romPath, std::FILE* err) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const Output& output = outputs[i];
        if (output.path->empty()) continue;
        if (leadToSameFile(*output.path, romPath)) {
            std::fprintf(err, "marlin-headless: %s\n",
                         cannotWrite(output.what, *output.path, "it is the ROM file").c_str());
            return false;
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (!outputs[j].path->empty() && leadToSameFile(*outputs[j].path, *output.path)) {
                std::fprintf(err, "marlin-headless: the %s and the %s would both be written to \"%s\"\n",
                             outputs[j].what, output.what, output.path->c_str());
                return false;
            }
        }
    }
    for (Output& output : outputs) {
        if (output.path->empty()) continue;
        std::string reason;
        if (!output.file.open(*output.path, reason)) {
            std::fprintf(err, "marlin-headless: %s\n", cannotWrite(output.what, *output.path, reason).c_str());
            return false;
        }
    }
    return true;
}

// The console file, a block at a time: at its bound the console holds hundreds of
// megabytes, which need not be copied whole once more. A terminal gets control bytes
// shown as text, as the console lines on standard output.
bool writeConsole(Output& output, const HeadlessHost& host, std::FILE* err) {
    constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
    const bool terminal = output.file.isTerminal();
    std::string block;
    std::string reason;
    bool written = true;
    const auto writeBlock = [&] {
        written = written && output.file.write(block.data(), block.size(), reason);
        block.clear();
    };
    host.forEachConsoleLine([&](std::string_view line) {
        if (terminal) {
            appendForTerminal(block, line);
        } else {
            block += line;
        }
        block += '\n';
        if (block.size() >= kBlockBytes) writeBlock();
    });
    writeBlock();
    if (written && output.file.commit(reason)) return true;
    output.file.discard();
    std::fprintf(err, "marlin-headless: %s\n", cannotWrite(output.what, *output.path, reason).c_str());
    return false;
}

bool commitWhole(Output& output, const std::string& contents, std::FILE* err) {
    std::string reason;
    if (contents.empty()) {
        reason = "it could not be encoded";  // every file has at least a banner, a brace or a PNG header
    } else if (output.file.write(contents.data(), contents.size(), reason) && output.file.commit(reason)) {
        return true;
    }
    output.file.discard();
    std::fprintf(err, "marlin-headless: %s\n", cannotWrite(output.what, *output.path, reason).c_str());
    return false;
}

}  // namespace

int runHeadless(const HeadlessOptions& options, Machine& m, const volatile std::sig_atomic_t& stopFlag, int out,
                std::FILE* err) {
    enum { kState, kScreenshot, kConsole, kTrace };
    std::vector<Output> outputs(4);
    outputs[kState].what = "state";
    outputs[kState].path = &options.statePath;
    outputs[kScreenshot].what = "screenshot";
    outputs[kScreenshot].path = &options.screenshotPath;
    outputs[kConsole].what = "console";
    outputs[kConsole].path = &options.consolePath;
    outputs[kTrace].what = "trace";
    outputs[kTrace].path = &options.tracePath;
    // A write that waits on a stream (a FIFO, a pipe, a terminal) gives up when a stop
    // signal comes while the step it belongs to runs: the run, or the writing of the
    // files after a run that a limit ended. After a run a signal ended, the next
    // signal ends the program instead (stop_signals.h).
    std::sig_atomic_t stopSeen = stopFlag;
    const auto giveUp = [&stopFlag, &stopSeen] { return stopFlag != stopSeen; };
    for (Output& output : outputs) output.file.setGiveUp(giveUp);
    if (!openOutputs(outputs, options.romPath, err)) return kExitFailure;

    HostSettings settings;
    settings.giveUpWaiting = giveUp;
    settings.vsync = options.vsync;
    settings.echoConsole = !options.quiet;
    settings.keepConsole = !options.consolePath.empty();
    HeadlessHost host(settings, stopFlag, out, err);

    // As the desktop program loads a ROM named on its command line, without a window.
    cpuRegisterReset(m);
    Session session(m, host);
    std::string error;
    if (!session.load(options.romPath, error)) {
        std::fprintf(err, "marlin-headless: %s\n", error.c_str());
        return kExitFailure;
    }

    std::unique_ptr<TraceWriter> trace;
    RunOptions run;
    run.passLimit = options.instructionLimit;
    run.frameLimit = options.frameLimit;
    if (outputs[kTrace].file.isOpen()) {
        // A trace that cannot be written stops the run at once: a full disk does not
        // fill up further, and a reader that has gone does not wait for the rest.
        trace = std::make_unique<TraceWriter>(outputs[kTrace].file, [&host] { host.interrupt(); });
        run.observer = trace.get();
        // A trace to standard output (/dev/stdout) and the console lines share one
        // stream, in the order the machine produced them.
        if (out == STDOUT_FILENO && outputs[kTrace].file.sharedDescriptor() == STDOUT_FILENO) host.echoInto(*trace);
    }
    const RunResult result = session.run(run);
    stopSeen = stopFlag;

    int status = result.reason == StopReason::InvalidOpcode ? kExitInvalidOpcode : kExitStopped;
    std::string reason;
    if (!host.finishEcho(reason)) {
        std::fprintf(err, "marlin-headless: cannot write the console lines to standard output: %s\n", reason.c_str());
        status = kExitFailure;
    }
    // The trace first: a failed one leaves its temporary file no longer than it must.
    if (trace && (!trace->finish(reason) || !outputs[kTrace].file.commit(reason))) {
        outputs[kTrace].file.discard();
        std::fprintf(err, "marlin-headless: %s\n", cannotWrite("trace", options.tracePath, reason).c_str());
        status = kExitFailure;
    }
    // Each file on its own: one that fails does not keep the others from being written.
    const auto writeOutput = [&](Output& output, const auto& contents) {
        if (output.file.isOpen() && !commitWhole(output, contents(), err)) status = kExitFailure;
    };
    writeOutput(outputs[kState], [&] { return stateJson(m, session.passes(), session.frames()); });
    writeOutput(outputs[kScreenshot], [&] {
        // The shades stay in the machine until the renderer runs again.
        return screenshotPng(m.shades.data(), host.presented() ? host.lastBgp() : m.memory[kBGP]);
    });
    if (outputs[kConsole].file.isOpen() && !writeConsole(outputs[kConsole], host, err)) status = kExitFailure;
    return status;
}

}  // namespace marlin::headless
