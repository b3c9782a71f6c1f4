// Helpers for the desktop program's tests: modal boxes closed on their own, the
// eight windows set up afresh for each test, and tiny ROM files.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "app_windows.h"
#include "core/machine.h"
#include "main_window.h"

namespace marlin::testing {

// Closes every modal window that appears while it lives, so that no test can hang
// on one, and records what each of them said.
class ModalDismisser {
public:
    struct Seen {
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        QWidget* window;
    };
    std::vector<Seen> seen;
    // Runs while the modal window is still open, before it is closed.
    std::function<void(QWidget*)> whileOpen;

    ModalDismisser() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { closeModal(); });
        timer_.start();
    }

private:
    void closeModal() {
        QWidget* window = QApplication::activeModalWidget();
        if (!window) return;
        auto* box = qobject_cast<QMessageBox*>(window);
        seen.push_back({window->windowTitle(), box ? box->text() : QString(),
                        box ? box->standardButtons() : QMessageBox::NoButton, window});
        if (whileOpen) whileOpen(window);
        if (box && box->button(QMessageBox::Ok)) {
            box->button(QMessageBox::Ok)->click();
        } else if (auto* dialog = qobject_cast<QDialog*>(window)) {
            dialog->reject();
        } else {
            window->close();
        }
    }

    QTimer timer_;
};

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

// Types `keys` into a field, one key press each: '\r' is the Enter key, '\b' Backspace.
inline void type(QLineEdit* field, const QString& keys) {
    for (QChar key : keys) {
        if (key == '\r') {
            QTest::keyClick(field, Qt::Key_Return);
        } else if (key == '\b') {
            QTest::keyClick(field, Qt::Key_Backspace);
        } else {
            QTest::keyClick(field, key.toLatin1());
        }
    }
}

// A file's bytes, or "<missing>" when it cannot be read.
inline QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A 32 KiB ROM file whose code starts at 0x0100.
inline QString writeRom(const QDir& folder, const QString& name, std::initializer_list<uint8_t> code,
                        int size = 0x8000) {
    QByteArray bytes(size, '\0');
    int at = 0x100;
    for (uint8_t byte : code) bytes[at++] = static_cast<char>(byte);
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(path));
    return path;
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
