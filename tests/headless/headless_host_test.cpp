// The headless host's clock and its waits, with Vsync on, across the clock's wrap.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <vector>

#include "cart/session.h"
#include "headless/headless_host.h"
#include "tiny_roms.h"

namespace marlin::headless {
namespace {

// The clock starts 30 ms short of its wrap to 0, and a paced run of 20 pictures
// (about 320 ms) goes through it: the pacing waits neither stop waiting nor wait
// for ever there, and the pictures keep the console's pace.
TEST(HeadlessHost, PacedRunGoesOnAcrossTheClockWrap) {
    const volatile std::sig_atomic_t noStop = 0;
    HostSettings settings;
    settings.vsync = true;
    settings.echoConsole = false;
    settings.clockStartMs = 0xFFFFFFFFu - 30;
    HeadlessHost host(settings, noStop);
    auto machine = std::make_unique<Machine>();
    Session session(*machine, host);
    std::string error;
    ASSERT_TRUE(session.load(testing::romImage(testing::kSpin), error)) << error;

    // A run that froze at the wrap would meet the test's time limit.
    const auto start = std::chrono::steady_clock::now();
    RunOptions run;
    run.frameLimit = 20;
    const RunResult result = session.run(run);
    const auto took = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(result.reason, StopReason::FrameLimit);
    EXPECT_EQ(result.frames, 20u);
    // The first picture comes at once, each further one after four pacing windows. A
    // window ends when the millisecond clock has moved on by 4 from a reading that may
    // be all but a millisecond old, so each lasts at least 3 ms of wall time.
    EXPECT_GE(took, std::chrono::milliseconds(19 * 4 * 3));
    EXPECT_LT(static_cast<int32_t>(host.clockMs()), 1000) << "the clock has wrapped to small numbers";
}

}  // namespace
}  // namespace marlin::headless
