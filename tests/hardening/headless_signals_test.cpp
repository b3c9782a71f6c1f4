// marlin-headless and the signals that stop it: a runner blocked writing into a FIFO
// or a pipe that nobody reads still stops, a second Ctrl+C while the files are
// written leaves nothing half-written behind, and a file size limit fails a write
// instead of killing the runner.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "headless_fixture.h"

namespace marlin::testing {
namespace {

class HeadlessSignals : public HeadlessFolder {};

// Waits until `reader` has something to read and the writer has had time to fill it
// and block: it is then stuck until someone reads or it gives up.
bool waitUntilFull(int reader) {
    pollfd ready{reader, POLLIN, 0};
    if (::poll(&ready, 1, 10000) <= 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return true;
}

// The writer waits for a reader that never reads: a stop signal still ends the run,
// the lines that could not be written are reported, and the other files are written.
TEST_F(HeadlessSignals, AWriterBlockedOnAReaderThatDoesNotReadStillStops) {
    const std::string halt = haltRom();
    ASSERT_EQ(::mkfifo(path("trace.fifo").c_str(), 0600), 0);
    const struct {
        const char* what;
        int signal;
        std::vector<std::string> arguments;
        bool throughFifo;  // the FIFO fills, else standard output's pipe
        std::string says;
        // clang-format off
    } rows[] = {
        {"trace into a FIFO, Ctrl+C", SIGINT, {"-q", "--trace", path("trace.fifo"), rom_}, true,
         "cannot write the trace to \"" + path("trace.fifo") + "\": interrupted"},
        {"trace into a FIFO, SIGTERM", SIGTERM, {"-q", "--trace", path("trace.fifo"), rom_}, true,
         "cannot write the trace to \"" + path("trace.fifo") + "\": interrupted"},
        {"console lines into a pipe, SIGHUP", SIGHUP, {halt}, false,
         "cannot write the console lines to standard output: interrupted"},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::string> arguments = {"--state", path("state.json")};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        Piped run = startPiped(arguments, row.throughFifo ? path("trace.fifo") : "");
        EXPECT_TRUE(waitUntilFull(run.reader()));
        ::kill(run.child.pid, row.signal);
        const ChildResult result = finishChild(run.child, 5000);
        run.closeReaders();

        EXPECT_FALSE(result.timedOut) << "still blocked 5 s after the signal";
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(row.says), std::string::npos) << result.err;
        EXPECT_EQ(read(path("state.json")).substr(0, 1), "{");
        EXPECT_EQ(entries(), std::vector<std::string>({"halt.gb", "spin.gb", "state.json", "trace.fifo"}));
        std::filesystem::remove(path("state.json"));
    }
}

// The first Ctrl+C ends the run; while the files are written (here the state waits on
// a FIFO that nobody reads), a second one ends the program at once. The console file,
// not yet in place, must not stay behind as a hidden temporary file.
TEST_F(HeadlessSignals, ASecondSignalWhileTheFilesAreWrittenLeavesNothingBehind) {
    ASSERT_EQ(::mkfifo(path("state.fifo").c_str(), 0600), 0);
    const int reader = ::open(path("state.fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    Child child = startChild(kHeadlessProgram, {"--state", path("state.fifo"), "--console", path("console.txt"), rom_});
    ASSERT_TRUE(waitForOutput(child, kRan));
    ::kill(child.pid, SIGINT);
    EXPECT_TRUE(waitUntilFull(reader)) << "the state was never written";
    ::kill(child.pid, SIGINT);
    const ChildResult result = finishChild(child, 10000);
    ::close(reader);

    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, SIGINT) << "status " << result.status << ": " << result.err;
    EXPECT_EQ(entries(), std::vector<std::string>({"spin.gb", "state.fifo"}));
}

// Under a file size limit (ulimit -f), writing past it raises SIGXFSZ, which would end
// the runner with the trace's temporary file left behind. It fails the write instead.
TEST_F(HeadlessSignals, AFileSizeLimitFailsTheWriteInsteadOfKilling) {
    ChildOptions options;
    options.fileSizeLimit = 64 * 1024;
    options.sigxfszKills = true;
    options.timeoutMs = 20000;
    const ChildResult result = runChild(kHeadlessProgram, {"-q", "--trace", path("trace.txt"), rom_}, options);
    EXPECT_EQ(result.signal, 0) << strsignal(result.signal);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find(std::strerror(EFBIG)), std::string::npos) << result.err;
    EXPECT_EQ(entries(), std::vector<std::string>({"spin.gb"}));
}

}  // namespace
}  // namespace marlin::testing
