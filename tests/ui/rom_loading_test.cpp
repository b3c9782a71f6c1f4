// Loading and running ROMs: from the command line, by File, Open, and by Reset;
// nested run loops, Exit and closing from inside them, and the invalid-opcode box.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMimeData>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

#include "application.h"
#include "cart/header_report.h"
#include "debug/console_dlg.h"
#include "debug/memory_dlg.h"
#include "debug/register_dlg.h"
#include "debug/tilemap_dlg.h"
#include "desktop_fixture.h"
#include "modal_dismisser.h"
#include "qt_files.h"

using marlin::machine;
using namespace marlin::testing;

namespace {

// The two lines every run loop logs as it starts, whatever started it; tests append them after
// "Initializing Memory..." or after the header report to check that a loop began.
const QStringList kRunLoopEntry{"Initializing Register...", "CPU is Running..."};

// Drags `data` over the main window and drops it there, as the window system hands
// them to the window; returns whether the window took the drag.
bool dropOnMainWindow(const QMimeData& data) {
    // Both events carry the LCD view's centre as given by its geometry and go straight to Form1
    // through sendEvent, so no real drag takes place and the result is known as soon as the call
    // returns.
    const QPoint middle = Form1->LCD->geometry().center();
    QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form1, &enter);
    // A drop only follows an accepted enter, as on a real desktop; a refused enter returns false
    // without the drop event ever being sent.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form1, &drop);
    return drop.isAccepted();
}

// How many of this process's open files are `path`.
int openDescriptorsOf(const QString& path) {
    // The canonical path has its links resolved, so it can be compared with the targets of the
    // /proc/self/fd links, which name the file opened.
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    // Each entry here is a link named by a descriptor number; System keeps entries whose target is
    // not a plain file, and NoDotAndDotDot drops the two directory entries, so only descriptors
    // are counted.
    for (const QFileInfo& fd :
         QDir("/proc/self/fd").entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (fd.symLinkTarget() == target) ++count;
    }
    return count;
}

// Returns a new object that the caller owns; each test wraps it in a unique_ptr. Every path
// becomes a local file URL, so a list of two paths gives a drop carrying two URLs.
QMimeData* filesData(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

}  // namespace

// Form1->Open1->trigger() returns only after the run loop it started has ended, so the work done
// while a ROM runs is queued beforehand with after(), whose last callback triggers Exit; the
// Watchdog bounds each test that starts a loop.
class RomLoadingTest : public QObject, DesktopFixture {
    Q_OBJECT

private slots:
    void init() { start(); }
    void cleanup() { finish(); }

    // Only the program's own start-up runs the command-line ROM: show() must leave it waiting, and
    // QTRY_COMPARE, by processing events, is what runs it until the 50 ms callback exits.
    void commandLineRomRunsOnceTheEventLoopRuns() {
        Form1->setCommandLineRom(writeRom(dir_, "demo.gb", kSpin).toStdString());
        QString caption, consoleCaption;
        bool resetEnabled = true, fileHeld = false;
        after(50, [&] {
            caption = Form1->windowTitle();
            consoleCaption = ConsoleDlg->windowTitle();
            resetEnabled = Form1->Reset->isEnabled();
            fileHeld = Form1->session().fileHeld();
            Form1->Exit1->trigger();
        });
        Watchdog watchdog(10000);
        Form1->show();
        QCOMPARE(desktop_->terminations, 0);  // nothing runs before the event loop does
        QTRY_COMPARE(desktop_->terminations, 1);

        QCOMPARE(caption, QString("Kestrel - demo.gb"));
        QCOMPARE(consoleCaption, QString("Console@demo.gb"));
        // Loaded from the command line, the ROM leaves Reset disabled while it runs, unlike one
        // loaded by File, Open.
        QVERIFY(!resetEnabled);
        QVERIFY(fileHeld);
        // The console expected from the command line: its title line, an empty line, the header
        // report for the loaded image, then the run-loop entry lines.
        QStringList expected{"Kestrel Console:", ""};
        for (const std::string& line : marlin::headerReportLines(machine)) expected << QString::fromStdString(line);
        expected << kRunLoopEntry;  // no "Initializing Memory..." from the command line
        QCOMPARE(ConsoleDlg->lines(), expected);
        QCOMPARE(machine.PC, uint16_t{0x100});
        QVERIFY(!machine.running);
        QVERIFY(!Form1->session().fileHeld());
        QCOMPARE(Form1->activeLoops(), 0);
    }

