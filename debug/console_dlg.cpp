#include "console_dlg.h"

#include <QEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <chrono>
#include <optional>

#include "log_file.h"
#include "qt_support/byte_text.h"

TConsoleDlg* ConsoleDlg = nullptr;

namespace {

constexpr QSize kClientSize{177, 210};
// Often enough to read as immediate. While lines flood in faster than anyone can
// read them, the text box is refilled less often, so that a ROM logging on every
// instruction spends little of its time on it.
constexpr std::chrono::milliseconds kFlushInterval{40};
constexpr std::chrono::milliseconds kFloodFlushInterval{250};
constexpr char kLogFileName[] = "log.txt";

// The character a key press types into the field: printable keys, Enter as carriage
// return, Backspace, control combinations. Tab moves the focus and Delete edits
// without typing, so neither counts.
std::optional<QChar> typedCharacter(const QKeyEvent& key) {
    switch (key.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete: return std::nullopt;
    case Qt::Key_Return:
    case Qt::Key_Enter: return QChar('\r');
    case Qt::Key_Backspace: return QChar('\b');
    default: break;
    }
    if (key.text().isEmpty()) return std::nullopt;
    return key.text().at(0);
}

// The text box's lines. An empty text box holds no line, not one empty line.
template <typename Visit> void forEachShownLine(const QPlainTextEdit& box, Visit visit) {
    const QTextDocument* document = box.document();
    if (document->isEmpty()) return;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) visit(block.text());
}

// '\n'-ended lines as the text box takes them: no line end after the last one.
QString asBoxText(std::string_view lines) {
    if (!lines.empty() && lines.back() == '\n') lines.remove_suffix(1);
    return marlin::fromBytes(lines);
}

}  // namespace

TConsoleDlg::TConsoleDlg(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName("ConsoleDlg");
    setWindowTitle("Console@null");
    setFixedSize(kClientSize);

    Console = new QPlainTextEdit(this);
    Console->setObjectName("Console");
    Console->setGeometry(0, 0, kClientSize.width(), 191);
    QFont font = Console->font();
    font.setPixelSize(11);
    Console->setFont(font);
    Console->setAttribute(Qt::WA_InputMethodEnabled, false);
    Console->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Console->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Console->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // An undo history would hold every line that passes through the text box a second time.
    Console->setUndoRedoEnabled(false);
    QStringList banner;
    for (const std::string_view line : marlin::kConsoleBanner) banner << marlin::fromBytes(line);
    Console->setPlainText(banner.join('\n'));

    Edit1 = new QLineEdit("Enter", this);
    Edit1->setObjectName("Edit1");
    Edit1->setGeometry(0, 192, kClientSize.width(), 18);
    // The size rule below makes the field far taller than a line; its text stays at the top.
    Edit1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Edit1->installEventFilter(this);

    setTabOrder(Edit1, Console);
    Edit1->setFocus();

    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(kFlushInterval);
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
    log_.add(line);
    if (log_.overBound()) log_.keepWithinBound([this] { return takeShownLines(); });
    if (isVisible() && !flushTimer_.isActive()) flushTimer_.start();
}

std::string TConsoleDlg::takeShownLines() {
    std::string lines;
    forEachShownLine(*Console, [&lines](const QString& line) { lines += marlin::toBytes(line) + '\n'; });
    Console->clear();
    return lines;
}

void TConsoleDlg::trimShownLines() {
    QTextDocument* document = Console->document();
    const int excess = document->blockCount() - static_cast<int>(kShownLines);
    if (excess <= 0) return;
    std::string leaving;
    QTextBlock block = document->begin();
    for (int i = 0; i < excess; ++i, block = block.next()) leaving += marlin::toBytes(block.text()) + '\n';
    log_.retire(leaving);
    QTextCursor cursor(document);
    cursor.setPosition(block.position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void TConsoleDlg::flushLines() {
    flushTimer_.stop();
    if (!log_.hasPending() || !isVisible()) return;

    QScrollBar* scroll = Console->verticalScrollBar();
    const bool following = scroll->value() == scroll->maximum();
    const bool flood = log_.pendingLineCount() >= kShownLines;
    flushTimer_.setInterval(flood ? kFloodFlushInterval : kFlushInterval);
    if (flood) {
        // The text box is refilled with the newest lines; everything before them,
        // its own lines included, stays in the log without being shown.
        log_.retire(takeShownLines());
        Console->setPlainText(asBoxText(log_.takePending(kShownLines)));
    } else {
        QTextCursor cursor(Console->document());
        cursor.movePosition(QTextCursor::End);
        if (!Console->document()->isEmpty()) cursor.insertBlock();
        cursor.insertText(asBoxText(log_.takePending(kShownLines)));
        trimShownLines();
    }
    if (following) scroll->setValue(scroll->maximum());
}

template <typename Visit> void TConsoleDlg::forEachLogLine(Visit visit) const {
    log_.forEachLine(visit, [this, &visit] {
        forEachShownLine(*Console, [&visit](const QString& line) {
            const QByteArray bytes = line.toLatin1();
            visit(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        });
    });
}

QStringList TConsoleDlg::lines() const {
    QStringList result;
    forEachLogLine([&result](std::string_view line) { result << marlin::fromBytes(line); });
    return result;
}

void TConsoleDlg::saveLog() const {
    marlin::LogFileWriter file(kLogFileName);
    forEachLogLine([&file](std::string_view line) { file.writeLine(line); });
    file.commit();
}

void TConsoleDlg::clearLog() {
    log_.clear();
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
