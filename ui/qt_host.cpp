#include "qt_host.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMessageBox>

#include <chrono>

#include "debug/console_dlg.h"
#include "qt_support/byte_text.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::duration_cast;
using std::chrono::milliseconds;

}  // namespace

QtHost::QtHost(QWidget& mainWindow, const QAction& fps, const QAction& vsync, TLcdView& lcd,
               Clock::time_point clockStart)
    : start_(clockStart), mainWindow_(mainWindow), fps_(fps), vsync_(vsync), lcd_(lcd) {
    wakeTimer_.setSingleShot(true);
    wakeTimer_.setTimerType(Qt::PreciseTimer);
    // std::chrono::steady_clock is CLOCK_MONOTONIC, so its deadlines serve the timer as they are.
    wakeFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (wakeFd_ >= 0) {
        wakeNotifier_ = std::make_unique<QSocketNotifier>(wakeFd_, QSocketNotifier::Read);
        // Read the expiry, or the descriptor would stay readable and every later wait return at once.
        QObject::connect(wakeNotifier_.get(), &QSocketNotifier::activated, [fd = wakeFd_] {
            uint64_t expirations = 0;
            [[maybe_unused]] const ssize_t n = ::read(fd, &expirations, sizeof expirations);
        });
    }
}

QtHost::~QtHost() {
    wakeNotifier_.reset();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void QtHost::pumpMessages() { QCoreApplication::processEvents(); }

void QtHost::waitForMessages(uint32_t deadlineMs) {
    const Clock::time_point now = Clock::now();
    // The deadline is in the 32-bit wrapping milliseconds of clockMs(); widen it back
    // to the moment the clock reads it.
    const int64_t elapsedMs = duration_cast<milliseconds>(now - start_).count();
    const int32_t aheadMs = static_cast<int32_t>(deadlineMs - static_cast<uint32_t>(elapsedMs));
    const Clock::time_point deadline = start_ + milliseconds(elapsedMs + aheadMs);
    if (deadline <= now) {
        pumpMessages();
        return;
    }
    if (wakeFd_ >= 0) {
        const auto sinceBoot =
            std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
        itimerspec at{};
        at.it_value.tv_sec = static_cast<time_t>(sinceBoot / 1000000000);
        at.it_value.tv_nsec = static_cast<long>(sinceBoot % 1000000000);
        timerfd_settime(wakeFd_, TFD_TIMER_ABSTIME, &at, nullptr);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const itimerspec disarmed{};
        timerfd_settime(wakeFd_, 0, &disarmed, nullptr);
        return;
    }
    // Rounded up, so that the clock has reached the deadline when the timer fires.
    const auto wait = duration_cast<milliseconds>(deadline - now + milliseconds(1) - Clock::duration(1));
    wakeTimer_.start(wait);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    wakeTimer_.stop();
}

marlin::HostRequest QtHost::takeRequest() {
    if (restartRequests_ == 0) return marlin::HostRequest::None;
    --restartRequests_;
    return marlin::HostRequest::Restart;
}

void QtHost::setMainCaption(const std::string& text) { mainWindow_.setWindowTitle(marlin::fromBytes(text)); }

bool QtHost::optionChecked(marlin::Option option) {
    return option == marlin::Option::Fps ? fps_.isChecked() : vsync_.isChecked();
}

// Counted from the program's start, not the machine's: the run loop's deadlines wrap
// safely, but a count that starts near 0 leaves 49 days before they need to.
uint32_t QtHost::clockMs() { return static_cast<uint32_t>(duration_cast<milliseconds>(Clock::now() - start_).count()); }

void QtHost::consoleLine(const std::string& line) {
    if (ConsoleDlg) ConsoleDlg->addLine(line);
}

void QtHost::modalError(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::NoIcon, marlin::fromBytes(caption), marlin::fromBytes(text), QMessageBox::Ok,
                    &mainWindow_);
    box.exec();
}

void QtHost::presentFrame(const uint8_t* shades, uint8_t bgp) { lcd_.present(shades, bgp); }
