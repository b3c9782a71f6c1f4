#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "headless/output_file.h"

namespace marlin::headless {
namespace {

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList entries(const QTemporaryDir& dir) { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

TEST(OutputFile, CommitReplacesTheDestinationWholeWithUsualPermissions) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("state.json").toStdString();
    QFile old(QString::fromStdString(path));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();

    const mode_t mask = ::umask(022);
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.open(path, error)) << error;
    ASSERT_TRUE(file.write("new", 3, error)) << error;
    EXPECT_EQ(contentsOf(QString::fromStdString(path)), "old contents");   // nothing shows before the commit
    ASSERT_TRUE(file.commit(error)) << error;
    ::umask(mask);

    EXPECT_EQ(contentsOf(QString::fromStdString(path)), "new");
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
        EXPECT_EQ(entries(dir).size(), 1);   // the temporary file
    }
    EXPECT_TRUE(entries(dir).isEmpty());
}

TEST(OutputFile, OpenSaysWhyADestinationCannotBeWritten) {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("folder");
    const struct {
        QString path;
        std::string because;
    } cases[] = {
        {dir.filePath("none/out.txt"), "does not exist"},
        {dir.filePath("folder"), "names a directory"},
        {dir.filePath("folder/"), "names a directory"},
    };
    for (const auto& c : cases) {
        OutputFile file;
        std::string error;
        EXPECT_FALSE(file.open(c.path.toStdString(), error)) << c.path.toStdString();
        EXPECT_NE(error.find(c.because), std::string::npos) << error;
    }
    EXPECT_TRUE(entries(dir).isEmpty());
}

}  // namespace
}  // namespace marlin::headless
