// The session: loads from files and bytes, resets, runs that carry on where the
// last one stopped, and the reason each run gives for stopping.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cart/session.h"
#include "demo/assembler.h"
#include "fake_host.h"

namespace marlin {
namespace {

// A ROM image with `source` assembled at 0x0100.
std::vector<uint8_t> romWith(std::string_view source) {
    std::vector<uint8_t> image(0x0100);
    const std::vector<uint8_t> code = assemble(source, 0x0100);
    image.insert(image.end(), code.begin(), code.end());
    return image;
}

// Stores everywhere, keeps the timer, DIV and LY busy, and changes the picture. The
// Python module's tests run the same program, so it is kept in a file of its own.
const std::string& busyProgram() {
    static const std::string text = [] {
        std::ifstream in(MARLIN_TEST_SUPPORT_DIR "/busy.asm", std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " MARLIN_TEST_SUPPORT_DIR "/busy.asm");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    return text;
}

struct Rig {
    Machine m;
    testing::FakeHost host;
    Session session{m, host};

    explicit Rig(const std::vector<uint8_t>& image) {
        std::string error;
        EXPECT_TRUE(session.load(image, error)) << error;
    }
    RunResult run(uint64_t passes, uint64_t frames = 0) {
        RunOptions options;
        options.passLimit = passes;
        options.frameLimit = frames;
        return session.run(options);
    }
};

void expectSameMachine(const Machine& a, const Machine& b) {
    EXPECT_TRUE(a.memory == b.memory);
    EXPECT_TRUE(a.shades == b.shades);
    EXPECT_EQ(AF(a), AF(b));
    EXPECT_EQ(BC(a), BC(b));
    EXPECT_EQ(DE(a), DE(b));
    EXPECT_EQ(HL(a), HL(b));
    EXPECT_EQ(a.SP, b.SP);
    EXPECT_EQ(a.PC, b.PC);
    EXPECT_EQ(a.IME, b.IME);
    EXPECT_EQ(a.running, b.running);
    EXPECT_EQ(a.instructionCycles, b.instructionCycles);
    EXPECT_EQ(a.lastWriteAddress, b.lastWriteAddress);
    EXPECT_EQ(a.dividerCount, b.dividerCount);
    EXPECT_EQ(a.timerPeriod, b.timerPeriod);
}

TEST(Session, RunsInPiecesEndWhereOneRunEnds) {
    // Pieces that end inside a pacing window, right at the end of one, and on a picture.
    // clang-format off
    const std::vector<std::vector<uint64_t>> splits = {
        {1, 1, 1}, {1000, 1000}, {4095, 1, 70000}, {5461, 5462, 200001}, {123457, 99999, 33333},
    };
    // clang-format on
    for (const auto& pieces : splits) {
        uint64_t total = 0;
        auto split = std::make_unique<Rig>(romWith(busyProgram()));
        for (const uint64_t piece : pieces) {
            EXPECT_EQ(split->run(piece).reason, StopReason::PassLimit);
            total += piece;
        }
        auto whole = std::make_unique<Rig>(romWith(busyProgram()));
        whole->run(total);
        SCOPED_TRACE(total);
        expectSameMachine(split->m, whole->m);
        EXPECT_EQ(split->session.passes(), total);
        EXPECT_EQ(split->session.frames(), whole->session.frames());
        EXPECT_EQ(split->host.console, whole->host.console);
        EXPECT_EQ(split->host.frames, whole->host.frames);
    }
}

TEST(Session, FramesInPiecesEndWhereOneRunEnds) {
    auto split = std::make_unique<Rig>(romWith(busyProgram()));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(split->run(0, 2).reason, StopReason::FrameLimit);
    auto whole = std::make_unique<Rig>(romWith(busyProgram()));
    whole->run(0, 10);
    expectSameMachine(split->m, whole->m);
    EXPECT_EQ(split->session.frames(), 10u);
    EXPECT_EQ(split->session.passes(), whole->session.passes());
}

TEST(Session, AnInterruptedRunCarriesOnAsIfNeverInterrupted) {
    auto whole = std::make_unique<Rig>(romWith(busyProgram()));
    whole->run(100000);
    // Requests are asked for where messages are handled: with a standing clock only
    // at the end of a pacing window, with a moving one about once a millisecond too.
    for (const uint32_t clockStep : {0u, 1u}) {
        SCOPED_TRACE(clockStep);
        auto split = std::make_unique<Rig>(romWith(busyProgram()));
        split->host.clockStep = clockStep;
        split->host.interrupt = true;
        const RunResult interrupted = split->run(100000);
        EXPECT_EQ(interrupted.reason, StopReason::Interrupted);
        EXPECT_EQ(split->m.running, 1);
        EXPECT_LT(interrupted.passes, 100000u);
        split->host.interrupt = false;
        split->run(100000 - interrupted.passes);
        expectSameMachine(split->m, whole->m);
        EXPECT_EQ(split->session.passes(), 100000u);
    }
}

TEST(Session, StopReasonsAndTheRunningFlagTheyLeave) {
    struct Case {
        const char* source;
        uint64_t passes, frames;
        StopReason reason;
        uint8_t running;
    };
    // clang-format off
    const Case cases[] = {
        {"spin: jr spin", 5000, 0, StopReason::PassLimit, 1},
        {"spin: jr spin", 0, 3, StopReason::FrameLimit, 1},
        {"spin: jr spin", 1'000'000, 3, StopReason::FrameLimit, 1},
        {"nop\nnop\ndb $D3", 0, 0, StopReason::InvalidOpcode, 0},
        {"nop\nnop\ndb $CB, $37", 3, 0, StopReason::InvalidOpcode, 0},   // its pass is the limit's last
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        auto rig = std::make_unique<Rig>(romWith(c.source));
        const RunResult result = rig->run(c.passes, c.frames);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_EQ(rig->m.running, c.running);
        if (c.frames) {
            EXPECT_EQ(result.frames, c.frames);
        }
    }

    // Exit clears the flag from inside the host's message handling.
    auto rig = std::make_unique<Rig>(romWith("spin: jr spin"));
    rig->host.clockStep = 1;
    rig->host.onPump = [&] { rig->session.stop(); };
    const RunResult stopped = rig->run(0);
    EXPECT_EQ(stopped.reason, StopReason::Stopped);
    EXPECT_EQ(rig->m.running, 0);
    const RunResult again = rig->run(1000);
    EXPECT_EQ(again.reason, StopReason::Stopped);
    EXPECT_EQ(again.passes, 0u);
}

TEST(Session, AfterAnInvalidOpcodeRunsReturnAtOnceUntilReset) {
    auto rig = std::make_unique<Rig>(romWith("nop\ndb $DD"));
    EXPECT_EQ(rig->run(0).reason, StopReason::InvalidOpcode);
    const std::size_t errors = rig->host.errors.size();
    for (int i = 0; i < 3; ++i) {
        const RunResult again = rig->run(100);
        EXPECT_EQ(again.reason, StopReason::InvalidOpcode);
        EXPECT_EQ(again.passes, 0u);
    }
    EXPECT_EQ(rig->host.errors.size(), errors);
    EXPECT_EQ(rig->session.passes(), 2u);

    rig->session.reset();
    const std::vector<std::string> tail(rig->host.console.end() - 2, rig->host.console.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"Reset", "Initializing Memory..."}));
    EXPECT_EQ(rig->session.passes(), 0u);
    const RunResult fresh = rig->run(1);
    EXPECT_EQ(fresh.reason, StopReason::PassLimit);
    EXPECT_EQ(rig->m.running, 1);
    EXPECT_EQ(rig->host.console.back(), "CPU is Running...");  // entered afresh
}

TEST(Session, ResetRestartsFromTheRomBufferAndEntersAfresh) {
    auto rig = std::make_unique<Rig>(romWith(busyProgram()));
    rig->run(50000);
    rig->session.reset();
    auto fresh = std::make_unique<Rig>(romWith(busyProgram()));
    // Only the registers the reset leaves alone may differ before the next run.
    EXPECT_TRUE(rig->m.memory == fresh->m.memory);
    rig->run(20000);
    fresh->m.dividerCount = rig->m.dividerCount;  // carried over by design; irrelevant to the rest
    fresh->run(20000);
    EXPECT_EQ(rig->m.PC, fresh->m.PC);
    EXPECT_EQ(rig->m.memory[kLY], fresh->m.memory[kLY]);
}

TEST(Session, LoadsFromBytesAsFromAFile) {
    std::vector<uint8_t> image = romWith("spin: jr spin");
    image.resize(0x9000, 0xAB);  // longer than the ROM area: only the first 32 KiB count
    const std::string path = ::testing::TempDir() + "session_bytes.gb";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));

