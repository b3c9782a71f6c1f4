// Hundreds of Resets and Opens chosen while a ROM runs, each nesting a run loop in
// the one before until the depth bound, where the innermost loop starts over
// instead. However many there are, the stack stays bounded, every one is logged,
// and Exit ends them all cleanly.
#include <QtTest>

#include <functional>
#include <memory>

#include "application.h"
#include "debug/console_dlg.h"
#include "desktop_fixture.h"
#include "modal_dismisser.h"
#include "qt_files.h"

using marlin::machine;
using namespace marlin::testing;

class NestedLoopsTest : public QObject, DesktopFixture {
    Q_OBJECT

private slots:
    void init() {
        start();
        showIdle();
    }
    void cleanup() { finish(); }

    void twoHundredResetsAndOpensNestAndExitCleanly() {
        constexpr int kSteps = 200;
        const QString spin = writeRom(dir_, "spin.gb", kSpin);
        const QString stores =
            writeRom(dir_, "stores.gb", {0x21, 0x00, 0xC0, 0x22, 0x18, 0xFD});  // ld hl,$C000; ld (hl+),a; jr
        const QString missing = dir_.filePath("missing.gb");
        ModalDismisser dismisser;

        // Each step asks for the next one before it acts: a Reset or Open nests a new run
        // loop and returns only when emulation ends, and the next step runs inside it.
        int resets = 0, opens = 0, failedOpens = 0, deepest = 0;
        std::function<void(int)> step = [&](int i) {
            deepest = std::max(deepest, Form1->activeLoops());
            if (i == kSteps) {
                Form1->Exit1->trigger();
                return;
            }
            if (i % 7 == 3) {
                // Refused with a box, and back here once it is closed.
                ++failedOpens;
                answerOpenWith(missing);
                Form1->Open1->trigger();
                after(2, [&step, i] { step(i + 1); });
                return;
            }
            after(2, [&step, i] { step(i + 1); });
            if (i % 5 == 0) {
                ++opens;
                answerOpenWith(i % 2 ? spin : stores);
                Form1->Open1->trigger();
            } else {
                ++resets;
                Form1->Reset->trigger();
            }
        };
        answerOpenWith(spin);
        after(10, [&] { step(0); });
        Watchdog watchdog(60000);
        Form1->Open1->trigger();

        QVERIFY(watchdog.isActive());  // ended by the last step, not by the watchdog
        QCOMPARE(deepest, TForm1::kMaxActiveLoops);
        QCOMPARE(Form1->activeLoops(), 0);
        QCOMPARE(desktop_->terminations, 1);
        QVERIFY(!Form1->session().fileHeld());
        QVERIFY(!machine.running);
        QCOMPARE(dismisser.seen.size(), std::size_t(failedOpens));
        const QStringList lines = ConsoleDlg->lines();
        QCOMPARE(lines.count("Reset"), resets);
        QCOMPARE(lines.count("Initializing Memory..."), 1 + opens + resets);
        // Below the bound each load enters a loop of its own; at the bound it restarts the
        // innermost one, once per load, even when several arrive while that loop waits out
        // a pacing window. Each entry logs its two lines.
        QCOMPARE(lines.count("Initializing Register..."), 1 + opens + resets);
        QCOMPARE(lines.count("CPU is Running..."), 1 + opens + resets);
    }
};

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    NestedLoopsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "nested_loops_test.moc"
