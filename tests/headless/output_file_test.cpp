/*
 * Tests OutputFile, which writes to a temporary file beside the destination and puts it in place
 * only on commit. Before the commit the old contents remain, without one no file is left, and a
 * failed open reports both a reason and an errno. Symbolic links are followed to their target, and
 * the file standard output goes to is appended to in place instead of being replaced.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <string>

#include "headless/output_file.h"
#include "qt_files.h"

namespace marlin::headless {
namespace {

using testing::fileBytes;

QStringList entries(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

TEST(OutputFile, CommitReplacesTheDestinationWholeWithUsualPermissions) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("state.json").toStdString();
    QFile old(QString::fromStdString(path));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();

    // The mask is set to 022 so the expected 0644 is known, and the previous mask is put back
    // after the commit.
    const mode_t mask = ::umask(022);
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.open(path, error)) << error;
    ASSERT_TRUE(file.write("new", 3, error)) << error;
    // Comparing here proves the write went to a separate file and did not truncate the
    // destination.
    EXPECT_EQ(fileBytes(QString::fromStdString(path)), "old contents");  // nothing shows before the commit
    ASSERT_TRUE(file.commit(error)) << error;
    ::umask(mask);

    EXPECT_EQ(fileBytes(QString::fromStdString(path)), "new");
    EXPECT_EQ(entries(dir), QStringList({"state.json"}));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST(OutputFile, AnUncommittedFileLeavesNothingBehind) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("shot.png").toStdString();
    {
        OutputFile file;
        std::string error;
        ASSERT_TRUE(file.open(path, error)) << error;
        ASSERT_TRUE(file.write("partial", 7, error)) << error;
        // The destination did not exist, so the single entry can only be the temporary file; its
        // destructor removes it at the end of the block.
        EXPECT_EQ(entries(dir).size(), 1);  // the temporary file
    }
    EXPECT_TRUE(entries(dir).isEmpty());
}

TEST(OutputFile, OpenSaysWhyADestinationCannotBeWritten) {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("folder");
    // With the system's error number, for callers that raise errors by kind.
    const struct {
        QString path;
        std::string because;
        int errorNumber;
    } cases[] = {
        {dir.filePath("none/out.txt"), "does not exist", ENOENT},
        {dir.filePath("folder"), "names a directory", EISDIR},
        {dir.filePath("folder/"), "names a directory", EISDIR},
        {dir.filePath("dangling.json"), dir.filePath("nowhere").toStdString() + "\" does not exist", ENOENT},
    };
    // The link's target is in a directory that does not exist, so the expected message names the
    // resolved path ".../nowhere" and not the link itself.
    ASSERT_EQ(::symlink("nowhere/x.json", dir.filePath("dangling.json").toLocal8Bit().constData()), 0);
    for (const auto& c : cases) {
        OutputFile file;
        std::string error;
        EXPECT_FALSE(file.open(c.path.toStdString(), error)) << c.path.toStdString();
        EXPECT_NE(error.find(c.because), std::string::npos) << error;
        EXPECT_EQ(file.failureCode(), c.errorNumber) << error;
    }
    // Only the link made above remains: none of the failed opens created a file or a temporary.
    EXPECT_EQ(entries(dir), QStringList({"dangling.json"}));
}

// Through a link the file it points to is replaced and the link kept; a link to a
// file yet to be made leads to where it will be, and the file appears there.
TEST(OutputFile, ThroughALinkTheFileItPointsToIsWrittenAndTheLinkKept) {
    for (const bool targetExists : {true, false}) {
        SCOPED_TRACE(targetExists ? "target exists" : "target yet to be made");
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("real");
        const std::string target = dir.filePath("real/state.json").toStdString();
        const std::string link = dir.filePath("state.json").toStdString();
        if (targetExists) {
            QFile old(QString::fromStdString(target));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        }
        // The link is relative, so it is resolved against the link's own directory and not the
        // working directory.
        ASSERT_EQ(::symlink("real/state.json", link.c_str()), 0);

        OutputFile file;
        std::string error;
        ASSERT_TRUE(file.open(link, error)) << error;
        ASSERT_TRUE(file.write("new", 3, error)) << error;
        ASSERT_TRUE(file.commit(error)) << error;

        struct stat info {};
        // lstat does not follow the link, so this shows that commit replaced the target and left
        // the link in place.
        ASSERT_EQ(::lstat(link.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode));
        EXPECT_EQ(fileBytes(QString::fromStdString(target)), "new");
    }
}

// Our own standard output (/dev/stdout, redirected to a file) is appended to, never
// replaced: the console lines already written there stay.
TEST(OutputFile, TheFileStandardOutputGoesToIsWrittenInPlace) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("out.txt").toStdString();
    // stdout is saved and restored before any assertion, so the test framework's own output does
    // not go into out.txt.
    const int saved = ::dup(STDOUT_FILENO);
    const int redirected = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(redirected, 0);
    ::dup2(redirected, STDOUT_FILENO);
    ::close(redirected);
    ASSERT_EQ(::write(STDOUT_FILENO, "console\n", 8), 8);

    OutputFile file;
    std::string error;
    const bool opened = file.open("/dev/stdout", error);
    // The short-circuit stops at the first failure, and error keeps that step's message for the
    // assertion below.
    const bool written = opened && file.write("trace\n", 6, error) && file.commit(error);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);

    // Checked only after stdout is restored, for the same reason as above.
    ASSERT_TRUE(written) << error;
    EXPECT_EQ(fileBytes(QString::fromStdString(path)), "console\ntrace\n");
    struct stat info {};
    ASSERT_EQ(::lstat("/dev/stdout", &info), 0);
    // On Linux /dev/stdout is a symbolic link, so finding it still a link shows it was not renamed
    // over.
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "/dev/stdout was replaced";
    EXPECT_EQ(entries(dir), QStringList({"out.txt"}));
}

}  // namespace
}  // namespace marlin::headless
