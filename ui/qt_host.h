// The desktop program's side of the emulation core: Qt's event loop, the main
// window's caption, check marks and picture, the console, and a steady clock.
#pragma once

#include <QAction>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <memory>

#include "core/host.h"
#include "lcd_view.h"

class QtHost final : public marlin::Host {
public:
    // The clock counts milliseconds from `clockStart`, the host's creation unless a test
    // places it elsewhere (near the point where the 32-bit count wraps, say).
    QtHost(QWidget& mainWindow, const QAction& fps, const QAction& vsync, TLcdView& lcd,
           std::chrono::steady_clock::time_point clockStart = std::chrono::steady_clock::now());
    ~QtHost();
    QtHost(const QtHost&) = delete;
    QtHost& operator=(const QtHost&) = delete;

    void pumpMessages() override;
    // Sleeps in the event loop until an event arrives or the deadline is reached:
    // waiting for the pacing window's end costs no CPU.
    void waitForMessages(uint32_t deadlineMs) override;
    // Restarts asked for by loads and resets that could not nest another run loop;
    // each is answered once, to the innermost loop, where it next handles messages.
    marlin::HostRequest takeRequest() override;
    void requestRestart() { ++restartRequests_; }
    void dropRestartRequests() { restartRequests_ = 0; }
    void setMainCaption(const std::string& text) override;
    bool optionChecked(marlin::Option option) override;
    uint32_t clockMs() override;
    void consoleLine(const std::string& line) override;
    void modalError(const std::string& text, const std::string& caption) override;
    void presentFrame(const uint8_t* shades, uint8_t bgp) override;

private:
    const std::chrono::steady_clock::time_point start_;
    QWidget& mainWindow_;
    const QAction& fps_;
    const QAction& vsync_;
    TLcdView& lcd_;
    // The wake-up at the deadline. A timer file descriptor wakes the event loop at the
    // exact millisecond: a QTimer, whose intervals are whole milliseconds counted from
    // when it is started, would wake up to a millisecond late, and the pacing windows
    // would drift longer than 4 ms. The QTimer serves where timerfd is unavailable.
    int wakeFd_ = -1;
    std::unique_ptr<QSocketNotifier> wakeNotifier_;
    QTimer wakeTimer_;
    unsigned restartRequests_ = 0;
};