    void openRunsTheChosenFileAndRemembersItsFolder() {
        showIdle();
        QStringList foldersAsked;
        answerOpenWith(writeRom(dir_, "demo.gb", kSpin), &foldersAsked);
        after(50, [] { Form1->Exit1->trigger(); });
        Watchdog watchdog(10000);
        Form1->Open1->trigger();

        // The first dialog starts in the program's folder; a successful open then remembers the
        // ROM's folder, which the cancelled open below starts in.
        QCOMPARE(foldersAsked, QStringList{QCoreApplication::applicationDirPath()});
        QCOMPARE(Form1->romFolder(), dir_.absolutePath());
        QCOMPARE(Form1->windowTitle(), QString("Kestrel - demo.gb"));
        QCOMPARE(ConsoleDlg->windowTitle(), QString("Console@demo.gb"));
        QVERIFY(Form1->Reset->isEnabled());
        QCOMPARE(consoleTail(3), QStringList{"Initializing Memory..."} + kRunLoopEntry);
        QCOMPARE(desktop_->terminations, 1);

        // Cancelled: the dialog was asked to start in the remembered folder, and nothing else happens.
        const int lines = ConsoleDlg->lines().size();
        answerOpenWith(QString(), &foldersAsked);
        Form1->Open1->trigger();
        // The cancelled dialog still records the folder it was asked to start in, and the
        // unchanged line count shows no load or run followed.
        QCOMPARE(foldersAsked.last(), dir_.absolutePath());
        QCOMPARE(ConsoleDlg->lines().size(), lines);
    }

    // A dropped ROM file is opened as File, Open opens it, also while a ROM runs.
    void droppedFileOpensAsOpenDoes() {
        showIdle();
        const QString first = writeRom(dir_, "a.gb", kSpin);
        QDir other(dir_.filePath("other"));
        QVERIFY(dir_.mkpath("other"));
        const QString second = writeRom(other, "b.gb", {0x00, 0x18, 0xFD});
        QVERIFY(Form1->acceptDrops());

        QString captionWhileRunning, consoleCaptionWhileRunning;
        int loopsWhileRunning = 0;
        uint8_t codeWhileRunning = 0;
        // At 40 ms the second file is dropped while the first one runs; its load nests a second
        // run loop, which the 100 ms callback sees before it exits.
        after(40, [&] {
            const std::unique_ptr<QMimeData> data(filesData({second}));
            QVERIFY(dropOnMainWindow(*data));
        });
        after(100, [&] {
            captionWhileRunning = Form1->windowTitle();
            consoleCaptionWhileRunning = ConsoleDlg->windowTitle();
            loopsWhileRunning = Form1->activeLoops();
            codeWhileRunning = machine.memory[0x101];
            Form1->Exit1->trigger();
        });
        Watchdog watchdog(10000);
        const std::unique_ptr<QMimeData> data(filesData({first}));
        QVERIFY(dropOnMainWindow(*data));
        // The run for the first drop is started only after the drop handler returns, so right
        // after the call no loop is active yet.
        QCOMPARE(Form1->activeLoops(), 0);  // not yet: the drop finishes first
        QTRY_COMPARE(desktop_->terminations, 1);

        QCOMPARE(captionWhileRunning, QString("Kestrel - b.gb"));
        QCOMPARE(consoleCaptionWhileRunning, QString("Console@b.gb"));
        QCOMPARE(loopsWhileRunning, 2);
        // The byte at 0x101 is the second file's, which shows that the dropped file's image
        // replaced the first one in memory.
        QCOMPARE(codeWhileRunning, uint8_t{0x18});
        QVERIFY(Form1->Reset->isEnabled());
        // The remembered folder follows the last file dropped, the same way it follows a file
        // chosen by File, Open.
        QCOMPARE(Form1->romFolder(), other.absolutePath());
        const QStringList lines = ConsoleDlg->lines();
        QCOMPARE(lines.count("Initializing Memory..."), 2);
        QCOMPARE(lines.count("Title: "), 2);  // a header report for each file
        QCOMPARE(consoleTail(3), QStringList{"Initializing Memory..."} + kRunLoopEntry);
    }

