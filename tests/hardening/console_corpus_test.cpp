// Every key sequence in the console fuzzer's corpus, the ones that once broke
// something among them, played into a fresh console window and checked the way
// the fuzzer checks them: the log holds the lines it was given, save writes
// exactly those, and a save that fails leaves the log and the command field alone.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "fuzz/console_keys.h"

class ConsoleCorpusTest : public QObject {
    Q_OBJECT

    marlin::fuzzing::CatchingApplication& app_;

public:
    explicit ConsoleCorpusTest(marlin::fuzzing::CatchingApplication& app) : app_(app) {}

private slots:
    void everySequencePlaysAsPromised_data() {
        QTest::addColumn<QString>("file");
        const QDir corpus(MARLIN_CONSOLE_CORPUS);
        const QStringList names = corpus.entryList(QDir::Files, QDir::Name);
        QVERIFY2(!names.isEmpty(), "no console corpus");
        for (const QString& name : names) QTest::newRow(qPrintable(name)) << corpus.filePath(name);
    }
    void everySequencePlaysAsPromised() {
        QFETCH(QString, file);
        QFile input(file);
        QVERIFY(input.open(QIODevice::ReadOnly));
        const QByteArray keys = input.readAll();

        // save writes into the working folder: a fresh one for each sequence.
        QTemporaryDir folder;
        const QString start = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder.path()));
        {
            TConsoleDlg console;
            ConsoleDlg = &console;
            marlin::fuzzing::ConsolePlayer player(console, app_);
            player.play(reinterpret_cast<const uint8_t*>(keys.constData()), static_cast<std::size_t>(keys.size()));
            ConsoleDlg = nullptr;
        }
        QDir::setCurrent(start);
    }
};

int main(int argc, char** argv) {
    marlin::fuzzing::CatchingApplication app(argc, argv);
    ConsoleCorpusTest test(app);
    return QTest::qExec(&test, argc, argv);
}

#include "console_corpus_test.moc"
