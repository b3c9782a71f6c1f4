// log.txt as the console's save writes it, when things go wrong: a full disk, a
// link, a file with its own permissions, a FIFO nobody reads or whose reader
// leaves or stops reading, a working folder deeper than any path may be long.
// Each save that may hang or kill runs in a child process with a deadline, so
// that this binary reports it instead of hanging or dying with it.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>

#include "child_process.h"
#include "log_file.h"

using marlin::LogFileWriter;

namespace {

std::string contentsOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return file ? std::string(std::istreambuf_iterator<char>(file), {}) : std::string("<missing>");
}

void writeFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    while (dirent* entry = dir ? ::readdir(dir) : nullptr) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.insert(name);
    }
    if (dir) ::closedir(dir);
    return names;
}

// Saves `lines` lines of `width` bytes, as the console does; returns the error, empty when it worked.
std::string save(int lines, std::size_t width = 40, std::chrono::milliseconds stallLimit = LogFileWriter::kStallLimit) {
    try {
        LogFileWriter file("log.txt", stallLimit);
        for (int i = 0; i < lines; ++i) file.writeLine(std::string(width, static_cast<char>('a' + i % 26)));
        file.commit();
        return {};
    } catch (const std::runtime_error& error) {
        return error.what();
    }
}

std::string expectedLog(int lines, std::size_t width = 40) {
    std::string bytes;
    for (int i = 0; i < lines; ++i) bytes += std::string(width, static_cast<char>('a' + i % 26)) + "\r\n";
    return bytes;
}

// How a piece of work ended in a child process.
struct Outcome {
    bool finished = false;  // returned within the deadline
    int signal = 0;         // the signal that ended it, if one did
    std::string message;    // what it returned
};

// Runs `work` in a child process, which gets `deadline` to return a message.
Outcome inChild(const std::function<std::string()>& work, std::chrono::milliseconds deadline) {
    const marlin::testing::ChildResult result = marlin::testing::runInChild(work, static_cast<int>(deadline.count()));
    return {result.status >= 0, result.signal, result.out};
}

// Each test in a fresh working folder of its own, as the console saves into the working folder.
class LogFileWriterTest : public testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/marlin-log-file-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        folder_ = folder;
        ASSERT_EQ(::chdir(folder), 0);
    }
    void TearDown() override {
        ASSERT_EQ(::chdir("/"), 0);
        std::system(("rm -rf '" + folder_ + "'").c_str());
    }

    std::string folder_;
};

TEST_F(LogFileWriterTest, ReplacesTheOldLogAndLeavesNothingElse) {
    writeFile("log.txt", "the old log\r\n");
    EXPECT_EQ(save(3), "");
    EXPECT_EQ(contentsOf("log.txt"), expectedLog(3));
    EXPECT_EQ(namesIn("."), std::set<std::string>{"log.txt"});
}

// A disk that fills up while the log is written: here a cap on the size of files.
TEST_F(LogFileWriterTest, FullDiskLeavesTheOldLogAsItWas) {
    writeFile("log.txt", "the old log\r\n");
    const Outcome outcome = inChild(
        [] {
            ::signal(SIGXFSZ, SIG_IGN);  // past the cap a write then fails with EFBIG instead of killing
            const rlimit cap{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &cap);
            return save(1000, 100);
        },
        std::chrono::seconds(20));
    ASSERT_TRUE(outcome.finished);
    EXPECT_NE(outcome.message.find("\"log.txt\""), std::string::npos) << outcome.message;
    EXPECT_NE(outcome.message.find(std::strerror(EFBIG)), std::string::npos) << outcome.message;
    EXPECT_EQ(contentsOf("log.txt"), "the old log\r\n");
    EXPECT_EQ(namesIn("."), std::set<std::string>{"log.txt"});
}

