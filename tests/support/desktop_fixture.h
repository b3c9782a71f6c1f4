// The desktop program's eight windows, set up afresh for each test, and the ways a
// test drives the main window: shown idle, File, Open answered, the console's last
// lines read, something run from inside its event handling, and a watchdog.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

#include "app_windows.h"
#include "core/machine.h"
#include "debug/console_dlg.h"
#include "main_window.h"

namespace marlin::testing {

// The eight windows, created for one test and destroyed after it. Ending the
// program is only counted: the tests run outside the application's event loop.
class Desktop {
public:
    int terminations = 0;

    Desktop() {
        machine = Machine{};
        createWindows();
        Form1->terminateApplication = [this] { ++terminations; };
    }
    ~Desktop() { destroyWindows(); }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;
};

// For a test class that derives from it (after QObject): the eight windows and a fresh
// folder for the test's ROM files, made by start() in init() and gone after finish()
// in cleanup(), the windows first so that no file in the folder is still held.
class DesktopFixture {
protected:
    void start() {
        folder_ = std::make_unique<QTemporaryDir>();
        dir_ = QDir(folder_->path());
        desktop_ = std::make_unique<Desktop>();
    }
    void finish() {
        desktop_.reset();
        folder_.reset();
    }

    std::unique_ptr<Desktop> desktop_;
    std::unique_ptr<QTemporaryDir> folder_;
    QDir dir_;
};

// Shows the main window and lets its start-up handler run, with no ROM named.
inline void showIdle() {
    Form1->show();
    QCoreApplication::processEvents();
}

// Answers File, Open with `path` (empty: cancelled) from now on; `foldersAsked`, when
// given, gets the folder the open dialog would have started in each time.
inline void answerOpenWith(const QString& path, QStringList* foldersAsked = nullptr) {
    Form1->chooseRomFile = [path, foldersAsked](const QString& folder) {
        if (foldersAsked) *foldersAsked << folder;
        return path;
    };
}

// The console's last `count` lines.
inline QStringList consoleTail(int count) {
    const QStringList lines = ConsoleDlg->lines();
    return lines.mid(lines.size() - count);
}

// Whatever happens, the ROM stops after a while, so that a failing test cannot hang.
class Watchdog {
public:
    explicit Watchdog(int ms) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [] { Form1->Exit1->trigger(); });
        timer_.start(ms);
    }
    bool isActive() const { return timer_.isActive(); }

private:
    QTimer timer_;
};

// Runs `action` from inside the event handling after `ms` milliseconds: while a ROM
// runs, that is between two of its instructions. Dropped if the windows go first.
inline void after(int ms, std::function<void()> action) { QTimer::singleShot(ms, Form1, std::move(action)); }

}  // namespace marlin::testing
