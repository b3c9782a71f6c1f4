#include "console_dlg.h"

#include <QEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

TConsoleDlg* ConsoleDlg = nullptr;

// ---- LogLines -----------------------------------------------------------------------

namespace {

constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

std::size_t lineEnds(std::string_view text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

void LogLines::append(std::string_view line) {
    if (chunks_.empty() || chunks_.back().size() + line.size() + 1 > chunks_.back().capacity()) {
        chunks_.emplace_back().reserve(std::max(kChunkBytes, line.size() + 1));
    }
    std::string& chunk = chunks_.back();
    chunk += line;
    chunk += '\n';
    // A line break inside the text (a cartridge title may hold one) starts a line, as in the text box.
    lines_ += 1 + lineEnds(line);
    bytes_ += line.size() + 1;
}

void LogLines::takeAll(LogLines& other) {
    for (std::string& chunk : other.chunks_) chunks_.push_back(std::move(chunk));
    lines_ += other.lines_;
    bytes_ += other.bytes_;
    other.chunks_.clear();
    other.lines_ = 0;
    other.bytes_ = 0;
}

std::string LogLines::takeLast(std::size_t count) {
    std::vector<std::string> pieces;   // newest first
    std::size_t taken = 0;
    while (taken < count && !chunks_.empty()) {
        std::string& chunk = chunks_.back();
        const std::size_t inChunk = lineEnds(chunk);
        if (taken + inChunk <= count) {
            taken += inChunk;
            bytes_ -= chunk.size();
            pieces.push_back(std::move(chunk));
            chunks_.pop_back();
            continue;
        }
        // Step back over the line ends still wanted; the line before them ends at `from` - 1.
        std::size_t from = chunk.size();
        for (std::size_t seen = 0; seen <= count - taken; ++seen) from = chunk.rfind('\n', from - 1);
        ++from;
        pieces.push_back(chunk.substr(from));
        bytes_ -= chunk.size() - from;
        chunk.resize(from);
        taken = count;
    }
    lines_ -= taken;
    std::string last;
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) last += *piece;
    return last;
}

void LogLines::dropFront(std::size_t bytes) {
    while (bytes > 0 && !chunks_.empty()) {
        std::string& chunk = chunks_.front();
        if (chunk.size() <= bytes) {
            bytes -= chunk.size();
            bytes_ -= chunk.size();
            lines_ -= lineEnds(chunk);
            chunks_.pop_front();
            continue;
        }
        const std::size_t end = chunk.find('\n', bytes - 1) + 1;   // whole lines only
        lines_ -= lineEnds(std::string_view(chunk).substr(0, end));
        bytes_ -= end;
        chunk.erase(0, end);
        bytes = 0;
    }
}

void LogLines::clear() {
    chunks_.clear();
    lines_ = 0;
    bytes_ = 0;
}

std::string LogLines::joined() const {
    std::string all;
    all.reserve(bytes_);
    for (const std::string& chunk : chunks_) all += chunk;
    return all;
}

// ---- TConsoleDlg --------------------------------------------------------------------

namespace {

constexpr int kClientWidth = 177;
constexpr int kClientHeight = 210;
// Often enough to read as immediate. While lines flood in faster than anyone can
// read them, the text box is refilled less often, so that a ROM logging on every
// instruction spends little of its time on it.
constexpr int kFlushIntervalMs = 40;
constexpr int kFloodFlushIntervalMs = 250;
constexpr char kLogFileName[] = "log.txt";

// The character a key press types into the field: printable keys, Enter as carriage
// return, Backspace, control combinations. Tab moves the focus and Delete edits
// without typing, so neither counts.
std::optional<QChar> typedCharacter(const QKeyEvent& key) {
    switch (key.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return std::nullopt;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar('\r');
    case Qt::Key_Backspace:
        return QChar('\b');
    default:
        break;
    }
    if (key.text().isEmpty()) return std::nullopt;
    return key.text().at(0);
}

// The text box's lines. An empty text box holds no line, not one empty line.
template <typename Visit>
void forEachShownLine(const QPlainTextEdit& box, Visit visit) {
    const QTextDocument* document = box.document();
    if (document->isEmpty()) return;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) visit(block.text());
}

QString fromBytes(std::string_view bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// '\n'-ended lines as the text box takes them: no line end after the last one.
QString asBoxText(std::string_view lines) {
    if (!lines.empty() && lines.back() == '\n') lines.remove_suffix(1);
    return fromBytes(lines);
}

void appendLinesTo(QStringList& out, std::string_view lines) {
    std::size_t start = 0;
    for (std::size_t end = lines.find('\n'); end != std::string_view::npos; end = lines.find('\n', start)) {
        out << fromBytes(lines.substr(start, end - start));
        start = end + 1;
    }
}

class LogFile {
public:
    LogFile() : file_(std::fopen(kLogFileName, "wb")) {
        if (!file_) fail(errno);
    }
    ~LogFile() {
        if (file_) std::fclose(file_);
    }
    // '\n'-ended lines, written with CR LF.
    void writeLines(std::string_view lines) {
        std::size_t start = 0;
        for (std::size_t end = lines.find('\n'); end != std::string_view::npos; end = lines.find('\n', start)) {
            write(lines.substr(start, end - start));
            write("\r\n");
            start = end + 1;
        }
    }
    void writeLine(const QString& line) {
        write(line.toLatin1().toStdString());
        write("\r\n");
    }
    void close() {
        std::FILE* file = file_;
        file_ = nullptr;
        if (std::fclose(file) != 0) fail(errno);
    }

private:
    void write(std::string_view bytes) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) fail(errno);
    }
    [[noreturn]] static void fail(int error) {
        throw std::runtime_error(std::string("Cannot write the log to \"") + kLogFileName + "\": " + std::strerror(error));
    }

