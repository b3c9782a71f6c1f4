// The console window: the emulator's log, and a command field for clear, save and help.
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstddef>
#include <string>
#include <string_view>

#include "console_log.h"

class TConsoleDlg : public QWidget {
    Q_OBJECT
public:
    // The text box shows and lets the user edit the latest lines of the log; older
    // lines stay in the log, and in what save writes, without taking up the text box.
    static constexpr std::size_t kShownLines = 1000;

    explicit TConsoleDlg(QWidget* parent = nullptr);

    // Appends one 8-bit line to the log, shown or not. Cheap enough to call once per
    // instruction: new lines reach the text box in batches, and only while it is shown.
    void addLine(const std::string& line);

    // Moves the lines waiting for the text box into it now, if the window is shown.
    void flushLines();

    // Lowers the size past which lines after the log's head give way (for tests).
    void limitLogBytes(std::size_t bytes) { log_.limitBytes(bytes); }

    // The whole log, oldest line first, with the line that counts any left out: what save writes.
    QStringList lines() const;

    // Writes the log to "log.txt" in the working directory, each line ended by CR LF:
    // whole, or not at all and the old file kept. Throws std::runtime_error naming the
    // file and the reason when it cannot be written.
    void saveLog() const;

    QPlainTextEdit* Console;  // the latest lines of the log, editable by the user
    QLineEdit* Edit1;         // the command field

    // Runs on every key press in the command field that produces a character, before
    // the field applies it: `key` is that character, the field's text is still the old one.
    void Edit1KeyPress(QChar key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormCanResize();
    void clearLog();
    // Calls `visit` with every line of the log in order, the text box's included, as 8-bit text.
    template <typename Visit> void forEachLogLine(Visit visit) const;
    // Empties the text box and returns its lines, '\n'-ended.
    std::string takeShownLines();
    // Keeps the text box to its last kShownLines lines; the others stay in the log.
    void trimShownLines();

    // The log, apart from the lines the text box holds.
    marlin::ConsoleLog log_;

    QTimer flushTimer_;
    QSize outerSizeBeforeChange_;
    bool centred_ = false;
};

extern TConsoleDlg* ConsoleDlg;
