// Where marlin-headless's output files end up, and what they replace: a file the user
// set up keeps its permission bits, any name a file may have can be written, and a
// file the user may not write is left alone.
#include <gtest/gtest.h>

#include <limits.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "headless_fixture.h"
#include "unprivileged.h"

namespace marlin {
namespace {

using testing::ChildOptions;
using testing::ChildResult;
using testing::runChild;

constexpr const char* kProgram = testing::kHeadlessProgram;

class HeadlessOutputs : public testing::HeadlessFolder {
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
        mode_t oldMode;   // 0: no old file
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
        const ChildResult result = runChild(kProgram, {"-q", "--instructions", "100", "--state", file, rom_});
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
    ASSERT_EQ(::symlink("a.json", path("link.json").c_str()), 0);   // into the same folder, to a file yet to be made
    ASSERT_EQ(::symlink(".", path("here").c_str()), 0);             // the folder itself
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
        const ChildResult result = runChild(kProgram, arguments);
        EXPECT_EQ(result.status, 2) << shown;
        EXPECT_EQ(result.out, "") << shown << ": something ran";
        EXPECT_NE(result.err.find("would both be written"), std::string::npos) << shown << ": " << result.err;
        EXPECT_EQ(entries(), std::vector<std::string>({"here", "link.json", "spin.gb", "sub"})) << shown;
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
    const ChildResult result = runChild(kProgram, {"-q", "--instructions", "100", "--state", kept, rom_}, unprivileged);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("cannot write the state to '" + kept + "': Permission denied"), std::string::npos)
        << result.err;
    EXPECT_EQ(read(kept), "old");
    EXPECT_EQ(entries(dir_ / "open"), std::vector<std::string>{"kept.json"});
}

}  // namespace
}  // namespace marlin