    std::FILE* file_;
};

}  // namespace

TConsoleDlg::TConsoleDlg(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName("ConsoleDlg");
    setWindowTitle("Console@null");
    setFixedSize(kClientWidth, kClientHeight);

    Console = new QPlainTextEdit(this);
    Console->setObjectName("Console");
    Console->setGeometry(0, 0, kClientWidth, 191);
    QFont font = Console->font();
    font.setPixelSize(11);
    Console->setFont(font);
    Console->setAttribute(Qt::WA_InputMethodEnabled, false);
    Console->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Console->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Console->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // An undo history would hold every line that passes through the text box a second time.
    Console->setUndoRedoEnabled(false);
    Console->setPlainText("Kestrel Console:\n");

    Edit1 = new QLineEdit("Enter", this);
    Edit1->setObjectName("Edit1");
    Edit1->setGeometry(0, 192, kClientWidth, 18);
    // The size rule below makes the field far taller than a line; its text stays at the top.
    Edit1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Edit1->installEventFilter(this);

    setTabOrder(Edit1, Console);
    Edit1->setFocus();

    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(kFlushIntervalMs);
    connect(&flushTimer_, &QTimer::timeout, this, &TConsoleDlg::flushLines);

    FormCreate();
    outerSizeBeforeChange_ = frameGeometry().size();
}

void TConsoleDlg::FormCreate() {
    QPalette colours = Console->palette();
    colours.setColor(QPalette::Base, QColor(0x29, 0x4B, 0x4A));
    colours.setColor(QPalette::Text, QColor(0xF4, 0xDD, 0xB3));
    Console->setPalette(colours);
}

void TConsoleDlg::addLine(const std::string& line) {
    pending_.append(line);
    if (logBytes() > maxLogBytes_) dropOldestLines();
    if (isVisible() && !flushTimer_.isActive()) flushTimer_.start();
}

std::size_t TConsoleDlg::logBytes() const { return older_.byteCount() + pending_.byteCount(); }

void TConsoleDlg::dropOldestLines() {
    // A quarter at a time, so that a flood of lines pays for the move only now and then.
    std::size_t excess = logBytes() - maxLogBytes_ / 4 * 3;
    const std::size_t fromOlder = std::min(excess, older_.byteCount());
    older_.dropFront(fromOlder);
    excess -= fromOlder;
    if (excess == 0) return;
    // The text box's lines come before the waiting ones, so they go first.
    Console->clear();
    pending_.dropFront(excess);
}

