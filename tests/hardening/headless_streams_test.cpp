// marlin-headless at the edges of its streams: a disk that fills up during the run,
// standard output that refuses the console lines, a reader that goes away, a
// terminal. Nothing fails silently, and nothing half-written stays behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "child_process.h"
#include "headless_fixture.h"

namespace marlin::testing {
namespace {

class HeadlessStreams : public HeadlessFolder {};

// Reads from `fd` until a line has come or 10 s have passed.
std::string readALine(int fd) {
    std::string text;
    for (int waited = 0; text.find('\n') == std::string::npos && waited < 10000; waited += 10) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 10) <= 0) continue;
        char buffer[4096];
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

// A write that fails while the ROM runs ends the run at once, even without a limit:
// the other files are written, the failure is reported, and the status says so.
TEST_F(HeadlessStreams, AWriteErrorDuringTheRunStopsIt) {
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full < 0) GTEST_SKIP() << "no /dev/full here";
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        rlim_t fileSizeLimit;
        int out;
        std::string says;
        // clang-format off
    } rows[] = {
        {"unbounded trace onto a disk that fills", {"-q", "--trace", path("trace.txt")}, 64 * 1024, -1,
         "cannot write the trace to \"" + path("trace.txt") + "\": File too large"},
        {"unbounded trace into a full device", {"-q", "--trace", "/dev/full"}, 0, -1,
         "cannot write the trace to \"/dev/full\": No space left on device"},
        {"console lines onto a full standard output", {"--instructions", "1000"}, 0, full,
         "cannot write the console lines to standard output: No space left on device"},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ChildOptions options;
        options.fileSizeLimit = row.fileSizeLimit;
        options.out = row.out;
        options.timeoutMs = 20000;
        std::vector<std::string> arguments = row.arguments;
        arguments.insert(arguments.end(), {"--console", path("console.txt"), rom_});
        const ChildResult result = runChild(kHeadlessProgram, arguments, options);
        EXPECT_FALSE(result.timedOut) << "kept running";
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(row.says), std::string::npos) << result.err;
        EXPECT_EQ(read(path("console.txt")).rfind("Kestrel Console:\n\nTitle:", 0), 0u)
            << "the console file is missing";
        EXPECT_EQ(entries(), std::vector<std::string>({"console.txt", "spin.gb"})) << "a partial trace stayed";
        std::filesystem::remove(path("console.txt"));
    }
    ::close(full);
}

// The reader of standard output or of a FIFO output takes a line and goes away, as
// `| head -1` does. The run stops as if interrupted, the other files are written,
// and the broken pipe is reported with a failure status.
TEST_F(HeadlessStreams, AReaderThatGoesAwayStopsTheRunLikeAnInterruption) {
    const std::string halt = haltRom();
    const std::string fifo = path("trace.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        bool throughFifo;  // read from the FIFO, else from standard output
    } rows[] = {
        {"console lines into a pipe", {halt}, false},
        {"trace into standard output's pipe", {"-q", "--trace", "/dev/stdout", rom_}, false},
        {"trace into a FIFO", {"-q", "--trace", fifo, rom_}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::string> arguments = {"--state", path("state.json")};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        Piped run = startPiped(arguments, row.throughFifo ? fifo : "");
        EXPECT_NE(readALine(run.reader()), "");
        run.closeReaders();
        const ChildResult result = finishChild(run.child, 20000);

        EXPECT_FALSE(result.timedOut) << "kept running";
        EXPECT_EQ(result.signal, 0) << strsignal(result.signal);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(std::strerror(EPIPE)), std::string::npos) << result.err;
        EXPECT_EQ(read(path("state.json")).substr(0, 1), "{");
        EXPECT_EQ(entries(), std::vector<std::string>({"halt.gb", "spin.gb", "state.json", "trace.fifo"}));
        std::filesystem::remove(path("state.json"));
    }
}

// Nothing reads standard error any more when the ROM stops at an invalid opcode and
// its message is written there: the message is lost, but the run ends as it should.
TEST_F(HeadlessStreams, AStandardErrorNobodyReadsDoesNotEndTheProgram) {
    const std::string rom = write("invalid.gb", romBytes(kStopsAtOnce));
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    ::close(pipe[0]);
    ChildOptions options;
    options.err = pipe[1];
    const ChildResult result = runChild(kHeadlessProgram, {"-q", "--state", path("state.json"), rom}, options);
    ::close(pipe[1]);
    EXPECT_EQ(result.signal, 0) << strsignal(result.signal);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read(path("state.json")).substr(0, 1), "{");
}

// A cartridge title full of terminal controls (set the window title, ring the bell,
// clear the screen) reaches a terminal as text; a file or a pipe gets the bytes.
TEST_F(HeadlessStreams, ControlBytesReachATerminalAsText) {
    std::string rom = spinRom();
    const std::string title =
        "\x1B]0;pwn\x07\x1B[2J\x9B"
        "1m";  // the 15 bytes the report shows
    rom.replace(0x134, title.size(), title);
    const std::string titled = write("titled.gb", rom);
    const std::string raw = "Title: " + title + "\n";
    const std::string shown = "Title: \\x1B]0;pwn\\x07\\x1B[2J\\x9B1m\n";

    int master = -1, terminal = -1;
    ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    termios settings{};
    ASSERT_EQ(::tcgetattr(terminal, &settings), 0);
    ::cfmakeraw(&settings);  // what the program writes, byte for byte
    ASSERT_EQ(::tcsetattr(terminal, TCSANOW, &settings), 0);
    const std::string terminalName = ::ttyname(terminal);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(terminal, F_SETFD, FD_CLOEXEC);

    const struct {
        const char* what;
        std::vector<std::string> arguments;
        int out;            // -1: a file, read back
        bool readTerminal;  // what to look at: the terminal, else `console.txt` or standard output
        std::string expected;
    } rows[] = {
        {"console lines on a terminal", {titled}, terminal, true, shown},
        {"console file on a terminal", {"-q", "--console", terminalName, titled}, null, true, shown},
        {"console lines into a file", {titled}, -1, false, raw},
        {"console file", {"-q", "--console", path("console.txt"), titled}, -1, false, raw},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ChildOptions options;
        options.out = row.out;
        std::vector<std::string> arguments = {"--instructions", "100"};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        const ChildResult result = runChild(kHeadlessProgram, arguments, options);
        EXPECT_EQ(result.status, 0) << result.err;
        std::string seen;
        if (row.readTerminal) {
            char buffer[65536];
            for (pollfd ready{master, POLLIN, 0}; ::poll(&ready, 1, 200) > 0;) {
                const ssize_t count = ::read(master, buffer, sizeof buffer);
                if (count <= 0) break;
                seen.append(buffer, static_cast<std::size_t>(count));
            }
        } else {
            seen = std::filesystem::exists(path("console.txt")) ? read(path("console.txt")) : result.out;
        }
        EXPECT_NE(seen.find(row.expected), std::string::npos) << seen;
        if (row.readTerminal) {
            EXPECT_EQ(seen.find('\x1B'), std::string::npos) << "a raw ESC reached the terminal";
        }
        std::filesystem::remove(path("console.txt"));
    }
    ::close(null);
    ::close(terminal);
    ::close(master);
}

}  // namespace
}  // namespace marlin::testing
