#include "options.h"

#include <charconv>
#include <optional>

namespace marlin::headless {
namespace {

// A count is a positive decimal number and nothing else: no sign, no spaces, no suffix.
std::optional<uint64_t> parseCount(const std::string& text) {
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    uint64_t value = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (status != std::errc{} || end != text.data() + text.size() || value == 0) return std::nullopt;
    return value;
}

struct ValueOption {
    const char* name;
    bool isCount;
    uint64_t HeadlessOptions::*count;
    std::string HeadlessOptions::*path;
};

constexpr ValueOption kValueOptions[] = {
    {"--instructions", true, &HeadlessOptions::instructionLimit, nullptr},
    {"--frames", true, &HeadlessOptions::frameLimit, nullptr},
    {"--state", false, nullptr, &HeadlessOptions::statePath},
    {"--screenshot", false, nullptr, &HeadlessOptions::screenshotPath},
    {"--console", false, nullptr, &HeadlessOptions::consolePath},
    {"--trace", false, nullptr, &HeadlessOptions::tracePath},
};

const ValueOption* findValueOption(const std::string& name) {
    for (const auto& option : kValueOptions) {
        if (name == option.name) return &option;
    }
    return nullptr;
}

CommandLine failure(std::string error) {
    CommandLine result;
    result.outcome = CommandLine::Outcome::Error;
    result.error = std::move(error);
    return result;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine result;
    HeadlessOptions& options = result.options;
    std::vector<std::string> positional;
    std::vector<std::string> seen;
    bool optionsEnded = false;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            positional.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "-h" || argument == "--help") {
            result.outcome = CommandLine::Outcome::Help;
            return result;
        }

        const auto equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const std::string canonical = name == "-q" ? "--quiet" : name;
        const ValueOption* valueOption = findValueOption(canonical);
        const bool isFlag = canonical == "--quiet" || canonical == "--vsync";
        if (!valueOption && !isFlag) return failure("unknown option '" + name + "'");
        for (const std::string& earlier : seen) {
            if (earlier == canonical) return failure(canonical + " is given more than once");
        }
        seen.push_back(canonical);

        if (isFlag) {
            if (equals != std::string::npos) return failure(canonical + " takes no value");
            (canonical == "--quiet" ? options.quiet : options.vsync) = true;
            continue;
        }

        // The value follows after '=' or as the next argument. An option in its place
        // means the value was forgotten; a count may look like a negative number, so
        // that it is refused as one.
        std::string value;
        const auto takesNext = [&](const std::string& next) {
            if (next.size() < 2 || next[0] != '-') return true;
            return valueOption->isCount && next[1] != '-';
        };
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size() && takesNext(arguments[i + 1])) {
            value = arguments[++i];
        } else {
            return failure(canonical + (valueOption->isCount ? " needs a count" : " needs a file name"));
        }

        if (valueOption->isCount) {
            const auto count = parseCount(value);
            if (!count) return failure(canonical + " needs a positive whole number, not '" + value + "'");
            options.*(valueOption->count) = *count;
        } else {
            if (value.empty()) return failure(canonical + " needs a file name");
            options.*(valueOption->path) = value;
        }
    }

    if (positional.empty()) return failure("no ROM file named");
    if (positional.size() > 1) return failure("only one ROM file can be run, but '" + positional[1] + "' follows '" + positional[0] + "'");
    options.romPath = positional.front();
    result.outcome = CommandLine::Outcome::Run;
    return result;
}

std::string usageText(const std::string& program) {
    return "Usage: " + program + R"( [options] ROM

Runs a Game Boy ROM without a window, as the desktop program runs a ROM named
on its command line. Console lines go to standard output.

Options:
  --instructions N   stop after N instructions (passes of the run loop)
  --frames N         stop after N pictures have been drawn
  --state FILE       write the machine state as one JSON object
  --screenshot FILE  write the last picture as a 160x144 PNG
  --console FILE     write the console's lines, one per line
  --trace FILE       write one line per instruction, before it executes:
                     A:01 F:B0 B:00 C:13 D:00 E:D8 H:01 L:4D SP:FFFE PC:0100 PCMEM:00,C3,13,02
  --vsync            run at the console's speed instead of as fast as possible
  -q, --quiet        keep console lines off standard output
  -h, --help         show this text

Without --instructions or --frames the ROM runs until it stops at an invalid
opcode or the runner is interrupted (Ctrl+C or SIGTERM); files are written
either way. Each file is written whole or not at all.

Exit status:
  0  stopped by a limit or an interruption
  1  the ROM stopped at an invalid opcode
  2  bad command line, unreadable ROM or an output file that cannot be written
)";
}

}  // namespace marlin::headless
