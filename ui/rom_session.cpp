/*
 * Loads a ROM file into the machine and runs it through runLoop, counting nested loops so that
 * past the bound a restart request is left for the innermost loop instead.
 */
#include "rom_session.h"

#include "core/run_loop.h"

RomSession::RomSession(marlin::Machine& machine, marlin::Host& host) : machine_(machine), host_(host) {}

bool RomSession::read(const std::string& path, std::string& error) { return file_.load(path, machine_, error); }

void RomSession::run() {
    if (activeLoops_ >= kMaxActiveLoops) {
        ++restartRequests_;
        return;
    }
    // Requests left by a loop that has since stopped belong to nobody.
    restartRequests_ = 0;
    marlin::RunOptions options;
    options.restartRequests = &restartRequests_;

    // The guard lowers the count again even if runLoop throws, so later calls see the right depth.
    struct Level {
        int& count;
        explicit Level(int& c) : count(c) { ++count; }
        ~Level() { --count; }
    } level(activeLoops_);
    lastRunPasses_ = marlin::runLoop(machine_, host_, options).passes;
}

void RomSession::stop() {
    machine_.running = 0;
    file_.close();
}