    // Four drops that must all be refused: plain text, two file URLs, a folder, and a URL that is
    // not a local file.
    void otherDropsAreRefused_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("text") << "text";
        QTest::newRow("two files") << "two files";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a web address") << "web";
    }
    void otherDropsAreRefused() {
        QFETCH(QString, what);
        showIdle();
        const QString rom = writeRom(dir_, "a.gb", kSpin);
        std::unique_ptr<QMimeData> data;
        if (what == "text") {
            data = std::make_unique<QMimeData>();
            data->setText(rom);
        } else if (what == "two files") {
            data.reset(filesData({rom, writeRom(dir_, "b.gb", kSpin)}));
        } else if (what == "folder") {
            data.reset(filesData({dir_.absolutePath()}));
        } else {
            data = std::make_unique<QMimeData>();
            data->setUrls({QUrl("https://marlin.example/a.gb")});
        }
        const QStringList linesBefore = ConsoleDlg->lines();
        QVERIFY(!dropOnMainWindow(*data));
        // Events are processed once, so that a load queued by the drop would have run before the
        // console, caption and loop count are checked.
        QCoreApplication::processEvents();
        QCOMPARE(ConsoleDlg->lines(), linesBefore);
        QCOMPARE(Form1->windowTitle(), QString("Marlin"));
        QCOMPARE(Form1->activeLoops(), 0);
        QVERIFY(!Form1->session().fileHeld());
    }

    // The newest load owns the machine: its file is the one held open, and both
    // captions name it.
    void openWhileARomRunsMovesEverythingToTheNewFile() {
        showIdle();
        const QString first = writeRom(dir_, "a.gb", kSpin);
        const QString second = writeRom(dir_, "b.gb", {0x00, 0x18, 0xFD});
        answerOpenWith(first);
        int heldFirst = -1, heldSecond = -1, loops = 0;
        QString caption, consoleCaption;
        uint8_t code = 0;
        after(40, [&] {
            // While the first file runs, this process holds exactly one descriptor on it; the
            // answer is switched before the nested Open so that its dialog returns the second
            // file.
            QCOMPARE(openDescriptorsOf(first), 1);
            answerOpenWith(second);
            Form1->Open1->trigger();
        });
        after(80, [&] {
            heldFirst = openDescriptorsOf(first);
            heldSecond = openDescriptorsOf(second);
            loops = Form1->activeLoops();
            caption = Form1->windowTitle();
            consoleCaption = ConsoleDlg->windowTitle();
            code = machine.memory[0x101];
            Form1->Exit1->trigger();
        });
        Watchdog watchdog(10000);
        Form1->Open1->trigger();

        // The second open nests inside the first run loop, so two loops are active; the first
        // file's descriptor is already released and only the second file's is held.
        QCOMPARE(loops, 2);
        QCOMPARE(heldFirst, 0);
        QCOMPARE(heldSecond, 1);
        QCOMPARE(caption, QString("Kestrel - b.gb"));
        QCOMPARE(consoleCaption, QString("Console@b.gb"));
        QCOMPARE(code, uint8_t{0x18});
        QCOMPARE(openDescriptorsOf(second), 0);  // Exit let it go
    }

    // The three viewers through Option, Debug; the memory viewer's dump address, kept
    // by the main window, carries on across Open and Reset.
    void debugItemsOpenTheViewersAndTheDumpAddressCarriesOn() {
        showIdle();
        Form1->Register1->trigger();
        QVERIFY(RegisterDlg->isVisible());
        QCOMPARE(RegisterDlg->findChild<QLineEdit*>("PCr")->text(), QString("0100"));
        Form1->Tilemap1->trigger();
        QVERIFY(TilemapDlg->isVisible());
        Form1->Memory1->trigger();
        QVERIFY(SMemory->isVisible());
        QVERIFY(SMemory->memorText().rfind("     +0", 0) == 0);
        // Each Memory item trigger moves the dump address on by 0xA0: 0x00A0 here, then 0x0140,
        // 0x01E0 and 0x0280 at 30, 60 and 90 ms, with neither Reset nor Open bringing it back.
        QCOMPARE(Form1->memoryDumpAddress, uint16_t{0x00A0});

        answerOpenWith(writeRom(dir_, "a.gb", kSpin));
        QList<uint16_t> addresses;
        QString pcWhileRunning;
        after(30, [&] {
            Form1->Memory1->trigger();
            addresses << Form1->memoryDumpAddress;
            Form1->Reset->trigger();
        });
        after(60, [&] {
            Form1->Memory1->trigger();
            addresses << Form1->memoryDumpAddress;
            answerOpenWith(writeRom(dir_, "b.gb", kSpin));
            Form1->Open1->trigger();
        });
        after(90, [&] {
            Form1->Memory1->trigger();
            addresses << Form1->memoryDumpAddress;
            machine.PC = 0x1234;  // between two instructions, as the viewer sees the machine
            Form1->Register1->trigger();
            pcWhileRunning = RegisterDlg->findChild<QLineEdit*>("PCr")->text();
            // PC is put back before Exit so the running ROM is not left at the address set only
            // for the viewer.
            machine.PC = 0x0100;
            Form1->Exit1->trigger();
        });
        Watchdog watchdog(10000);
        Form1->Open1->trigger();

        QCOMPARE(addresses, (QList<uint16_t>{0x0140, 0x01E0, 0x0280}));
        QCOMPARE(pcWhileRunning, QString("1234"));
        QCOMPARE(Form1->memoryDumpAddress, uint16_t{0x0280});
    }

    void fileThatCannotBeReadIsReportedAndChangesNothing() {
        showIdle();
        // The dismisser closes the error box and records it, so the failed open cannot block the
        // test; the same text is also the console's last line.
        ModalDismisser dismisser;
        const QString missing = dir_.filePath("missing.gb");

        // Idle: no caption changes, no memory reset, no run.
        machine.memory[0xC000] = 0x77;
        answerOpenWith(missing);
        Form1->Open1->trigger();
        QCOMPARE(dismisser.seen.size(), std::size_t{1});
        QVERIFY(dismisser.seen[0].text.contains("missing.gb"));
        QCOMPARE(ConsoleDlg->lines().last(), dismisser.seen[0].text);
        QCOMPARE(Form1->windowTitle(), QString("Marlin"));
        QCOMPARE(ConsoleDlg->windowTitle(), QString("Console@null"));
        QCOMPARE(machine.memory[0xC000], uint8_t{0x77});
        QVERIFY(!Form1->Reset->isEnabled());

        // While a ROM runs: it goes on running, from the same file.
        answerOpenWith(writeRom(dir_, "a.gb", kSpin));
        int loopsAfterFailure = -1;
        bool stillHeld = false;
        after(40, [&] {
            answerOpenWith(missing);
            Form1->Open1->trigger();
            loopsAfterFailure = Form1->activeLoops();
            stillHeld = Form1->session().fileHeld();
        });
        after(80, [] { Form1->Exit1->trigger(); });
        Watchdog watchdog(10000);
        Form1->Open1->trigger();
        QCOMPARE(dismisser.seen.size(), std::size_t{2});
        // A failed open while a ROM runs starts no nested loop: the count stays at one and the
        // first file is still held.
        QCOMPARE(loopsAfterFailure, 1);
        QVERIFY(stillHeld);
        QCOMPARE(Form1->windowTitle(), QString("Kestrel - a.gb"));
        QCOMPARE(ConsoleDlg->windowTitle(), QString("Console@a.gb"));
    }

    void resetNestsRunLoopsAndExitEndsThemAll() {
        showIdle();
        const QString path = writeRom(dir_, "demo.gb", kSpin);
        answerOpenWith(path);
        int deepest = 0;
        uint8_t workRamAfterReset = 0xFF, codeAfterReset = 0;
        // Each Reset starts a nested run loop: one from Open and two from Reset give the three
        // loops seen at 90 ms, and one Exit unwinds them all with a single termination.
        after(30, [&] {
            machine.memory[0xC000] = 0x55;
            writeRom(dir_, "demo.gb", {0x00});  // Reset does not read the file again
            Form1->Reset->trigger();
        });
        after(60, [&] {
            workRamAfterReset = machine.memory[0xC000];
            codeAfterReset = machine.memory[0x100];
            Form1->Reset->trigger();
        });
        after(90, [&] {
            deepest = Form1->activeLoops();
            Form1->Exit1->trigger();
        });
        Watchdog watchdog(10000);
        Form1->Open1->trigger();

        QCOMPARE(deepest, 3);
        QCOMPARE(workRamAfterReset, uint8_t{0});
        // The code byte is still the one from the file as it was first read, though the file on
        // disk was rewritten before the first Reset.
        QCOMPARE(codeAfterReset, uint8_t{0x18});
        QCOMPARE(consoleTail(8), (QStringList{"Reset", "Initializing Memory..."} + kRunLoopEntry +
                                  QStringList{"Reset", "Initializing Memory..."} + kRunLoopEntry));
        QCOMPARE(desktop_->terminations, 1);
        QCOMPARE(Form1->activeLoops(), 0);
        QVERIFY(!Form1->session().fileHeld());
    }

    void atTheDepthBoundResetRestartsTheInnermostLoop() {
        showIdle();
        // A hundred HALTs, each logging "halt", then a jump back: whatever the old
        // program ran after the reset would show in the log.
        std::vector<uint8_t> code(100, 0x76);
        code.insert(code.end(), {0x18, 0x9A});
        answerOpenWith(writeRom(dir_, "halts.gb", code));

        constexpr int kResets = TForm1::kMaxActiveLoops;  // one more than nesting allows
        int deepest = 0;
        for (int i = 1; i <= kResets; ++i) {
            // The resets fire 5 ms apart, the first at 15 ms and the second at 20 ms; Exit comes
            // 30 ms after the last one.
            after(10 + 5 * i, [&] {
                deepest = std::max(deepest, Form1->activeLoops());
                Form1->Reset->trigger();
            });
        }
        int loopsAtEnd = 0;
        after(10 + 5 * kResets + 30, [&] {
            loopsAtEnd = Form1->activeLoops();
            Form1->Exit1->trigger();
        });
        Watchdog watchdog(20000);
        Form1->Open1->trigger();

        // Nesting stops at kMaxActiveLoops: the Reset that would go past it restarts the innermost
        // loop instead of adding one, and the loop count stays at the bound.
        QCOMPARE(deepest, TForm1::kMaxActiveLoops);
        QCOMPARE(loopsAtEnd, TForm1::kMaxActiveLoops);
        const QStringList lines = ConsoleDlg->lines();
        QCOMPARE(lines.count("Reset"), kResets);
        // Every Reset, the bounded one included, initialises the registers once more, on top of
        // the first initialisation done by Open.
        QCOMPARE(lines.count("Initializing Register..."), 1 + kResets);
        // Each memory initialisation is followed directly by the run-loop entry lines, with no
        // "halt" in between from the program that ran before the reset.
        for (qsizetype at = lines.indexOf("Initializing Memory..."); at >= 0;
             at = lines.indexOf("Initializing Memory...", at + 1)) {
            QCOMPARE(lines.mid(at + 1, 2), kRunLoopEntry);
        }
        QCOMPARE(Form1->activeLoops(), 0);
        QCOMPARE(desktop_->terminations, 1);
    }

    void unknownOpcodeWaitsForItsBoxThenStops() {
        showIdle();
        answerOpenWith(writeRom(dir_, "bad.gb", kStopsAtOnce));
        ModalDismisser dismisser;
        uint16_t pcWhileOpen = 0;
        // The callback runs while the box is still open, so PC is read before the machine goes on
        // past the opcode.
        dismisser.whileOpen = [&](QWidget*) { pcWhileOpen = machine.PC; };
        Watchdog watchdog(10000);
        Form1->Open1->trigger();

        QCOMPARE(dismisser.seen.size(), std::size_t{1});
        QCOMPARE(dismisser.seen[0].title, QString("error"));
        QCOMPARE(dismisser.seen[0].text, QString("Unknow opcode"));
        QCOMPARE(dismisser.seen[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(pcWhileOpen, uint16_t{0x100});
        QCOMPARE(consoleTail(2), (QStringList{"00", "00"}));  // the two bytes before the opcode
        QVERIFY(!machine.running);
        QCOMPARE(Form1->activeLoops(), 0);
        QCOMPARE(desktop_->terminations, 0);
        // The loop stops with the box and no termination follows; the file stays held, so
        // Open1->trigger() returns without Exit.
        QVERIFY(Form1->session().fileHeld());  // stopped, not ended: Reset may run it again
    }

    void closingTheMainWindowEndsEverything() {
        showIdle();
        Form1->Console1->trigger();
        QVERIFY(ConsoleDlg->isVisible());
        answerOpenWith(writeRom(dir_, "demo.gb", kSpin));
        // Reset at 30 ms nests a second loop; closing the main window at 60 ms must end both
        // loops, terminate once and release the file.
        after(30, [] { Form1->Reset->trigger(); });
        after(60, [] { Form1->close(); });
        Watchdog watchdog(10000);
        Form1->Open1->trigger();
        QCOMPARE(desktop_->terminations, 1);
        QCOMPARE(Form1->activeLoops(), 0);
        QVERIFY(!Form1->session().fileHeld());
    }

    void exitWithNoRomEndsTheProgram() {
        showIdle();
        // With no run loop active, Exit terminates the program right away.
        Form1->Exit1->trigger();
        QCOMPARE(desktop_->terminations, 1);
        QVERIFY(!Form1->session().fileHeld());
    }

    void frameRateShowsInTheCaptionOnceASecond() {
        showIdle();
        answerOpenWith(writeRom(dir_, "demo.gb", kSpin));
        // With FPS on, the caption is "Kestrel -" followed directly by a positive count, with no
        // space between.
        const QRegularExpression frameRate("^Kestrel -[1-9][0-9]*$");
        QString withFps, withoutFps;
        QElapsedTimer sinceFpsOff;
        // Polled, so that a slow machine only makes the test wait longer.
        QTimer poll;
        // The poll runs inside the run loop: at the first frame-rate caption it switches FPS off,
        // and 1.5 s later it records the caption and exits.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (withFps.isEmpty()) {
                if (!frameRate.match(Form1->windowTitle()).hasMatch()) return;
                withFps = Form1->windowTitle();
                Form1->FPS1->trigger();
                sinceFpsOff.start();
            } else if (sinceFpsOff.elapsed() > 1500) {
                withoutFps = Form1->windowTitle();
                Form1->Exit1->trigger();
            }
        });
        poll.start(20);
        Watchdog watchdog(20000);
        Form1->Open1->trigger();
        QVERIFY2(frameRate.match(withFps).hasMatch(), qPrintable(withFps));
        QCOMPARE(withoutFps, QString("Kestrel"));  // a second went by, and the caption kept it
    }
};

int main(int argc, char** argv) {
    // The application object exists before the test object; qExec then runs each test slot between
    // init and cleanup.
    TApplication app(argc, argv);
    RomLoadingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "rom_loading_test.moc"
