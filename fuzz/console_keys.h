// Bytes read as what a user and the emulator do to the console window: keys typed
// into the command field or the log, lines added, the window shown and hidden, and
// log.txt's way blocked by a directory of that name. Every step is checked against
// what the commands promise: the log holds exactly the lines it was given, a save
// writes exactly those lines, and a save that fails leaves the log and the field as
// they were. Shared by the console fuzzer and the tests that replay what it found.
//
// Byte meanings: 0x20-0x7E type that character; 0x0D Enter, 0x08 Backspace, 0x09 Tab,
// 0x7F Delete; other bytes below 0x20 are Ctrl+letter; 0x80 and up are listed in
// ConsolePlayer::play.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

#include "debug/console_dlg.h"
#include "qt_support/byte_text.h"

namespace marlin::fuzzing {

// Catches what escapes an event handler, as the desktop program's application does,
// but keeps the message instead of showing it in a box.
class CatchingApplication : public QApplication {
public:
    using QApplication::QApplication;
    QString lastError;
    int errors = 0;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            lastError = QString::fromLocal8Bit(error.what());
        } catch (...) {
            lastError = "unknown exception";
        }
        ++errors;
        return false;
    }
};

// A promise the console broke, thrown when the player is asked to throw.
class BrokenPromise : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a broken promise does: the fuzzer crashes, so that it keeps the input that
// showed it; the tests that replay the corpus fail that one sequence and go on.
enum class OnBroken { Abort, Throw };

class ConsolePlayer {
public:
    static constexpr const char* kHelpLine = "Command: clear, save, help";

    ConsolePlayer(TConsoleDlg& console, CatchingApplication& app, OnBroken onBroken = OnBroken::Abort)
        : console_(console), app_(app), onBroken_(onBroken) {
        // Whatever an earlier run left in the working directory.
        ::unlink("log.txt");
        ::rmdir("log.txt");
        for (const std::string_view line : marlin::kConsoleBanner) model_ << marlin::fromBytes(line);
    }

    void play(const uint8_t* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            const uint8_t byte = data[i];
            const uint8_t next = i + 1 < size ? data[i + 1] : 0;
            if (byte >= 0x20 && byte <= 0x7E) {
                typeCharacter(QChar(byte));
            } else if (byte == 0x0D) {
                typeKey(Qt::Key_Return, Qt::NoModifier, "\r", true);
            } else if (byte == 0x08) {
                typeKey(Qt::Key_Backspace, Qt::NoModifier, "\b", true);
            } else if (byte == 0x09) {
                typeKey(Qt::Key_Tab, Qt::NoModifier, "\t", false);
            } else if (byte == 0x7F) {
                typeKey(Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)), false);
            } else if (byte < 0x20) {
                // Ctrl+A selects all, Ctrl+Z undoes, Ctrl+V pastes...: each types its control character.
                typeKey(Qt::Key(Qt::Key_A + byte - 1), Qt::ControlModifier, QString(QChar(byte)), true);
            } else {
                i += special(byte, next);
            }
            checkLog();
        }
        checkSavedFile();
    }

