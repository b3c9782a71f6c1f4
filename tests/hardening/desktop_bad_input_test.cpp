// The desktop program given files that are no ROM files, through File, Open and the
// command line, idle and while a ROM runs: each is reported in a box and a console
// line naming the file and the reason, and nothing else changes: the running ROM
// goes on, the captions, the ROM buffer and the memory stay, Reset keeps its state.
// Odd but readable files (one byte, a megabyte, names with spaces and non-ASCII
// characters or bytes that are not UTF-8) load and run.
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QtTest>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application.h"
#include "debug/console_dlg.h"
#include "desktop_fixture.h"
#include "modal_dismisser.h"
#include "qt_files.h"
#include "unprivileged.h"

using marlin::machine;
using namespace marlin::testing;

namespace {

struct BadFile {
    const char* what;
    QString path;
    QString says;  // the reason the message gives
    bool unprivileged = false;
};

// Everything a failed open must leave as it was.
struct Snapshot {
    QString caption, consoleCaption;
    bool resetEnabled = false;
    int loops = 0;
    bool fileHeld = false;
    std::array<uint8_t, marlin::kRomBufferSize> rom{};
    std::array<uint8_t, 0x8000> cartridgeArea{};
    uint8_t workRamMarker = 0;

    static Snapshot take() {
        Snapshot s;
        s.caption = Form1->windowTitle();
        s.consoleCaption = ConsoleDlg->windowTitle();
        s.resetEnabled = Form1->Reset->isEnabled();
        s.loops = Form1->activeLoops();
        s.fileHeld = Form1->session().fileHeld();
        s.rom = machine.rom;
        std::copy_n(machine.memory.begin(), 0x8000, s.cartridgeArea.begin());
        s.workRamMarker = machine.memory[0xC123];
        return s;
    }
    bool operator==(const Snapshot&) const = default;
};

}  // namespace

class DesktopBadInputTest : public QObject, DesktopFixture {
    Q_OBJECT

    std::vector<BadFile> makeBadFiles() {
        dir_.mkdir("folder.gb");
        const QString unreadable = writeRom(dir_, "unreadable.gb", kSpin);
        QFile::setPermissions(unreadable, QFile::Permissions());
        writeFile(dir_, "empty.gb", QByteArray());
        const QString fifo = dir_.filePath("pipe.gb");
        if (::mkfifo(QFile::encodeName(fifo).constData(), 0644) != 0) qFatal("mkfifo failed");
        const QString spin = writeRom(dir_, "spin-file.gb", kSpin);
        return {
            {"missing file", dir_.filePath("missing.gb"), "No such file or directory"},
            {"directory", dir_.filePath("folder.gb"), "it is a directory"},
            {"no read permission", unreadable, "Permission denied", true},
            {"empty file", dir_.filePath("empty.gb"), "the file is empty"},
            {"FIFO with no writer", fifo, "not a regular file"},
            {"/dev/zero", "/dev/zero", "not a regular file"},
            {"/dev/null", "/dev/null", "not a regular file"},
            {"name too long", dir_.filePath(QString(300, 'x') + ".gb"), "File name too long"},
            {"file named as a folder", spin + "/", "Not a directory"},
        };
    }

    // Opens each bad file from the menu and checks that only the report changed.
    void openEachAndExpectNothingChanged(const std::vector<BadFile>& files, ModalDismisser& dismisser) {
        for (const BadFile& file : files) {
            std::optional<Unprivileged> unprivileged;
            if (file.unprivileged) unprivileged.emplace();
            if (file.unprivileged && !unprivileged->permissionsApply()) {
                qInfo("skipped \"%s\": cannot act as an unprivileged user here", file.what);
                continue;
            }
            const Snapshot before = Snapshot::take();
            const std::size_t boxes = dismisser.seen.size();
            answerOpenWith(file.path);
            Form1->Open1->trigger();
            QVERIFY2(dismisser.seen.size() == boxes + 1, file.what);
            const QString message = dismisser.seen.back().text;
            QVERIFY2(message.contains(file.says) && message.contains(file.path), qPrintable(message));
            QCOMPARE(ConsoleDlg->lines().last(), message);
            QVERIFY2(Snapshot::take() == before, file.what);
        }
    }

private slots:
    void init() {
        start();
        // An unprivileged look at the files needs the way to them open.
        QFile::setPermissions(dir_.path(), QFile::Permissions(0x7755));
    }
    void cleanup() { finish(); }

    void badFilesOpenedWhileIdleChangeNothing() {
        showIdle();
        ModalDismisser dismisser;
        machine.rom.fill(0x5A);  // as an earlier load would have left it
        machine.memory[0xC123] = 0x77;
        openEachAndExpectNothingChanged(makeBadFiles(), dismisser);
        QCOMPARE(Form1->windowTitle(), QString("Marlin"));
        QCOMPARE(ConsoleDlg->windowTitle(), QString("Console@null"));
        QCOMPARE(ConsoleDlg->lines().count("Initializing Register..."), 0);
    }

