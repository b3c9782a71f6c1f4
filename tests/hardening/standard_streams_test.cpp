// How both programs start. With standard streams closed, as some launchers, cron
// jobs and `>&-` start them: a closed stream is given back to the first file opened,
// so the console lines or an error message would land inside an output file. And
// with writes that fail: a reader that left or a file size limit must not end the
// program by a signal before it can say so.
#include <gtest/gtest.h>

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonDocument>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "headless_fixture.h"

namespace marlin::testing {
namespace {

class ClosedStandardStreams : public HeadlessFolder {};

bool isJsonObject(const std::string& text) {
    QJsonParseError error{};
    return QJsonDocument::fromJson(QByteArray::fromStdString(text), &error).isObject() &&
           error.error == QJsonParseError::NoError;
}

// The outputs hold what they should and nothing else, whichever streams were closed.
TEST_F(ClosedStandardStreams, HeadlessOutputsHoldOnlyTheirOwnContents) {
    // Stops at once with a message on standard error.
    const std::string invalidRom = write("invalid.gb", romBytes(kStopsAtOnce));
    const struct {
        const char* what;
        std::vector<int> closed;
        std::string rom;
        int status;
    } rows[] = {
        {"standard output closed: console lines", {1}, rom_, 0},
        {"standard error closed: the invalid opcode's message", {2}, invalidRom, 1},
        {"all three closed", {0, 1, 2}, invalidRom, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ChildOptions options;
        options.closed = row.closed;
        const ChildResult result = runChild(
            kHeadlessProgram,
            {"--instructions", "1000", "--state", path("state.json"), "--screenshot", path("shot.png"), row.rom},
            options);
        EXPECT_EQ(result.status, row.status) << result.err;
        EXPECT_TRUE(isJsonObject(read(path("state.json")))) << read(path("state.json")).substr(0, 200);
        EXPECT_EQ(read(path("shot.png")).substr(0, 8), "\x89PNG\r\n\x1A\n");
    }
}

// The desktop program, started with all three closed, has them open on /dev/null
// before anything else can take their place.
TEST(ClosedStandardStreamsDesktop, AreOpenedOnDevNull) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ChildOptions options;
    options.closed = {0, 1, 2};
    Child child = startChild(MARLIN_DESKTOP_PROGRAM, {}, options);
    const auto target = [&child](int descriptor) {
        const std::string link = "/proc/" + std::to_string(child.pid) + "/fd/" + std::to_string(descriptor);
        char buffer[PATH_MAX] = {};
        const ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
        return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string("<closed>");
    };
    // Once the window exists, Qt has opened what it needs.
    std::vector<std::string> targets;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        targets = {target(0), target(1), target(2)};
    } while (targets != std::vector<std::string>(3, "/dev/null") && std::chrono::steady_clock::now() < deadline &&
             ::kill(child.pid, 0) == 0);
    ::kill(child.pid, SIGTERM);
    finishChild(child, 10000);
    EXPECT_EQ(targets, std::vector<std::string>(3, "/dev/null"));
}

// The signals the kernel sends for a failed write, as /proc shows them ignored.
bool ignoresWriteSignals(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigIgn:", 0) != 0) continue;
        const unsigned long long ignored = std::stoull(line.substr(7), nullptr, 16);
        const auto bit = [](int signal) { return 1ULL << (signal - 1); };
        return (ignored & bit(SIGPIPE)) && (ignored & bit(SIGXFSZ));
    }
    return false;
}

class WriteSignals : public HeadlessFolder {
protected:
    // The programs start with the signals' default actions, whatever the test's own are.
    void SetUp() override {
        HeadlessFolder::SetUp();
        previousPipe_ = ::signal(SIGPIPE, SIG_DFL);
        previousSize_ = ::signal(SIGXFSZ, SIG_DFL);
    }
    void TearDown() override {
        ::signal(SIGPIPE, previousPipe_);
        ::signal(SIGXFSZ, previousSize_);
        HeadlessFolder::TearDown();
    }

private:
    sighandler_t previousPipe_ = SIG_DFL;
    sighandler_t previousSize_ = SIG_DFL;
};

TEST_F(WriteSignals, BothProgramsIgnoreThemWhileTheyRun) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const struct {
        const char* program;
        std::vector<std::string> arguments;
    } rows[] = {{kHeadlessProgram, {"-q", rom_}}, {MARLIN_DESKTOP_PROGRAM, {rom_}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.program);
        Child child = startChild(row.program, row.arguments);
        bool ignored = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!(ignored = ignoresWriteSignals(child.pid)) && std::chrono::steady_clock::now() < deadline &&
               ::kill(child.pid, 0) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(child.pid, SIGTERM);
        finishChild(child, 10000);
        EXPECT_TRUE(ignored);
    }
}

// Even the help text, written before anything else: `marlin-headless --help | head -1`.
TEST_F(WriteSignals, HelpToAReaderThatLeftEndsNormally) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ::close(pipeEnds[0]);
    ChildOptions options;
    options.out = pipeEnds[1];
    const ChildResult result = runChild(kHeadlessProgram, {"--help"}, options);
    ::close(pipeEnds[1]);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, 0);
}

}  // namespace
}  // namespace marlin::testing
