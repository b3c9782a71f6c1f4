// A ROM that logs on every instruction, against the console window: past the log's
// bound the text box, lines() and log.txt all show the same log, its head (the
// banner and the header report) first, one line counting what was left out, and
// the newest lines last; clear still empties everything.
#include <QRegularExpression>
#include <QTextBlock>
#include <QtTest>

#include <memory>
#include <string>

#include "console_fixture.h"
#include "qt_files.h"

using namespace marlin::testing;

namespace {

const QStringList kStart{"Kestrel Console:", "", "Title : HALTS", "Initializing Memory...", "Initializing Register...",
                         "CPU is Running..."};
const QRegularExpression kGapLine("^\\.\\.\\. [0-9]+ lines left out \\.\\.\\.$");

}  // namespace

class ConsoleFloodTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WorkingFolder> folder_;
    std::unique_ptr<ConsoleWindow> console_;
    int halts_ = 0;

    void flood(int lines, bool flushing) {
        for (int i = 0; i < lines; ++i, ++halts_) {
            console_->addLine("halt " + std::to_string(halts_));
            if (flushing && i % 5000 == 0) console_->flushLines();
        }
        console_->flushLines();
    }

    // The log holds the start, then halts from the first on, one gap line, and halts up to the newest.
    void expectHeadGapAndNewest() {
        const QStringList lines = console_->lines();
        QCOMPARE(lines.mid(0, kStart.size()), kStart);
        QCOMPARE(lines.filter(kGapLine).size(), 1);
        const int gap = lines.indexOf(kGapLine);
        QVERIFY(gap > kStart.size());
        QCOMPARE(lines[kStart.size()], QString("halt 0"));
        QCOMPARE(lines.last(), QString("halt %1").arg(halts_ - 1));
        const int leftOut = lines[gap].section(' ', 1, 1).toInt();
        QCOMPARE(lines[gap - 1].section(' ', 1).toInt() + leftOut + 1, lines[gap + 1].section(' ', 1).toInt());

        // save writes what lines() shows.
        console_->Edit1->clear();
        type(console_->Edit1, "save\r");
        QCOMPARE(fileBytes("log.txt"), lines.join("\r\n").toLatin1() + "\r\n");
    }

private slots:
    void init() {
        folder_ = std::make_unique<WorkingFolder>();
        QVERIFY(folder_->entered());
        console_ = std::make_unique<ConsoleWindow>();
        console_->limitLogBytes(std::size_t{1} << 20);
        for (int i = 2; i < kStart.size(); ++i) console_->addLine(kStart[i].toStdString());
        halts_ = 0;
    }
    void cleanup() {
        console_.reset();
        folder_.reset();
    }

    void floodWhileHidden() {
        flood(400000, false);
        expectHeadGapAndNewest();
        console_->show();
        QCOMPARE(console_->Console->document()->lastBlock().text(), QString("halt %1").arg(halts_ - 1));
        QCOMPARE(console_->Console->document()->blockCount(), int(TConsoleDlg::kShownLines));
    }

    void floodWhileShown() {
        console_->show();
        flood(400000, true);
        expectHeadGapAndNewest();
        QCOMPARE(console_->Console->document()->lastBlock().text(), QString("halt %1").arg(halts_ - 1));
    }

    void clearAfterAFloodEmptiesEverything() {
        flood(400000, false);
        console_->Edit1->clear();
        type(console_->Edit1, "clear\rsave\r");
        QCOMPARE(console_->lines(), QStringList());
        QCOMPARE(fileBytes("log.txt"), QByteArray());
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ConsoleFloodTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "console_flood_test.moc"
