// The console window: the emulator's log, and a command field for clear, save and help.
#pragma once

#include <QPlainTextEdit>
#include <QLineEdit>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <string>

class TConsoleDlg : public QWidget {
    Q_OBJECT
public:
    explicit TConsoleDlg(QWidget* parent = nullptr);

    // Appends one 8-bit line to the log, shown or not. Cheap enough to call once per
    // instruction: lines wait in a buffer and reach the text box in batches.
    void addLine(const std::string& line);

    // Moves every buffered line into the text box now.
    void flushLines();

    // The log as the save command writes it: every line of the text box, buffered ones included.
    QStringList lines();

    // Writes the log to "log.txt" in the working directory, each line ended by CR LF.
    // Throws std::runtime_error naming the file and the reason when it cannot be written.
    void saveLog();

    QPlainTextEdit* Console;   // the log, editable by the user
    QLineEdit* Edit1;          // the command field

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

    std::string pending_;    // lines not yet in the text box, each ended by '\n'
    QTimer flushTimer_;
    QSize outerSizeBeforeChange_;
    bool centred_ = false;
};

extern TConsoleDlg* ConsoleDlg;