private:
    // Returns how many following bytes it used.
    std::size_t special(uint8_t byte, uint8_t next) {
        // Laid out by hand: one line a key.
        // clang-format off
        switch (byte) {
        case 0x80: addLine("CPU is Running..."); return 0;
        case 0x81: addLine(std::string("\xE9\x01\xFF", 3)); return 0;   // 8-bit bytes, as a ROM title may hold
        case 0x82: addLine(std::string()); return 0;
        case 0x83:   // a burst of lines, enough for the text box to be refilled
            for (int n = 0; n < 40 * (next + 1); ++n) addLine(n % 2 ? "halt" : "daa");
            return 1;
        // A long line: up to 4 KiB, as long as the longest the program writes (an
        // open error naming a path of PATH_MAX bytes). Longer lines only measure how
        // slowly the text box lays out one wrapped line.
        case 0x84: addLine(std::string(std::size_t{16} * (next + 1), 'x')); return 1;
        case 0x85: ::rmdir("log.txt"); ::unlink("log.txt"); ::mkdir("log.txt", 0755); return 0;
        case 0x86: ::rmdir("log.txt"); return 0;
        case 0x87: console_.show(); return 0;
        case 0x88: console_.hide(); return 0;
        case 0x89: QCoreApplication::processEvents(); return 0;
        case 0x8A: console_.flushLines(); return 0;
        case 0x8B: typeKey(Qt::Key_Left, Qt::NoModifier, QString(), false); return 0;
        case 0x8C: typeKey(Qt::Key_Home, Qt::ShiftModifier, QString(), false); return 0;
        case 0x8D: typeKey(Qt::Key_End, Qt::NoModifier, QString(), false); return 0;
        case 0x8E: typeKey(Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\xC3\xA9"), true); return 0;       // é
        case 0x8F: typeKey(Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\xF0\x9F\x98\x80"), true); return 0;   // two UTF-16 units
        case 0x90: typeKey(Qt::Key_Shift, Qt::ShiftModifier, QString(), false); return 0;
        case 0x91:   // the user types into the log itself: from here on it holds what they made of it
            sendTo(console_.Console, Qt::Key(Qt::Key_A + next % 26), Qt::NoModifier, QString(QChar('a' + next % 26)));
            modelValid_ = false;
            return 1;
        case 0x92:
            sendTo(console_.Console, Qt::Key_Return, Qt::NoModifier, "\r");
            modelValid_ = false;
            return 0;
        case 0x93:   // the oldest lines give way past a size small enough to reach
            console_.limitLogBytes(64 + std::size_t{next} * 64);
            modelValid_ = false;
            return 1;
        default: {
            // The rest type the letters of the commands, so that they come up often.
            static const char kLetters[] = "clearsavehelpEnter\r";
            const char letter = kLetters[(byte - 0x94) % (sizeof kLetters - 1)];
            if (letter == '\r') {
                typeKey(Qt::Key_Return, Qt::NoModifier, "\r", true);
            } else {
                typeCharacter(QChar(letter));
            }
            return 0;
        }
        }
        // clang-format on
    }

    void addLine(const std::string& line) {
        console_.addLine(line);
        model_ << marlin::fromBytes(line);
    }

    void typeCharacter(QChar c) {
        Qt::Key key = Qt::Key(c.unicode());
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        if (c.isUpper()) modifiers = Qt::ShiftModifier;
        if (c.isLower()) key = Qt::Key(c.toUpper().unicode());
        if (c == ' ') key = Qt::Key_Space;
        typeKey(key, modifiers, QString(c), true);
    }

    void sendTo(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(widget, &release);
    }

    // A key press in the command field. `types` says whether it delivers a character
    // to the command handler; such a key runs the command typed before it.
    void typeKey(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text, bool types) {
        QString field = console_.Edit1->text();
        const int errorsBefore = app_.errors;
        bool saveExpected = false;
        if (types) {
            if (field == "Enter") field.clear();
            if (field == "clear" && modelValid_) model_.clear();
            saveExpected = field == "save";
            if (field == "help" && !saveExpected) model_ << kHelpLine;
        }
        const QStringList before = model_;
        sendTo(console_.Edit1, key, modifiers, text);

        const bool failed = app_.errors != errorsBefore;
        if (failed && !saveExpected) broken("an error escaped a key that runs no save");
        if (failed) {
            // Nothing after the failed save ran: no help line, no emptied field, the key not typed.
            if (!app_.lastError.contains("log.txt")) broken("the save error does not name log.txt");
            if (console_.Edit1->text() != "save") broken("a failed save changed the command field");
            model_ = before;
        } else if (saveExpected) {
            expectSavedFile(model_);
        }
    }

    void checkLog() {
        if (modelValid_ && console_.lines() != model_) broken("the log does not hold the lines it was given");
    }

    void expectSavedFile(const QStringList& lines) {
        if (!modelValid_) return;
        QByteArray expected;
        for (const QString& line : lines) expected += line.toLatin1() + "\r\n";
        QFile file("log.txt");
        if (!file.open(QIODevice::ReadOnly)) broken("a save that reported nothing left no log.txt");
        if (file.readAll() != expected) broken("log.txt does not hold the log's lines");
    }

    void checkSavedFile() {
        struct stat info {};
        if (::stat("log.txt", &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
            QFile file("log.txt");
            if (!file.open(QIODevice::ReadOnly) || !file.readAll().endsWith("\r\n")) broken("log.txt ends mid-line");
        }
    }

    [[noreturn]] void broken(const char* what) const {
        if (onBroken_ == OnBroken::Throw) throw BrokenPromise(what);
        std::fprintf(stderr, "console: %s\n", what);
        std::abort();
    }

    TConsoleDlg& console_;
    CatchingApplication& app_;
    OnBroken onBroken_;
    QStringList model_;       // the lines the log must hold
    bool modelValid_ = true;  // false once the user edited the log by hand or lines were let go
};

}  // namespace marlin::fuzzing
