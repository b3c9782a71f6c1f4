// The console window: the log it keeps, and the commands typed into its field.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextBlock>
#include <QtTest>

#include <memory>

#include "application.h"
#include "console_fixture.h"
#include "modal_dismisser.h"
#include "qt_files.h"

using namespace marlin::testing;

namespace {

const QStringList kBanner{"Kestrel Console:", ""};
const QString kHelpLine = "Command: clear, save, help";

}  // namespace

class ConsoleTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WorkingFolder> folder_;
    std::unique_ptr<ConsoleWindow> console_;

private slots:
    void init() {
        // save writes into the working directory: give each test its own.
        folder_ = std::make_unique<WorkingFolder>();
        QVERIFY(folder_->entered());
        console_ = std::make_unique<ConsoleWindow>();
    }
    void cleanup() {
        console_.reset();
        folder_.reset();
    }

    void startsWithBannerAndPrompt() {
        QCOMPARE(console_->windowTitle(), QString("Console@null"));
        QVERIFY(console_->windowFlags().testFlag(Qt::Tool));
        QVERIFY(!console_->isVisible());
        QCOMPARE(console_->lines(), kBanner);
        QCOMPARE(console_->Edit1->text(), QString("Enter"));
        const QPalette colours = console_->Console->palette();
        QCOMPARE(colours.color(QPalette::Base), QColor(0x29, 0x4B, 0x4A));
        QCOMPARE(colours.color(QPalette::Text), QColor(0xF4, 0xDD, 0xB3));
        QVERIFY(console_->Console->wordWrapMode() != QTextOption::NoWrap);
        QVERIFY(!console_->Console->isReadOnly());
    }

    // A command runs at the key press after it was typed, whichever key that is.
    void keyPressSemantics_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("log");
        // clang-format off
        QTest::newRow("first key replaces the prompt") << "h" << "h" << kBanner;
        QTest::newRow("help then Enter") << "help\r" << "" << kBanner + QStringList{kHelpLine};
        QTest::newRow("help then space") << "help " << "help " << kBanner + QStringList{kHelpLine};
        QTest::newRow("help then Backspace") << "help\b" << "hel" << kBanner + QStringList{kHelpLine};
        QTest::newRow("help runs on every key press") << "help\r\rhelp\r"
                                                      << "" << kBanner + QStringList{kHelpLine, kHelpLine};
        QTest::newRow("case matters") << "Help\r" << "" << kBanner;
        QTest::newRow("no trimming") << " help\r" << "" << kBanner;
        QTest::newRow("not yet run: no key after it") << "help" << "help" << kBanner;
        QTest::newRow("clear empties everything") << "clear\r" << "" << QStringList{};
        QTest::newRow("clear then help") << "clear\rhelp\r" << "" << QStringList{kHelpLine};
        QTest::newRow("Enter in an empty field") << "\b\r\r" << "" << kBanner;
        // clang-format on
    }
    void keyPressSemantics() {
        QFETCH(QString, keys);
        QFETCH(QString, field);
        QFETCH(QStringList, log);
        type(console_->Edit1, keys);
        QCOMPARE(console_->Edit1->text(), field);
        QCOMPARE(console_->lines(), log);
    }

    void saveWritesEveryLineEndedByCrLf() {
        console_->addLine("CPU is Running...");
        console_->addLine(std::string("\xE9\x01", 2));  // 8-bit bytes go out as they came in
        type(console_->Edit1, "save\b");
        QCOMPARE(console_->Edit1->text(), QString("sav"));
        QCOMPARE(fileBytes("log.txt"), QByteArray("Kestrel Console:\r\n\r\nCPU is Running...\r\n\xE9\x01\r\n"));
        QCOMPARE(console_->lines().size(), 4);  // nothing added to confirm

        // An emptied log writes an empty file over the old one.
        console_->Edit1->clear();
        type(console_->Edit1, "clear\rsave\r");
        QCOMPARE(fileBytes("log.txt"), QByteArray());
    }

    void logThatCannotBeWrittenIsShownAndChangesNothing() {
        QVERIFY(QDir().mkdir("log.txt"));
        console_->addLine("halt");
        ModalDismisser dismisser;
        type(console_->Edit1, "save\r");
        QCOMPARE(dismisser.seen.size(), std::size_t{1});
        QCOMPARE(dismisser.seen[0].title, QString("Kestrel"));
        QVERIFY2(dismisser.seen[0].text.contains("log.txt") && dismisser.seen[0].text.contains("directory"),
                 qPrintable(dismisser.seen[0].text));
        QCOMPARE(console_->Edit1->text(), QString("save"));
        QCOMPARE(console_->lines(), kBanner + QStringList{"halt"});

        // Every further key tries again, until the way is clear.
        type(console_->Edit1, "\b");
        QCOMPARE(dismisser.seen.size(), std::size_t{2});
        QCOMPARE(console_->Edit1->text(), QString("save"));
        QVERIFY(QDir().rmdir("log.txt"));
        type(console_->Edit1, "\b");
        QCOMPARE(console_->Edit1->text(), QString("sav"));
        QCOMPARE(fileBytes("log.txt"), QByteArray("Kestrel Console:\r\n\r\nhalt\r\n"));
    }

    void everyLineIsKeptTheTextBoxShowsTheLatest() {
        constexpr int kLines = 2500;
        QStringList added;
        for (int i = 0; i < kLines; ++i) {
            added << QString("line %1").arg(i);
            console_->addLine(added.last().toStdString());
        }
        // Hidden, the text box is left alone: the lines wait.
        QCOMPARE(console_->Console->document()->blockCount(), 2);
        QCOMPARE(console_->lines(), kBanner + added);

        console_->show();
        QTextDocument* shown = console_->Console->document();
        QCOMPARE(shown->blockCount(), int(TConsoleDlg::kShownLines));
        QCOMPARE(shown->lastBlock().text(), added.last());
        QCOMPARE(console_->lines(), kBanner + added);

        // Shown, new lines arrive shortly without anyone asking, and the oldest shown ones
        // leave the text box but not the log.
        for (int i = 0; i < 10; ++i) {
            added << QString("more %1").arg(i);
            console_->addLine(added.last().toStdString());
        }
        QTRY_COMPARE(shown->lastBlock().text(), added.last());
        QCOMPARE(shown->blockCount(), int(TConsoleDlg::kShownLines));
        QCOMPARE(console_->lines(), kBanner + added);

        // What the user typed into the text box is part of the log too.
        QTextCursor cursor(shown->lastBlock());
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.insertText("!");
        added.last() += "!";
        type(console_->Edit1, "save\r");
        QCOMPARE(fileBytes("log.txt"), (kBanner + added).join("\r\n").toLatin1() + "\r\n");
    }

    // Past the size limit the lines after the log's head give way, oldest first, and
    // one line where they were says how many.
    void linesAfterTheHeadGiveWayPastTheSizeLimit() {
        console_->limitLogBytes(1000);
        for (int i = 0; i < 300; ++i) console_->addLine(QString("%1").arg(i, 6, 10, QChar('0')).toStdString());
        const QStringList lines = console_->lines();
        const int gap = lines.indexOf(QRegularExpression("^\\.\\.\\. [0-9]+ lines left out \\.\\.\\.$"));
        QVERIFY(gap > 2);
        int bytes = 0;
        for (const QString& line : lines) bytes += line.size() + 1;
        QVERIFY(lines.size() < 300 && bytes - lines[gap].size() - 1 <= 1000);
        QCOMPARE(lines.mid(0, 3), kBanner + QStringList{"000000"});
        QCOMPARE(lines.last(), QString("000299"));
        for (int i = 3; i < lines.size(); ++i) {
            if (i != gap && i != gap + 1) QCOMPARE(lines[i].toInt(), lines[i - 1].toInt() + 1);
        }
        QCOMPARE(lines[gap + 1].toInt() - lines[gap - 1].toInt() - 1, lines[gap].section(' ', 1, 1).toInt());
    }
};

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    ConsoleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "console_test.moc"
