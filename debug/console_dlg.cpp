#include "console_dlg.h"

#include <QEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>

TConsoleDlg* ConsoleDlg = nullptr;

namespace {

constexpr int kClientWidth = 177;
constexpr int kClientHeight = 210;
constexpr int kFlushIntervalMs = 15;
// A buffer that once held a flood of lines gives its memory back after the flush.
constexpr std::size_t kKeptBufferBytes = 1 << 20;
constexpr char kLogFileName[] = "log.txt";

// The character a key press types, as a Windows-style edit field would receive it:
// printable keys, Enter as carriage return, Backspace, control combinations.
// Tab moves the focus and Delete edits without typing, so neither counts.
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

[[noreturn]] void failToSave(int error) {
    throw std::runtime_error(std::string("Cannot write the log to \"") + kLogFileName + "\": " + std::strerror(error));
}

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
    // The log can grow to millions of lines; an undo history would hold each of them twice.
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
    pending_ += line;
    pending_ += '\n';
    if (isVisible() && !flushTimer_.isActive()) flushTimer_.start();
}

void TConsoleDlg::flushLines() {
    flushTimer_.stop();
    if (pending_.empty()) return;
    pending_.pop_back();   // the last line's end: the text box starts no empty line after it
    const QString text = QString::fromLatin1(pending_.data(), static_cast<qsizetype>(pending_.size()));
    if (pending_.capacity() > kKeptBufferBytes) {
        std::string().swap(pending_);
    } else {
        pending_.clear();
    }

    QScrollBar* scroll = Console->verticalScrollBar();
    const bool following = scroll->value() == scroll->maximum();
    QTextCursor cursor(Console->document());
    cursor.movePosition(QTextCursor::End);
    // An empty text box holds no line yet, so the first line goes into its only block.
    if (!Console->document()->isEmpty()) cursor.insertBlock();
    cursor.insertText(text);
    if (following) scroll->setValue(scroll->maximum());
}

QStringList TConsoleDlg::lines() {
    flushLines();
    QStringList result;
    const QTextDocument* document = Console->document();
    if (document->isEmpty()) return result;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) result << block.text();
    return result;
}

void TConsoleDlg::saveLog() {
    QByteArray bytes;
    for (const QString& line : lines()) {
        bytes += line.toLatin1();
        bytes += "\r\n";
    }
    std::FILE* file = std::fopen(kLogFileName, "wb");
    if (!file) failToSave(errno);
    const std::size_t written = std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), file);
    const int writeError = errno;
    if (written != static_cast<std::size_t>(bytes.size())) {
        std::fclose(file);
        failToSave(writeError);
    }
    if (std::fclose(file) != 0) failToSave(errno);
}

void TConsoleDlg::Edit1KeyPress(QChar key) {
    // Each test reads the field afresh, and a command typed in full runs on the next key
    // press, whatever key that is: "help" then a space adds the help line and leaves "help ".
    if (Edit1->text() == "Enter") Edit1->clear();
    if (Edit1->text() == "clear") {
        pending_.clear();
        Console->clear();
    }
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
    flushLines();
    QWidget::showEvent(event);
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
