// The runner's command line: what to run, when to stop and which files to write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace marlin::headless {

struct HeadlessOptions {
    std::string romPath;
    uint64_t instructionLimit = 0;  // passes of the run loop; 0 for no limit
    uint64_t frameLimit = 0;        // renderer calls; 0 for no limit
    std::string statePath;          // each output is written only when named
    std::string screenshotPath;
    std::string consolePath;
    std::string tracePath;
    bool vsync = false;  // pace against the wall clock like the desktop program
    bool quiet = false;  // keep console lines off standard output
};

struct CommandLine {
    enum class Outcome { Run, Help, Error };
    Outcome outcome = Outcome::Error;
    HeadlessOptions options;
    std::string error;  // for Outcome::Error: what was wrong, in one sentence
};

// Reads the arguments that follow the program name. Options may come before or
// after the ROM; "--" ends them. Nothing is checked on disk here.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

std::string usageText(const std::string& program);

}  // namespace marlin::headless
