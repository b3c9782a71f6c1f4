// The demo ROM the build assembles: a clean header, and a picture that runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cart/header_report.h"
#include "cart/session.h"
#include "core/run_loop.h"
#include "fake_host.h"

namespace marlin {
namespace {

// The logo's box on screen: tile rows 7-9, tile columns 1-18.
constexpr int kLogoTop = 7 * 8, kLogoBottom = 10 * 8, kLogoLeft = 1 * 8, kLogoRight = 19 * 8;

// Keeps a copy of each presented picture, one shade byte per pixel, and the BGP presented with it,
// at matching indices.
class FrameRecorder : public testing::FakeHost {
public:
    std::vector<std::vector<uint8_t>> pictures;
    std::vector<uint8_t> palettes;

    void presentFrame(const uint8_t* shades, uint8_t bgp) override {
        pictures.emplace_back(shades, shades + kScreenWidth * kScreenHeight);
        palettes.push_back(bgp);
    }
};

// Loads the demo through a Session whose host is discarded once loading ends. A failed load fails
// the test but still returns the machine, which outlives the session through the unique_ptr.
std::unique_ptr<Machine> loadDemo() {
    auto m = std::make_unique<Machine>();
    testing::FakeHost host;
    Session session(*m, host);
    std::string error;
    EXPECT_TRUE(session.load(MARLIN_DEMO_ROM, error)) << error;
    return m;
}

TEST(DemoRom, HeaderIsThatOfAPlainCartridge) {
    const auto m = loadDemo();
    const std::vector<std::string> lines = headerReportLines(*m);
    // The header must give eleven lines with no Invalid verdict, and its stored complement
    // checksum must match the computed one.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "Title: MARLIN DEMO");
    EXPECT_EQ(lines[4], "Catridge type: Ok(ROM Only)");
    EXPECT_EQ(lines[5], "ROM Size: Ok(32KByte)");
    EXPECT_EQ(lines[6], "RAM Size: Ok(None)");
    EXPECT_EQ(lines[9].rfind("Complement Checksum: Ok(", 0), 0u) << lines[9];
    for (const std::string& line : lines) EXPECT_EQ(line.find("Invalid"), std::string::npos) << line;
}

TEST(DemoRom, ShowsAStillLogoOverMovingStripesWithAGlowingPalette) {
    const auto m = loadDemo();
    FrameRecorder host;
    RunOptions options;
    // The pass limit is what ends runLoop, so the machine is expected to still be running
    // afterwards, with no errors.
    options.passLimit = 1'500'000;
    runLoop(*m, host, options);

    EXPECT_TRUE(m->running);
    EXPECT_TRUE(host.errors.empty());
    EXPECT_EQ(host.console, (std::vector<std::string>{"Initializing Register...", "CPU is Running..."}));
    ASSERT_GE(host.pictures.size(), 40u);

    // The first picture shows video RAM as the reset left it; from the second on
    // the demo has drawn.
    std::set<std::string> distinct;
    // From index 2 on, each picture must hold exactly the logo's ink in colour 3, with none of it
    // outside the logo box. Stripe colour 1 must cover more than an eighth of the screen.
    for (std::size_t i = 2; i < host.pictures.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<uint8_t>& picture = host.pictures[i];
        int ink = 0, inkOutsideLogo = 0, stripes = 0;
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                const uint8_t colour = picture[y * kScreenWidth + x];
                const bool inLogo = y >= kLogoTop && y < kLogoBottom && x >= kLogoLeft && x < kLogoRight;
                ink += colour == 3;
                inkOutsideLogo += colour == 3 && !inLogo;
                stripes += colour == 1;
            }
        }
        EXPECT_EQ(ink, 16 * 76);  // 76 dots of 4 x 4 pixels spell the name
        EXPECT_EQ(inkOutsideLogo, 0);
        EXPECT_GT(stripes, kScreenWidth * kScreenHeight / 8);
        distinct.insert(std::string(picture.begin(), picture.end()));
    }
    // Each picture's shades, taken as a string, are its key, so identical frames count once.
    EXPECT_GE(distinct.size(), 8u);  // the stripes take all eight positions

    // These are the BGP values of the same frames checked above, from index 2 on.
    const std::set<uint8_t> palettes(host.palettes.begin() + 2, host.palettes.end());
    EXPECT_GE(palettes.size(), 3u);
}

}  // namespace
}  // namespace marlin
