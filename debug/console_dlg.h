// The console window: the emulator's log, and a command field for clear, save and help.
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

// Lines of 8-bit text, each ended by '\n', packed into chunks of about a megabyte:
// adding a line allocates nothing most of the time, and the log never copies what
// it already holds in order to grow.
class LogLines {
public:
    void append(std::string_view line);
    // Moves all of `other`'s lines to the end of these, leaving it empty.
    void takeAll(LogLines& other);
    // Removes the last `count` lines (all of them if there are fewer) and returns them, '\n'-ended.
    std::string takeLast(std::size_t count);
    // Removes whole lines from the front until at least `bytes` bytes are gone or none is left.
    void dropFront(std::size_t bytes);
    void clear();

    std::size_t lineCount() const { return lines_; }
    std::size_t byteCount() const { return bytes_; }
    bool empty() const { return lines_ == 0; }
    // All the lines in one string.
    std::string joined() const;
    // Calls `visit` with each chunk in order; every chunk is a run of whole lines.
    template <typename Visit>
    void forEachChunk(Visit visit) const {
        for (const std::string& chunk : chunks_) visit(std::string_view(chunk));
    }

private:
    std::deque<std::string> chunks_;
    std::size_t lines_ = 0;
    std::size_t bytes_ = 0;
};

class TConsoleDlg : public QWidget {
    Q_OBJECT
public:
    // The text box shows and lets the user edit the latest lines of the log; older
    // lines stay in the log, and in what save writes, without taking up the text box.
    static constexpr std::size_t kShownLines = 1000;
    // Past this size the oldest lines give way, a quarter of it at a time, so that a
    // ROM logging on every instruction cannot exhaust the memory.
    static constexpr std::size_t kMaxLogBytes = std::size_t{256} << 20;

    explicit TConsoleDlg(QWidget* parent = nullptr);

    // Appends one 8-bit line to the log, shown or not. Cheap enough to call once per
    // instruction: new lines reach the text box in batches, and only while it is shown.
    void addLine(const std::string& line);

    // Moves the lines waiting for the text box into it now, if the window is shown.
    void flushLines();

    // Lowers the size at which the oldest lines give way (for tests).
    void limitLogBytes(std::size_t bytes) { maxLogBytes_ = bytes; }

    // The whole log, oldest line first: what save writes.
    QStringList lines() const;

    // Writes the log to "log.txt" in the working directory, each line ended by CR LF.
    // Throws std::runtime_error naming the file and the reason when it cannot be written.
    void saveLog() const;

    QPlainTextEdit* Console;   // the latest lines of the log, editable by the user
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
    void clearLog();
    std::size_t logBytes() const;
    void dropOldestLines();
    // Moves the text box's lines to the end of the older lines and empties it.
    void archiveShownLines();
    // Keeps the text box to its last kShownLines lines, moving the others to the older ones.
    void trimShownLines();

    // The log is these three, in this order.
    LogLines older_;      // lines that have scrolled out of the text box
    // ... the text box's lines ...
    LogLines pending_;    // lines not yet in the text box

    std::size_t maxLogBytes_ = kMaxLogBytes;

    QTimer flushTimer_;
    QSize outerSizeBeforeChange_;
    bool centred_ = false;
};

extern TConsoleDlg* ConsoleDlg;
