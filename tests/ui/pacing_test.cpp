// The desktop program's pacing: with Vsync on, the run loop waits for the end of
// each 4 ms window in the Qt host. Each wait must block until the window's deadline,
// so that the loop never goes round again for the same window (a spinning wait
// would cost a whole core), and must end early when an event arrives, so that menus
// answer while a ROM runs. The host's clock is placed just before the point where
// its 32-bit count wraps, so the deadlines wrap too.
#include <QAction>
#include <QtTest>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cart/session.h"
#include "core/machine.h"
#include "core/opcode_tables.h"
#include "core/run_loop.h"
#include "lcd_view.h"
#include "qt_host.h"
#include "tiny_roms.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The clock reads this many milliseconds short of its wrap when the host is made.
constexpr int64_t kBeforeWrapMs = 30;

steady_clock::time_point clockStartNearTheWrap() {
    return steady_clock::now() - milliseconds((int64_t{1} << 32) - kBeforeWrapMs);
}

// True when `now` has reached `deadline`, in the wrapping milliseconds of the host's clock.
bool reached(uint32_t now, uint32_t deadline) { return static_cast<int32_t>(now - deadline) >= 0; }

// Passes everything to the Qt host and notes, for each wait, its deadline and the
// clock when the wait returned.
class RecordingHost final : public marlin::Host {
public:
    struct Wait {
        uint32_t deadline, returnedAt;
    };
    std::vector<Wait> waits;

    explicit RecordingHost(QtHost& host) : host_(host) {}

    void pumpMessages() override { host_.pumpMessages(); }
    void waitForMessages(uint32_t deadlineMs) override {
        host_.waitForMessages(deadlineMs);
        waits.push_back({deadlineMs, host_.clockMs()});
    }
    marlin::HostRequest takeRequest() override { return host_.takeRequest(); }
    void setMainCaption(const std::string& text) override { host_.setMainCaption(text); }
    bool optionChecked(marlin::Option option) override { return host_.optionChecked(option); }
    uint32_t clockMs() override { return host_.clockMs(); }
    void consoleLine(const std::string& line) override { host_.consoleLine(line); }
    void modalError(const std::string& text, const std::string& caption) override { host_.modalError(text, caption); }
    void presentFrame(const uint8_t* shades, uint8_t bgp) override { host_.presentFrame(shades, bgp); }

private:
    QtHost& host_;
};

QAction* checkedOption(QObject* parent) {
    auto* action = new QAction(parent);
    action->setCheckable(true);
    action->setChecked(true);
    return action;
}

}  // namespace

class PacingTest : public QObject {
    Q_OBJECT

    // What the host draws on and reads its switches from; nothing is shown, so that
    // no window event can end a wait.
    std::unique_ptr<QWidget> window_;
    QAction* fps_ = nullptr;
    QAction* vsync_ = nullptr;
    TLcdView* lcd_ = nullptr;
    std::unique_ptr<QtHost> host_;

private slots:
    void init() {
        window_ = std::make_unique<QWidget>();
        fps_ = checkedOption(window_.get());
        vsync_ = checkedOption(window_.get());
        lcd_ = new TLcdView(window_.get());
        host_ = std::make_unique<QtHost>(*window_, *fps_, *vsync_, *lcd_, clockStartNearTheWrap());
    }
    void cleanup() {
        host_.reset();
        window_.reset();
    }

    void clockStartsWhereItWasPlaced() {
        const uint32_t now = host_->clockMs();
        QVERIFY2(!reached(now, 0), qPrintable(QString::number(now)));  // not wrapped yet
    }

    // A ROM that loops for ever, run for 25 pacing windows across the clock's wrap:
    // each wait lasted until its deadline, so the loop waited once per window.
    void runLoopWaitsOncePerWindowUntilItsDeadline() {
        marlin::Machine machine;
        RecordingHost recorder(*host_);
        marlin::Session session(machine, recorder);
        std::string error;
        QVERIFY2(session.load(marlin::testing::romImage(marlin::testing::kSpin), error), error.c_str());

        constexpr int kWindows = 25;
        const uint64_t kPassesPerWindow = marlin::kPacingWindowCycles / marlin::kCycles[0x18] + 1;
        const marlin::RunResult result = session.run({.passLimit = kWindows * kPassesPerWindow});
        QCOMPARE(result.reason, marlin::StopReason::PassLimit);

        // A window whose instructions took longer than 4 ms has nothing to wait for, so
        // there may be fewer waits than windows, but there are some.
        QVERIFY(!recorder.waits.empty());
        QVERIFY(recorder.waits.size() <= std::size_t{kWindows});
        bool wrapped = false;
        for (std::size_t i = 0; i < recorder.waits.size(); ++i) {
            const auto& wait = recorder.waits[i];
            QVERIFY2(
                reached(wait.returnedAt, wait.deadline),
                qPrintable(QString("wait %1 for %2 returned at %3").arg(i).arg(wait.deadline).arg(wait.returnedAt)));
            wrapped = wrapped || wait.deadline < kBeforeWrapMs * 2;
        }
        QVERIFY2(wrapped, "the run did not reach the clock's wrap");
    }

    // Any event ends the wait: menus and viewers answer while a ROM is paced.
    void anEventEndsTheWaitEarly() {
        bool handled = false;
        QTimer::singleShot(0, [&] { handled = true; });
        const uint32_t deadline = host_->clockMs() + 10000;
        host_->waitForMessages(deadline);
        QVERIFY(handled);
        QVERIFY(!reached(host_->clockMs(), deadline));
    }
};

QTEST_MAIN(PacingTest)
#include "pacing_test.moc"
