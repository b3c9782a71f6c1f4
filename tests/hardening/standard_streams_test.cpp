// Both programs started with standard streams closed, as some launchers, cron jobs
// and `>&-` start them. A closed stream is given back to the first file opened, so
// the console lines or an error message would land inside an output file.
#include <gtest/gtest.h>

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonDocument>

#include <chrono>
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

}  // namespace
}  // namespace marlin::testing
