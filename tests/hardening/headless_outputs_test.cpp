// Where marlin-headless's output files end up, and what they replace: a file the user
// set up keeps its permission bits, any name a file may have can be written, and a
// file the user may not write is left alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "headless_fixture.h"
#include "unprivileged.h"

namespace marlin::testing {
namespace {

class HeadlessOutputs : public HeadlessFolder {
protected:
    mode_t modeOf(const std::string& file) const {
        struct stat info {};
        return ::stat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }
};

// A state replacing a file keeps that file's permission bits; a new one gets what the
// umask allows. The hidden temporary's name must fit wherever the file's own does.
TEST_F(HeadlessOutputs, ReplacingKeepsPermissionBitsAndEveryValidNameWorks) {
    const struct {
        const char* what;
        std::string name;
        mode_t oldMode;  // 0: no old file
        mode_t expected;
    } rows[] = {
        {"private file", "private.json", 0600, 0600},
        {"group-readable file", "shared.json", 0640, 0640},
        {"odd bits", "odd.json", 0751, 0751},
        {"new file", "new.json", 0, 0644},
        {"250-byte name, new", std::string(245, 'a') + ".json", 0, 0644},
        {"longest name, new", std::string(NAME_MAX - 5, 'b') + ".json", 0, 0644},
        {"longest name, replaced", std::string(NAME_MAX - 5, 'c') + ".json", 0600, 0600},
    };
    const mode_t mask = ::umask(022);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string file = path(row.name);
        if (row.oldMode != 0) {
            write(row.name, "old");
            ASSERT_EQ(::chmod(file.c_str(), row.oldMode), 0);
        }
        const ChildResult result = runChild(kHeadlessProgram, {"-q", "--instructions", "100", "--state", file, rom_});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(read(file).substr(0, 1), "{");
        EXPECT_EQ(modeOf(file), row.expected);
        EXPECT_EQ(entries(), std::vector<std::string>({row.name, "spin.gb"}));
        std::filesystem::remove(file);
    }
    ::umask(mask);
}

// Two outputs whose names lead to one file that does not exist yet: one would
// silently replace the other. Refused before the run, as for a file that exists.
TEST_F(HeadlessOutputs, OutputsThatWouldBeOneFileAreRefusedBeforeTheyExist) {
    std::filesystem::create_directory(dir_ / "sub");
    ASSERT_EQ(::symlink("a.json", path("link.json").c_str()), 0);  // into the same folder, to a file yet to be made
    ASSERT_EQ(::symlink(".", path("here").c_str()), 0);            // the folder itself
    const std::string a = path("a.json");
    const std::vector<std::vector<std::string>> rows = {
        {"--state", a, "--console", dir_.string() + "/./a.json"},
        {"--state", a, "--trace", path("sub/../a.json")},
        {"--state", a, "--console", path("link.json")},
        {"--state", a, "--screenshot", path("here/a.json")},
        {"--state", path("link.json"), "--trace", path("here/link.json")},
    };
    for (std::vector<std::string> arguments : rows) {
        const std::string shown = arguments[1] + " " + arguments[3];
        arguments.insert(arguments.end(), {"--instructions", "100", rom_});
        const ChildResult result = runChild(kHeadlessProgram, arguments);
        EXPECT_EQ(result.status, 2) << shown;
        EXPECT_EQ(result.out, "") << shown << ": something ran";
        EXPECT_NE(result.err.find("would both be written"), std::string::npos) << shown << ": " << result.err;
        EXPECT_EQ(entries(), std::vector<std::string>({"here", "link.json", "spin.gb", "sub"})) << shown;
    }
}

// --trace /dev/stdout while the console lines go to standard output too: both reach
// it through one descriptor, every line whole, each console line right after the
// trace line of the instruction that logged it. Standard output as a file (whose
// offset a second writer would overwrite) and as a pipe.
TEST_F(HeadlessOutputs, ATraceToStandardOutputKeepsItsLinesInOrderWithTheConsole) {
    // HALT; NOP; JR -4: a "halt" in three instructions.
    const std::string rom = write("halts.gb", romBytes({0x76, 0x00, 0x18, 0xFC}));
    constexpr int kInstructions = 100000;
    const std::regex traceLine(
        "A:[0-9A-F]{2} F:[0-9A-F]{2} B:[0-9A-F]{2} C:[0-9A-F]{2} D:[0-9A-F]{2} "
        "E:[0-9A-F]{2} H:[0-9A-F]{2} L:[0-9A-F]{2} SP:[0-9A-F]{4} PC:[0-9A-F]{4} "
        "PCMEM:[0-9A-F]{2},[0-9A-F]{2},[0-9A-F]{2},[0-9A-F]{2}");
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "standard output is a pipe" : "standard output is a file");
        int ends[2] = {-1, -1};
        if (pipe) {
            ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        }
        ChildOptions options;
        options.out = ends[1];
        const std::vector<std::string> arguments = {"--instructions", std::to_string(kInstructions), "--trace",
                                                    "/dev/stdout", rom};
        Child child = startChild(kHeadlessProgram, arguments, options);
        std::string piped;
        if (pipe) {
            ::close(ends[1]);
            char buffer[65536];
            for (ssize_t count; (count = ::read(ends[0], buffer, sizeof buffer)) > 0;) piped.append(buffer, count);
            ::close(ends[0]);
        }
        const ChildResult result = finishChild(child, 60000);
        ASSERT_EQ(result.status, 0) << result.err;
        std::istringstream out(pipe ? piped : result.out);

        int traced = 0, halted = 0, misplaced = 0, unexpected = 0;
        bool previousWasHalt = false;  // the trace line before: the HALT at 0x0100
        std::string line, firstUnexpected;
        while (std::getline(out, line)) {
            if (std::regex_match(line, traceLine)) {
                ++traced;
                previousWasHalt = line.find("PC:0100 PCMEM:76") != std::string::npos;
            } else if (line == "halt") {
                ++halted;
                if (!previousWasHalt) ++misplaced;
                previousWasHalt = false;
            } else if (traced > 0 && unexpected++ == 0) {
                firstUnexpected = line.substr(0, 100);
            }
        }
        EXPECT_EQ(traced, kInstructions);
        EXPECT_EQ(halted, (kInstructions + 2) / 3);
        EXPECT_EQ(misplaced, 0) << "halt lines away from their instruction";
        EXPECT_EQ(unexpected, 0) << "the first: " << firstUnexpected;
    }
}

// A file the user may not write is not replaced, though its folder would allow it:
// as the shell's `>` would, the run is refused and the file stays as it was.
TEST_F(HeadlessOutputs, AFileTheUserMayNotWriteIsLeftAlone) {
    std::filesystem::create_directory(dir_ / "open");
    ASSERT_EQ(::chmod(path("open").c_str(), 0777), 0);
    const std::string kept = write("open/kept.json", "old");
    ASSERT_EQ(::chmod(kept.c_str(), 0444), 0);
    ChildOptions unprivileged;
    unprivileged.unprivileged = true;
    const ChildResult result =
        runChild(kHeadlessProgram, {"-q", "--instructions", "100", "--state", kept, rom_}, unprivileged);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("cannot write the state to \"" + kept + "\": Permission denied"), std::string::npos)
        << result.err;
    EXPECT_EQ(read(kept), "old");
    EXPECT_EQ(entries(dir_ / "open"), std::vector<std::string>{"kept.json"});
}

}  // namespace
}  // namespace marlin::testing
