/*
 * Turns the runner's arguments into a CommandLine with Qt's parser. Help is checked before
 * anything else is judged; then repeated options, malformed counts and paths, and a missing or
 * extra ROM name each end the parse with one message through failure(). Only a line that passes
 * every check comes back as Run, its HeadlessOptions filled in. usageText gives the text main
 * prints for --help.
 */
#include "options.h"

#include <QCommandLineParser>
#include <QStringList>

#include <charconv>
#include <optional>

#include "qt_support/byte_text.h"

namespace marlin::headless {
namespace {

// A count is a positive decimal number and nothing else: no sign, no spaces, no suffix.
std::optional<uint64_t> parseCount(const std::string& text) {
    // An empty text, or one whose first byte is not a digit, is refused before converting, e.g.
    // "-5", " 5" or "+5".
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    uint64_t value = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first byte that is not a digit, so end must reach the text's end:
    // "12k" converts to 12 but is refused for the "k". A number past 2^64−1 gives
    // result_out_of_range, and "0" or "000" converts to zero, which is refused too.
    if (status != std::errc{} || end != text.data() + text.size() || value == 0) return std::nullopt;
    return value;
}

// The options keep their defaults; only the outcome and the message matter to the caller.
CommandLine failure(std::string error) {
    CommandLine result;
    result.outcome = CommandLine::Outcome::Error;
    result.error = std::move(error);
    return result;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    const QCommandLineOption help(QStringList{"h", "help"});
    const QCommandLineOption quiet(QStringList{"q", "quiet"});
    const QCommandLineOption vsync("vsync");
    const QCommandLineOption instructions("instructions", {}, "N");
    const QCommandLineOption frames("frames", {}, "N");
    const QCommandLineOption state("state", {}, "FILE");
    const QCommandLineOption screenshot("screenshot", {}, "FILE");
    const QCommandLineOption console("console", {}, "FILE");
    const QCommandLineOption trace("trace", {}, "FILE");
    QCommandLineParser parser;
    parser.addOptions({help, quiet, vsync, instructions, frames, state, screenshot, console, trace});

    // Arguments travel through Qt one character per byte, so that a file name comes back as it was given.
    QStringList all{"marlin-headless"};
    for (const std::string& argument : arguments) all << fromBytes(argument);
    const bool parsed = parser.parse(all);
    // This comes before the parse result, so -h together with an unknown option shows the usage
    // instead of an error.
    if (parser.isSet(help)) return CommandLine{CommandLine::Outcome::Help, {}, {}};
    if (!parsed) return failure(toBytes(parser.errorText()));

    // Each option once: a second value would silently replace the first.
    QStringList seen;
    // optionNames lists each occurrence under the name it was given, so "-q --quiet" yields "q"
    // and "quiet"; mapping q to quiet catches that pair. Help needs no mapping here, as it has
    // already returned.
    for (QString name : parser.optionNames()) {
        if (name == "q") name = "quiet";
        if (seen.contains(name)) return failure("--" + toBytes(name) + " is given more than once");
        seen << name;
    }

    CommandLine result;
    HeadlessOptions& options = result.options;
    options.quiet = parser.isSet(quiet);
    options.vsync = parser.isSet(vsync);

    // An option where a value belongs means the value was forgotten; a count may
    // look like a negative number, so that it is refused as one.
    const auto count = [&](const QCommandLineOption& option, uint64_t& out) -> std::optional<std::string> {
        if (!parser.isSet(option)) return std::nullopt;
        const std::string name = "--" + toBytes(option.names().constFirst());
        const std::string value = toBytes(parser.value(option));
        // A prefix test: "--frames --state x" gives the value "--state", which is reported as a
        // missing count instead of a bad number.
        if (value.rfind("--", 0) == 0) return name + " needs a count";
        const auto number = parseCount(value);
        if (!number) return name + " needs a positive whole number, not '" + value + "'";
        out = *number;
        return std::nullopt;
    };
    const auto path = [&](const QCommandLineOption& option, std::string& out) -> std::optional<std::string> {
        if (!parser.isSet(option)) return std::nullopt;
        const std::string value = toBytes(parser.value(option));
        // A lone "-" is accepted as a name, but any longer text starting with '-' is not, so
        // "--console -q" reports a missing file name.
        if (value.empty() || (value.size() > 1 && value[0] == '-')) {
            return "--" + toBytes(option.names().constFirst()) + " needs a file name";
        }
        out = value;
        return std::nullopt;
    };
    // All six checks run while the list is built, each writing its value into options; the first
    // error in list order is the one reported.
    for (const auto& error : {count(instructions, options.instructionLimit), count(frames, options.frameLimit),
                              path(state, options.statePath), path(screenshot, options.screenshotPath),
                              path(console, options.consolePath), path(trace, options.tracePath)}) {
        if (error) return failure(*error);
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) return failure("no ROM file named");
    // For "a.gb b.gb" the message names b.gb as following a.gb.
    if (positional.size() > 1) {
        return failure("only one ROM file can be run, but \"" + toBytes(positional[1]) + "\" follows \"" +
                       toBytes(positional[0]) + "\"");
    }
    options.romPath = toBytes(positional.constFirst());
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
opcode or the runner is interrupted (Ctrl+C, SIGTERM or SIGHUP); files are
written either way. Each file is written whole or not at all. In the state,
"running" is 0 only when the ROM stopped itself at an invalid opcode: a limit or
an interruption leaves it 1, the machine ready to carry on.

Exit status:
  0  stopped by a limit or an interruption
  1  the ROM stopped at an invalid opcode
  2  bad command line, unreadable ROM, or an output file or standard output
     that cannot be written; a write that fails during the run stops it
)";
}

}  // namespace marlin::headless
