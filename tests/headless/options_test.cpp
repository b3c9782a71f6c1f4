/*
 * Drives parseCommandLine with argument lists and checks the parsed HeadlessOptions, the Help
 * outcome, or an Error whose message names the reason. Options take their value either as the next
 * argument or after '=', a single positional argument is the ROM path, and each option may appear
 * only once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless/options.h"

namespace marlin::headless {
namespace {

using Outcome = CommandLine::Outcome;

TEST(HeadlessOptions, AcceptsEveryOptionInBothForms) {
    // Options are mixed in both value forms, and the ROM name sits before the last two flags, so
    // the position of the file name among the options does not matter.
    const CommandLine parsed =
        parseCommandLine({"--instructions", "1000", "--frames=60", "--state", "out/state.json", "--screenshot=shot.png",
                          "--console", "log.txt", "--trace", "trace.txt", "game.gb", "--vsync", "-q"});
    ASSERT_EQ(parsed.outcome, Outcome::Run) << parsed.error;
    const HeadlessOptions& o = parsed.options;
    EXPECT_EQ(o.romPath, "game.gb");
    EXPECT_EQ(o.instructionLimit, 1000u);
    EXPECT_EQ(o.frameLimit, 60u);
    EXPECT_EQ(o.statePath, "out/state.json");
    EXPECT_EQ(o.screenshotPath, "shot.png");
    EXPECT_EQ(o.consolePath, "log.txt");
    EXPECT_EQ(o.tracePath, "trace.txt");
    EXPECT_TRUE(o.vsync);
    EXPECT_TRUE(o.quiet);
}

TEST(HeadlessOptions, DefaultsRunWithoutLimitsOrFiles) {
    const CommandLine parsed = parseCommandLine({"game.gb"});
    ASSERT_EQ(parsed.outcome, Outcome::Run);
    // Zero limits mean no limit at all; an explicit "0" on the command line is refused instead, as
    // the error cases below show.
    EXPECT_EQ(parsed.options.instructionLimit, 0u);
    EXPECT_EQ(parsed.options.frameLimit, 0u);
    EXPECT_TRUE(parsed.options.statePath.empty());
    EXPECT_FALSE(parsed.options.vsync);
    EXPECT_FALSE(parsed.options.quiet);
}

TEST(HeadlessOptions, CountsUpToTheLargest64BitValue) {
    // 2^64-1 is accepted, while 2^64 is among the refused cases, so parsing must detect overflow
    // rather than wrap.
    const CommandLine parsed = parseCommandLine({"--instructions", "18446744073709551615", "-"});
    ASSERT_EQ(parsed.outcome, Outcome::Run) << parsed.error;
    EXPECT_EQ(parsed.options.instructionLimit, 18446744073709551615u);
    EXPECT_EQ(parsed.options.romPath, "-");  // a lone dash is a file name
}

TEST(HeadlessOptions, DoubleDashEndsTheOptions) {
    // After "--", a name that looks like an option is still taken as the ROM path.
    const CommandLine parsed = parseCommandLine({"--quiet", "--", "--odd-name.gb"});
    ASSERT_EQ(parsed.outcome, Outcome::Run) << parsed.error;
    EXPECT_EQ(parsed.options.romPath, "--odd-name.gb");
}

TEST(HeadlessOptions, HelpWinsOverEverythingElse) {
    EXPECT_EQ(parseCommandLine({"--help"}).outcome, Outcome::Help);
    // Help is chosen even when an unknown option follows it, so it must not depend on reaching the
    // end of the list without an error.
    EXPECT_EQ(parseCommandLine({"game.gb", "-h", "--bogus"}).outcome, Outcome::Help);
    EXPECT_NE(usageText("marlin-headless").find("Usage: marlin-headless [options] ROM"), std::string::npos);
}

TEST(HeadlessOptions, RefusesBadCommandLinesSayingWhy) {
    const struct {
        std::vector<std::string> arguments;
        std::string because;
    } cases[] = {
        {{}, "no ROM file named"},
        {{"--frames", "5"}, "no ROM file named"},
        {{"a.gb", "b.gb"}, "\"b.gb\" follows \"a.gb\""},
        {{"--instructions", "-5", "a.gb"}, "positive whole number, not '-5'"},
        {{"--instructions", "0", "a.gb"}, "not '0'"},
        {{"--instructions=abc", "a.gb"}, "not 'abc'"},
        {{"--frames", "12x", "a.gb"}, "not '12x'"},
        {{"--frames", " 12", "a.gb"}, "not ' 12'"},
        {{"--frames", "+12", "a.gb"}, "not '+12'"},
        {{"--frames", "1.5", "a.gb"}, "not '1.5'"},
        {{"--frames=", "a.gb"}, "not ''"},
        {{"--frames", "18446744073709551616", "a.gb"}, "not '18446744073709551616'"},
        {{"a.gb", "--frames"}, "Missing value after '--frames'"},
        {{"--frames", "--quiet", "a.gb"}, "--frames needs a count"},
        {{"--state", "--quiet", "a.gb"}, "--state needs a file name"},
        {{"--state=", "a.gb"}, "--state needs a file name"},
        {{"a.gb", "--trace"}, "Missing value after '--trace'"},
        {{"--speed", "2", "a.gb"}, "Unknown option 'speed'"},
        {{"-x", "a.gb"}, "Unknown option 'x'"},
        {{"--quiet=yes", "a.gb"}, "Unexpected value after '--quiet'"},
        {{"--frames", "1", "--frames", "2", "a.gb"}, "--frames is given more than once"},
        {{"-q", "--quiet", "a.gb"}, "--quiet is given more than once"},
    };
    // Each case only has to contain its phrase in the message; for example, "--frames --quiet"
    // reports a missing count instead of taking "--quiet" as the value.
    for (const auto& c : cases) {
        const CommandLine parsed = parseCommandLine(c.arguments);
        std::string shown;
        for (const auto& a : c.arguments) shown += "[" + a + "]";
        EXPECT_EQ(parsed.outcome, Outcome::Error) << shown;
        // The arguments are shown in brackets so that empty or space-padded ones, such as " 12",
        // are visible in a failure.
        EXPECT_NE(parsed.error.find(c.because), std::string::npos) << shown << " gave: " << parsed.error;
    }
}

}  // namespace
}  // namespace marlin::headless
