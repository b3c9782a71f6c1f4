// marlin-headless given every kind of bad input a user can name: ROM paths that are
// not readable ROM files, count options that are not counts, and output files that
// cannot be written. Each gets a clear message and a failure status, and nothing is
// lost: the ROM file stays as it was and no partial or temporary file is left behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "child_process.h"
#include "headless_fixture.h"

namespace marlin::testing {
namespace {

namespace fs = std::filesystem;

class HeadlessBadInput : public HeadlessFolder {};

// Each ROM path is refused before anything runs, or run, as a user would expect.
TEST_F(HeadlessBadInput, RomPathsThatAreNoRomFiles) {
    fs::create_directory(dir_ / "folder.gb");
    const std::string unreadable = write("unreadable.gb", spinRom());
    fs::permissions(unreadable, fs::perms::none);
    write("empty.gb", "");
    write("one-byte.gb", std::string(1, '\0'));
    ASSERT_EQ(::mkfifo(path("pipe.gb").c_str(), 0644), 0);
    fs::create_directories(dir_ / "my roms");
    const std::string spaced = write("my roms/Pok\xC3\xA9mon \xC3\xB1 \xE5\x90\x8D.gb", spinRom());
    const std::string latin1 = write("\xE9t\xE9.gb", spinRom());  // not UTF-8: a name is just bytes
    const std::string longName = path(std::string(300, 'x') + ".gb");

    const struct {
        const char* what;
        std::string rom;
        int status;
        std::string says;  // on standard error, for a refusal
        bool unprivileged = false;
    } rows[] = {
        {"missing file", path("missing.gb"), 2, "No such file or directory"},
        {"directory", path("folder.gb"), 2, "it is a directory"},
        {"no read permission", unreadable, 2, "Permission denied", true},
        {"empty file", path("empty.gb"), 2, "the file is empty"},
        {"FIFO with no writer", path("pipe.gb"), 2, "not a regular file"},
        {"/dev/zero", "/dev/zero", 2, "not a regular file"},
        {"/dev/null", "/dev/null", 2, "not a regular file"},
        {"name too long", longName, 2, "File name too long"},
        {"file named as a folder", rom_ + "/", 2, "Not a directory"},
        {"one-byte file", path("one-byte.gb"), 0, ""},
        {"spaces and non-ASCII", spaced, 0, ""},
        {"name that is not UTF-8", latin1, 0, ""},
    };
    for (const auto& row : rows) {
        ChildOptions options;
        options.unprivileged = row.unprivileged;
        options.timeoutMs = 20000;
        const ChildResult result = runChild(kHeadlessProgram, {"--instructions", "1000", row.rom}, options);
        SCOPED_TRACE(row.what);
        ASSERT_FALSE(result.timedOut) << "hung";
        EXPECT_EQ(result.status, row.status) << result.err;
        if (row.status == 2) {
            EXPECT_EQ(result.out, "") << "something ran";
            // File names are in double quotes in both programs' messages.
            EXPECT_NE(result.err.find("marlin-headless: Cannot load ROM file \"" + row.rom + "\": "), std::string::npos)
                << result.err;
            EXPECT_NE(result.err.find(row.says), std::string::npos) << result.err;
            EXPECT_NE(result.err.find(row.rom), std::string::npos) << "the message names the file: " << result.err;
        } else {
            EXPECT_NE(result.out.find(kRan), std::string::npos) << result.out;
            EXPECT_EQ(result.err, "");
        }
    }
    EXPECT_EQ(read(rom_), spinRom());
    EXPECT_EQ(read(spaced), spinRom());
}

// Only the first 32 KiB of a long file count; what follows is never seen.
TEST_F(HeadlessBadInput, AFileFarLargerThan32KiBLoadsItsFirst32KiB) {
    std::string big(std::size_t{1} << 20, '\xD3');  // invalid opcodes past 32 KiB
    std::fill(big.begin(), big.begin() + kRomSize, '\0');
    big[0] = '\x5A';
    big[kRomSize - 1] = '\xA5';
    const std::string file = write("big.gb", big);
    const ChildResult result =
        runChild(kHeadlessProgram, {"--instructions", "1000", "--state", path("state.json"), "-q", file});
    ASSERT_EQ(result.status, 0) << result.err;
    const QJsonObject state = QJsonDocument::fromJson(QByteArray::fromStdString(read(path("state.json")))).object();
    const QByteArray memory = QByteArray::fromHex(state.value("memory").toString().toLatin1());
    ASSERT_EQ(memory.size(), 0x10000);
    EXPECT_EQ(memory.left(kRomSize), QByteArray::fromStdString(big.substr(0, kRomSize)));
    EXPECT_EQ(read(file), big);
}

// Counts that are not positive whole numbers are refused before the ROM is touched.
TEST_F(HeadlessBadInput, BadCountsAreRefusedBeforeAnythingRuns) {
    // clang-format off
    const std::vector<std::vector<std::string>> rows = {
        {"--instructions", "-5"},   {"--instructions", "abc"}, {"--frames", "0"},
        {"--frames", "99999999999999999999"}, {"--frames", "1e3"}, {"--instructions=", "5"},
    };
    // clang-format on
    const std::vector<std::string> before = entries(dir_);
    for (std::vector<std::string> arguments : rows) {
        const std::string shown = arguments[0] + " " + arguments[1];
        arguments.insert(arguments.end(), {"--state", path("state.json"), "--trace", path("trace.txt"), rom_});
        const ChildResult result = runChild(kHeadlessProgram, arguments);
        EXPECT_EQ(result.status, 2) << shown;
        EXPECT_EQ(result.out, "") << shown << ": something ran";
        EXPECT_NE(result.err.find("Try 'marlin-headless --help'"), std::string::npos) << shown << ": " << result.err;
        EXPECT_EQ(entries(dir_), before) << shown;
    }
}

// An output in a folder the user cannot write to is refused before the run.
TEST_F(HeadlessBadInput, OutputInAReadOnlyFolderIsRefusedBeforeTheRun) {
    fs::create_directory(dir_ / "read-only");
    fs::permissions(dir_ / "read-only", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                            fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    ChildOptions unprivileged;
    unprivileged.unprivileged = true;
    const ChildResult result = runChild(
        kHeadlessProgram,
        {"--instructions", "1000", "--state", path("read-only/state.json"), "--console", path("console.txt"), rom_},
        unprivileged);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "") << "something ran";
    EXPECT_NE(result.err.find("cannot write the state to \"" + path("read-only/state.json") + "\""), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("is not writable"), std::string::npos) << result.err;
    EXPECT_EQ(entries(dir_ / "read-only"), std::vector<std::string>{});
    EXPECT_EQ(entries(dir_), std::vector<std::string>({"read-only", "spin.gb"}));
}

// A disk that fills up mid-write: the run has happened, so the files that fit are
// written; the one that does not fit is reported and leaves nothing behind.
TEST_F(HeadlessBadInput, AnOutputThatDoesNotFitLeavesNoPartialFile) {
    ChildOptions capped;
    capped.fileSizeLimit = 64 * 1024;  // the console fits, the state (128 KiB of hex) does not
    const ChildResult result = runChild(
        kHeadlessProgram,
        {"--instructions", "1000", "--state", path("state.json"), "--console", path("console.txt"), rom_}, capped);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.out.find(kRan), std::string::npos) << "the run happens before the files are written";
    EXPECT_NE(result.err.find("cannot write the state to \"" + path("state.json") + "\": File too large"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(entries(dir_), std::vector<std::string>({"console.txt", "spin.gb"}));
    EXPECT_EQ(read(path("console.txt")), "Kestrel Console:\n\n" + result.out);

    // The trace is written while the ROM runs (74 bytes an instruction): the run stops
    // when the disk fills, and the part already written is removed.
    fs::remove(path("console.txt"));
    const ChildResult traced =
        runChild(kHeadlessProgram, {"--instructions", "20000", "--trace", path("trace.txt"), "--quiet", rom_}, capped);
    EXPECT_EQ(traced.status, 2);
    EXPECT_NE(traced.err.find("cannot write the trace to \"" + path("trace.txt") + "\": File too large"),
              std::string::npos)
        << traced.err;
    EXPECT_EQ(entries(dir_), std::vector<std::string>({"spin.gb"}));
}

// An output named by a FIFO or a device is written into or refused, but the node
// itself must stay: replacing it would, run as root with /dev/null or /dev/stdout,
// put a plain file in the place of a system device.
TEST_F(HeadlessBadInput, AnOutputThatIsAFifoOrADeviceIsNotReplaced) {
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0644), 0);
    // A reader that never blocks the writer: the console is far smaller than the pipe's buffer.
    const int reader = ::open(path("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const bool haveDevice = ::mknod(path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;

    std::vector<std::string> arguments{"--instructions", "1000", "--console", path("pipe")};
    if (haveDevice) arguments.insert(arguments.end(), {"--trace", path("null")});
    arguments.push_back(rom_);
    const ChildResult result = runChild(kHeadlessProgram, arguments);
    ::close(reader);

    if (!haveDevice) std::cout << "[ SKIPPED ] the device row: nodes cannot be made here (not root)\n";
    EXPECT_TRUE(result.status == 0 || (result.status == 2 && result.out.empty()))
        << result.status << ": " << result.err;
    struct stat info {};
    ASSERT_EQ(::lstat(path("pipe").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO was replaced by a plain file";
    if (haveDevice) {
        ASSERT_EQ(::lstat(path("null").c_str(), &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device was replaced by a plain file";
    }
}

}  // namespace
}  // namespace marlin::testing
