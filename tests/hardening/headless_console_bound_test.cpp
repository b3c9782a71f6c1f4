// What marlin-headless keeps for --console when a ROM logs on every instruction: the
// desktop console's bound and rule, through the same store. Without it, a ROM looping
// on HALT grew the runner past 1.9 GB within seconds. The bound is lowered here so
// that a short run reaches it; everything else is as in the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "cart/session.h"
#include "headless/headless_host.h"
#include "tiny_roms.h"

namespace marlin {
namespace {

TEST(HeadlessConsoleBound, AFloodKeepsTheHeadAGapLineAndTheNewestLines) {
    const std::vector<uint8_t> rom = testing::romImage(testing::kHaltLoop);  // HALT logs "halt"
    constexpr uint64_t kInstructions = 400000;                               // 200,000 "halt" lines, 1 MB
    constexpr std::size_t kBound = std::size_t{256} << 10;

    headless::HostSettings settings;
    settings.echoConsole = false;
    settings.keepConsole = true;
    const volatile std::sig_atomic_t noStop = 0;
    headless::HeadlessHost host(settings, noStop);
    host.limitConsoleBytes(kBound);
    auto machine = std::make_unique<Machine>();
    Session session(*machine, host);
    std::string error;
    ASSERT_TRUE(session.load(rom, error)) << error;
    RunOptions run;
    run.passLimit = kInstructions;
    session.run(run);

    std::vector<std::string> lines;
    std::size_t bytes = 0;
    host.forEachConsoleLine([&](std::string_view line) {
        lines.emplace_back(line);
        bytes += line.size() + 1;
    });
    ASSERT_GT(lines.size(), 20u);
    EXPECT_LE(bytes, kBound);

    // The head: the banner, the cartridge header report and the run loop's first lines.
    EXPECT_EQ(lines[0], "Kestrel Console:");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2].rfind("Title:", 0), 0u) << lines[2];
    const auto running = std::find(lines.begin(), lines.end(), "CPU is Running...");
    ASSERT_NE(running, lines.end());

    // One line for those left out, the newest after it.
    const std::regex gap(R"(\.\.\. (\d+) lines left out \.\.\.)");
    std::size_t gaps = 0, leftOut = 0, halts = 0;
    for (auto line = running + 1; line != lines.end(); ++line) {
        std::smatch count;
        if (std::regex_match(*line, count, gap)) {
            ++gaps;
            leftOut = std::stoul(count[1]);
        } else {
            EXPECT_EQ(*line, "halt");
            ++halts;
        }
    }
    EXPECT_EQ(gaps, 1u);
    EXPECT_EQ(halts + leftOut, kInstructions / 2) << "each halt line is either kept or counted";
    EXPECT_EQ(lines.back(), "halt");
}

}  // namespace
}  // namespace marlin