TEST_F(LogFileWriterTest, KeepsTheOldLogsPermissionBits) {
    writeFile("log.txt", "old\r\n");
    ASSERT_EQ(::chmod("log.txt", 0604), 0);
    EXPECT_EQ(save(2), "");
    struct stat info {};
    ASSERT_EQ(::stat("log.txt", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604u);

    // A new log gets what the umask allows, as any new file.
    ASSERT_EQ(::unlink("log.txt"), 0);
    const mode_t mask = ::umask(027);
    EXPECT_EQ(save(2), "");
    ::umask(mask);
    ASSERT_EQ(::stat("log.txt", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// Through a link the file it leads to is replaced, and the link stays: a chain of
// two, a relative one among them, and one to a file not yet made.
TEST_F(LogFileWriterTest, ReplacesWhatALinkLeadsTo) {
    ASSERT_EQ(::mkdir("logs", 0755), 0);
    writeFile("logs/kept.log", "old\r\n");
    ASSERT_EQ(::symlink("kept.log", "logs/latest"), 0);
    ASSERT_EQ(::symlink("logs/latest", "log.txt"), 0);
    EXPECT_EQ(save(2), "");
    EXPECT_EQ(contentsOf("logs/kept.log"), expectedLog(2));
    struct stat info {};
    ASSERT_EQ(::lstat("log.txt", &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(::lstat("logs/latest", &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(namesIn("logs"), (std::set<std::string>{"kept.log", "latest"}));

    ASSERT_EQ(::unlink("log.txt"), 0);
    ASSERT_EQ(::symlink((folder_ + "/logs/new.log").c_str(), "log.txt"), 0);
    EXPECT_EQ(save(1), "");
    EXPECT_EQ(contentsOf("logs/new.log"), expectedLog(1));

    // A loop of links is an error like the others.
    ASSERT_EQ(::unlink("log.txt"), 0);
    ASSERT_EQ(::symlink("log.txt", "log.txt"), 0);
    EXPECT_NE(save(1).find(std::strerror(ELOOP)), std::string::npos);
    EXPECT_EQ(namesIn("."), (std::set<std::string>{"log.txt", "logs"}));
}

// No path may be longer than PATH_MAX, and this working folder's is: the log is
// still written, for nothing here needs the folder's whole path.
TEST_F(LogFileWriterTest, WorksInAWorkingFolderDeeperThanAnyPath) {
    const std::string level(200, 'd');
    for (int depth = 0; depth < 25; ++depth) {
        ASSERT_TRUE(::mkdir(level.c_str(), 0755) == 0 && ::chdir(level.c_str()) == 0);
    }
    writeFile("log.txt", "old\r\n");
    EXPECT_EQ(save(2), "");
    EXPECT_EQ(contentsOf("log.txt"), expectedLog(2));
    EXPECT_EQ(namesIn("."), std::set<std::string>{"log.txt"});
}

// A FIFO or a device is written in place, and nothing is left beside it.
TEST_F(LogFileWriterTest, WritesDevicesInPlace) {
    ASSERT_EQ(::symlink("/dev/null", "log.txt"), 0);
    EXPECT_EQ(save(100), "");
    struct stat info {};
    ASSERT_EQ(::lstat("log.txt", &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(namesIn("."), std::set<std::string>{"log.txt"});

    ASSERT_EQ(::unlink("log.txt"), 0);
    ASSERT_EQ(::symlink("/dev/full", "log.txt"), 0);
    EXPECT_NE(save(100).find(std::strerror(ENOSPC)), std::string::npos);
    EXPECT_EQ(namesIn("."), std::set<std::string>{"log.txt"});
}

TEST_F(LogFileWriterTest, FifoThatNothingReadsIsAnErrorAtOnce) {
    ASSERT_EQ(::mkfifo("log.txt", 0644), 0);
    const Outcome outcome = inChild([] { return save(2); }, std::chrono::seconds(10));
    ASSERT_TRUE(outcome.finished) << "the save waited for a reader";
    EXPECT_NE(outcome.message.find("\"log.txt\""), std::string::npos) << outcome.message;
    EXPECT_NE(outcome.message.find("FIFO"), std::string::npos) << outcome.message;
    struct stat info {};
    ASSERT_EQ(::lstat("log.txt", &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(LogFileWriterTest, FifoWithAReaderGetsTheLog) {
    ASSERT_EQ(::mkfifo("log.txt", 0644), 0);
    const int reader = ::open("log.txt", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(save(10), "");
    char buffer[4096];
    const ssize_t count = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    EXPECT_EQ(std::string(buffer, count > 0 ? count : 0), expectedLog(10));
    struct stat info {};
    ASSERT_EQ(::lstat("log.txt", &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// The reader goes away while the log is written: an error, not the end of the program.
TEST_F(LogFileWriterTest, FifoWhoseReaderLeavesIsAnErrorNotADeath) {
    ASSERT_EQ(::mkfifo("log.txt", 0644), 0);
    const Outcome outcome = inChild(
        [] {
            const int reader = ::open("log.txt", O_RDONLY | O_NONBLOCK);
            std::string message;
            try {
                LogFileWriter file("log.txt");
                ::close(reader);
                file.writeLine("halt");
                file.commit();
            } catch (const std::runtime_error& error) {
                message = error.what();
            }
            // Nothing of it is left waiting, and SIGPIPE is let through again as before.
            sigset_t now;
            ::sigpending(&now);
            if (sigismember(&now, SIGPIPE)) message += " [SIGPIPE left pending]";
            ::pthread_sigmask(SIG_SETMASK, nullptr, &now);
            if (sigismember(&now, SIGPIPE)) message += " [SIGPIPE left blocked]";
            return message;
        },
        std::chrono::seconds(10));
    ASSERT_EQ(outcome.signal, 0) << strsignal(outcome.signal);
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.message, "Cannot write the log to \"log.txt\": " + std::string(std::strerror(EPIPE)));
}

// A reader that takes nothing: the save gives up after a while instead of waiting for ever.
TEST_F(LogFileWriterTest, FifoThatStaysFullIsAnErrorAfterAWhile) {
    ASSERT_EQ(::mkfifo("log.txt", 0644), 0);
    const Outcome outcome = inChild(
        [] {
            const int reader = ::open("log.txt", O_RDONLY | O_NONBLOCK);
            const std::string message = save(20000, 100, std::chrono::milliseconds(300));  // far more than a pipe holds
            ::close(reader);
            return message;
        },
        std::chrono::seconds(10));
    ASSERT_TRUE(outcome.finished) << "the save waited for ever";
    EXPECT_NE(outcome.message.find("\"log.txt\""), std::string::npos) << outcome.message;
    EXPECT_NE(outcome.message.find("nothing has been read"), std::string::npos) << outcome.message;
}

}  // namespace