void TConsoleDlg::archiveShownLines() {
    forEachShownLine(*Console, [this](const QString& line) { older_.append(line.toLatin1().toStdString()); });
    Console->clear();
}

void TConsoleDlg::trimShownLines() {
    QTextDocument* document = Console->document();
    const int excess = document->blockCount() - static_cast<int>(kShownLines);
    if (excess <= 0) return;
    QTextBlock block = document->begin();
    for (int i = 0; i < excess; ++i, block = block.next()) older_.append(block.text().toLatin1().toStdString());
    QTextCursor cursor(document);
    cursor.setPosition(block.position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void TConsoleDlg::flushLines() {
    flushTimer_.stop();
    if (pending_.empty() || !isVisible()) return;

    QScrollBar* scroll = Console->verticalScrollBar();
    const bool following = scroll->value() == scroll->maximum();
    const bool flood = pending_.lineCount() >= kShownLines;
    flushTimer_.setInterval(flood ? kFloodFlushIntervalMs : kFlushIntervalMs);
    if (flood) {
        // The text box is refilled with the newest lines, and everything before
        // them, its own lines included, moves on to the older ones.
        archiveShownLines();
        const std::string newest = pending_.takeLast(kShownLines);
        older_.takeAll(pending_);
        Console->setPlainText(asBoxText(newest));
    } else {
        QTextCursor cursor(Console->document());
        cursor.movePosition(QTextCursor::End);
        if (!Console->document()->isEmpty()) cursor.insertBlock();
        cursor.insertText(asBoxText(pending_.joined()));
        pending_.clear();
        trimShownLines();
    }
    if (following) scroll->setValue(scroll->maximum());
}

QStringList TConsoleDlg::lines() const {
    QStringList result;
    older_.forEachChunk([&result](std::string_view lines) { appendLinesTo(result, lines); });
    forEachShownLine(*Console, [&result](const QString& line) { result << line; });
    pending_.forEachChunk([&result](std::string_view lines) { appendLinesTo(result, lines); });
    return result;
}

void TConsoleDlg::saveLog() const {
    LogFile file;
    older_.forEachChunk([&file](std::string_view lines) { file.writeLines(lines); });
    forEachShownLine(*Console, [&file](const QString& line) { file.writeLine(line); });
    pending_.forEachChunk([&file](std::string_view lines) { file.writeLines(lines); });
    file.close();
}

void TConsoleDlg::clearLog() {
    older_.clear();
    pending_.clear();
    Console->clear();
}

void TConsoleDlg::Edit1KeyPress(QChar key) {
    // Each test reads the field afresh, and a command typed in full runs on the next key
    // press, whatever key that is: "help" then a space adds the help line and leaves "help ".
    if (Edit1->text() == "Enter") Edit1->clear();
    if (Edit1->text() == "clear") clearLog();
    if (Edit1->text() == "save") saveLog();
    if (Edit1->text() == "help") addLine("Command: clear, save, help");
    if (key == QChar('\r')) Edit1->clear();
}

bool TConsoleDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        if (const std::optional<QChar> key = typedCharacter(*static_cast<QKeyEvent*>(event))) Edit1KeyPress(*key);
    }
    return QWidget::eventFilter(watched, event);
}

bool TConsoleDlg::event(QEvent* event) {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) FormCanResize();
    return QWidget::event(event);
}

void TConsoleDlg::showEvent(QShowEvent* event) {
    // Centred on the desktop the first time it appears; afterwards it stays where the user put it.
    if (!centred_ && screen()) {
        centred_ = true;
        move(screen()->availableGeometry().center() - rect().center());
    }
    QWidget::showEvent(event);
    flushLines();
}

// The box and the field both take the window's outer size from before the change,
// frame included. The log therefore reaches below the client area behind the field,
// and the field below the window's bottom edge, so only its top 18 pixels show.
void TConsoleDlg::FormCanResize() {
    if (outerSizeBeforeChange_.isValid()) {
        Console->resize(outerSizeBeforeChange_);
        Edit1->resize(outerSizeBeforeChange_);
    }
    outerSizeBeforeChange_ = frameGeometry().size();
}
