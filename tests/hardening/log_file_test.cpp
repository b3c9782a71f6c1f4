// The console's save when log.txt cannot be written: a read-only working folder, a
// read-only log.txt, a link into a folder that does not exist, a full disk, a FIFO
// that nothing reads from. Each time a box names log.txt and the reason, the log
// and the command field stay as they were, an old log.txt keeps its contents, and
// the program goes on, a running ROM included. (A folder named log.txt is covered with the console's own tests.)
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QtTest>

#include <csignal>
#include <memory>
#include <optional>

#include "application.h"
#include "console_fixture.h"
#include "debug/console_dlg.h"
#include "desktop_fixture.h"
#include "modal_dismisser.h"
#include "qt_files.h"
#include "unprivileged.h"

using marlin::machine;
using namespace marlin::testing;

class LogFileTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WorkingFolder> folder_;
    QDir dir_;
    std::unique_ptr<Desktop> desktop_;

    // Types "save" and Enter, and checks that the save failed as a user should see it.
    void expectFailedSave(const QString& reason) {
        ModalDismisser dismisser;
        const QStringList log = ConsoleDlg->lines();
        ConsoleDlg->Edit1->clear();
        type(ConsoleDlg->Edit1, "save\r");
        QCOMPARE(dismisser.seen.size(), std::size_t{1});
        QCOMPARE(dismisser.seen[0].title, QString("Kestrel"));
        QVERIFY2(dismisser.seen[0].text.contains("log.txt") && dismisser.seen[0].text.contains(reason),
                 qPrintable(dismisser.seen[0].text));
        QCOMPARE(ConsoleDlg->Edit1->text(), QString("save"));
        QCOMPARE(ConsoleDlg->lines(), log);
    }

private slots:
    void init() {
        folder_ = std::make_unique<WorkingFolder>();
        dir_ = folder_->dir();
        QVERIFY(folder_->entered());
        desktop_ = std::make_unique<Desktop>();
        ConsoleDlg->addLine("halt");
    }
    void cleanup() {
        desktop_.reset();
        QFile::setPermissions(dir_.path(), QFile::Permissions(0x7700));
        folder_.reset();
    }

    void readOnlyWorkingFolder() {
        QVERIFY(QFile::setPermissions(dir_.path(), QFile::Permissions(0x5555)));
        Unprivileged unprivileged;
        if (!unprivileged.permissionsApply()) QSKIP("running as root and cannot act as an unprivileged user");
        expectFailedSave("Permission denied");
        QVERIFY(!QFile::exists("log.txt"));
    }

    void readOnlyLogFileKeepsItsContents() {
        QFile::setPermissions(dir_.path(), QFile::Permissions(0x7777));
        QFile old("log.txt");
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("the old log\r\n") > 0);
        old.close();
        QVERIFY(QFile::setPermissions("log.txt", QFile::Permissions(0x4444)));
        Unprivileged unprivileged;
        if (!unprivileged.permissionsApply()) QSKIP("running as root and cannot act as an unprivileged user");
        expectFailedSave("Permission denied");
        QCOMPARE(fileBytes("log.txt"), QByteArray("the old log\r\n"));
    }

    void linkIntoAMissingFolder() {
        QVERIFY(QFile::link(dir_.filePath("no/such/folder/log.txt"), "log.txt"));
        expectFailedSave("No such file or directory");
    }

    // Opening succeeds and the lines fit the buffer; only the final flush finds the disk full.
    void fullDisk() {
        if (!QFile::exists("/dev/full")) QSKIP("no /dev/full here");
        QVERIFY(QFile::link("/dev/full", "log.txt"));
        expectFailedSave("No space left on device");
    }

    // The disk fills up while log.txt is written (here a cap on the size of files):
    // the old log.txt stays as it was, and no half-written file is left beside it.
    void fullDiskWhileWritingKeepsTheOldLog() {
        QFile old("log.txt");
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("the old log\r\n") > 0);
        old.close();
        for (int i = 0; i < 100; ++i) ConsoleDlg->addLine(std::string(100, 'x'));
        rlimit before{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        const auto previousHandler =
            std::signal(SIGXFSZ, SIG_IGN);  // a write past the cap then fails instead of killing
        rlimit cap = before;
        cap.rlim_cur = 4096;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &cap), 0);
        expectFailedSave("File too large");
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previousHandler);
        QCOMPARE(fileBytes("log.txt"), QByteArray("the old log\r\n"));
        QCOMPARE(dir_.entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"log.txt"});
    }

    // A FIFO that nothing reads from: the save fails at once rather than wait for a reader.
    void fifoThatNothingReads() {
        QCOMPARE(::mkfifo("log.txt", 0644), 0);
        expectFailedSave("FIFO");
    }

    void failedSaveWhileARomRunsLetsItGoOn() {
        showIdle();
        QVERIFY(QFile::link("/dev/full", "log.txt") || QFile::link(dir_.filePath("missing/log.txt"), "log.txt"));
        answerOpenWith(writeRom(dir_, "spin.gb", kSpin));
        bool failedAsExpected = false;
        int loopsDuring = 0;
        after(30, [&] {
            expectFailedSave("log.txt");
            failedAsExpected = !QTest::currentTestFailed();
            loopsDuring = Form1->activeLoops();
        });
        int loopsLater = 0;
        bool runningLater = false;
        after(90, [&] {
            loopsLater = Form1->activeLoops();
            runningLater = machine.running;
            Form1->Exit1->trigger();
        });
        Watchdog watchdog(10000);
        Form1->Open1->trigger();
        QVERIFY(failedAsExpected);
        QCOMPARE(loopsDuring, 1);
        QCOMPARE(loopsLater, 1);
        QVERIFY(runningLater);
        QCOMPARE(desktop_->terminations, 1);
    }
};

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    LogFileTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "log_file_test.moc"
