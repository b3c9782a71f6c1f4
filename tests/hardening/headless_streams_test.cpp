// marlin-headless at the edges of its streams: a disk that fills up during the run,
// standard output that refuses the console lines. Nothing fails silently, and
// nothing half-written stays behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "headless_fixture.h"

namespace marlin {
namespace {

using testing::ChildOptions;
using testing::ChildResult;
using testing::runChild;

constexpr const char* kProgram = testing::kHeadlessProgram;

class HeadlessStreams : public testing::HeadlessFolder {};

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
    } rows[] = {
        {"unbounded trace onto a disk that fills", {"-q", "--trace", path("trace.txt")}, 64 * 1024, -1,
         "cannot write the trace to '" + path("trace.txt") + "': File too large"},
        {"unbounded trace into a full device", {"-q", "--trace", "/dev/full"}, 0, -1,
         "cannot write the trace to '/dev/full': No space left on device"},
        {"console lines onto a full standard output", {"--instructions", "1000"}, 0, full,
         "cannot write the console lines to standard output: No space left on device"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ChildOptions options;
        options.fileSizeLimit = row.fileSizeLimit;
        options.out = row.out;
        options.timeoutMs = 20000;
        std::vector<std::string> arguments = row.arguments;
        arguments.insert(arguments.end(), {"--console", path("console.txt"), rom_});
        const ChildResult result = runChild(kProgram, arguments, options);
        EXPECT_FALSE(result.timedOut) << "kept running";
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(row.says), std::string::npos) << result.err;
        EXPECT_EQ(read(path("console.txt")).rfind("Kestrel Console:\n\nTitle:", 0), 0u) << "the console file is missing";
        EXPECT_EQ(entries(), std::vector<std::string>({"console.txt", "spin.gb"})) << "a partial trace stayed";
        std::filesystem::remove(path("console.txt"));
    }
    ::close(full);
}

}  // namespace
}  // namespace marlin