    void badFilesOpenedWhileARomRunsLeaveItRunning() {
        showIdle();
        ModalDismisser dismisser;
        const std::vector<BadFile> files = makeBadFiles();
        answerOpenWith(writeRom(dir_, "running.gb", kSpin));
        bool checked = false;
        uint16_t pcAfter = 0;
        after(40, [&] {
            machine.memory[0xC123] = 0x77;
            openEachAndExpectNothingChanged(files, dismisser);
            checked = true;
            QCOMPARE(Form1->activeLoops(), 1);
            QVERIFY(machine.running);
            pcAfter = machine.PC;
            // Only once every file has been tried: at a fixed time, Exit could come while
            // a slow machine is still showing the boxes.
            after(10, [] { Form1->Exit1->trigger(); });
        });
        Watchdog watchdog(20000);
        Form1->Open1->trigger();
        QVERIFY(checked);
        QVERIFY(pcAfter == 0x100 || pcAfter == 0x102);  // still the spinning ROM
        QCOMPARE(Form1->windowTitle(), QString("Kestrel - running.gb"));
        QCOMPARE(ConsoleDlg->windowTitle(), QString("Console@running.gb"));
        QVERIFY(Form1->Reset->isEnabled());
        QCOMPARE(desktop_->terminations, 1);
    }

    void badRomOnTheCommandLineRunsNothing() {
        ModalDismisser dismisser;
        Form1->setCommandLineRom(QFile::encodeName(dir_.filePath("missing.gb")).toStdString());
        Form1->show();
        QTRY_COMPARE(dismisser.seen.size(), std::size_t{1});
        QVERIFY2(dismisser.seen[0].text.contains("missing.gb") &&
                     dismisser.seen[0].text.contains("No such file or directory"),
                 qPrintable(dismisser.seen[0].text));
        QCOMPARE(Form1->windowTitle(), QString("Marlin"));
        QCOMPARE(ConsoleDlg->windowTitle(), QString("Console@null"));
        QCOMPARE(ConsoleDlg->lines().count("Initializing Register..."), 0);
        QCOMPARE(Form1->activeLoops(), 0);
        QVERIFY(!Form1->session().fileHeld());
        QVERIFY(!Form1->Reset->isEnabled());
    }

    void commandLineNameThatIsNotUtf8Loads() {
        const QString path = writeRom(dir_, "x.gb", kSpin);
        const std::string latin1 = QFile::encodeName(dir_.path()).toStdString() + "/\xE9t\xE9.gb";
        QVERIFY(::rename(QFile::encodeName(path).constData(), latin1.c_str()) == 0);
        Form1->setCommandLineRom(latin1);
        bool ran = false;
        after(50, [&] {
            ran = machine.running && Form1->activeLoops() == 1;
            Form1->Exit1->trigger();
        });
        Watchdog watchdog(10000);
        Form1->show();
        QTRY_COMPARE(desktop_->terminations, 1);
        QVERIFY(ran);
        QVERIFY2(Form1->windowTitle().startsWith("Kestrel - ") && Form1->windowTitle().endsWith("t\uFFFD.gb"),
                 qPrintable(Form1->windowTitle()));
    }

    void oddButReadableFilesLoadAndRun() {
        showIdle();
        const std::vector<uint8_t> spin = romImage(kSpin);
        QByteArray big(reinterpret_cast<const char*>(spin.data()), kRomSize);
        big[0x7FFF] = '\xA5';
        big.append(QByteArray((1 << 20) - kRomSize, '\xD3'));  // invalid opcodes past 32 KiB, never to be seen
        dir_.mkdir("my roms");
        const struct {
            QString path;
            QString caption;
            // clang-format off
        } files[] = {
            {writeFile(dir_, "one-byte.gb", QByteArray(1, '\0')), "Kestrel - one-byte.gb"},
            {writeFile(dir_, "big.gb", big), "Kestrel - big.gb"},
            {writeRom(dir_, QString::fromUtf8("my roms/Pok\u00E9mon \u00F1 \u540D.gb"), kSpin),
             QString::fromUtf8("Kestrel - Pok\u00E9mon \u00F1 \u540D.gb")},
        };
        // clang-format on
        for (const auto& file : files) {
            answerOpenWith(file.path);
            bool ran = false;
            after(30, [&] {
                ran = machine.running && Form1->activeLoops() == 1;
                Form1->Exit1->trigger();
            });
            Watchdog watchdog(10000);
            Form1->Open1->trigger();
            QVERIFY2(ran, qPrintable(file.path));
            QCOMPARE(Form1->windowTitle(), file.caption);
        }
        // Of the big file only its first 32 KiB were read.
        answerOpenWith(files[1].path);
        after(30, [] { Form1->Exit1->trigger(); });
        Form1->Open1->trigger();
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(machine.rom.data()), 0x8000), big.left(0x8000));
    }
};

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    DesktopBadInputTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "desktop_bad_input_test.moc"