    Machine fromFile, fromBytes;
    testing::FakeHost fileHost, bytesHost;
    Session files(fromFile, fileHost), bytes(fromBytes, bytesHost);
    std::string error;
    ASSERT_TRUE(files.load(path, error)) << error;
    ASSERT_TRUE(bytes.load(image, error)) << error;
    EXPECT_TRUE(files.fileHeld());
    EXPECT_FALSE(bytes.fileHeld());
    expectSameMachine(fromFile, fromBytes);
    EXPECT_EQ(fileHost.console, bytesHost.console);  // the header report
    EXPECT_EQ(fromBytes.memory[0x7FFF], 0xAB);
    EXPECT_EQ(fromBytes.memory[0x8000], 0x00);

    // A load from bytes lets go of the file; an empty one is refused and changes nothing.
    ASSERT_TRUE(files.load(image, error));
    EXPECT_FALSE(files.fileHeld());
    ASSERT_TRUE(files.load(path, error));
    const auto before = fromFile.memory;
    const std::size_t lines = fileHost.console.size();
    EXPECT_FALSE(files.load(std::span<const uint8_t>(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(files.fileHeld());
    EXPECT_TRUE(fromFile.memory == before);
    EXPECT_EQ(fileHost.console.size(), lines);
}

}  // namespace
}  // namespace marlin
