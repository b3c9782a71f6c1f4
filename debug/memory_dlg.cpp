#include "memory_dlg.h"

#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QValidator>

#include "core/hex.h"
#include "qt_support/byte_text.h"

TSMemory* SMemory = nullptr;

bool CappedLines::append(std::string_view line) {
    const std::size_t room = capacity_ - text_.size();
    if (room == 0) return false;
    std::string entry{line};
    entry += "\r\n";
    text_.append(entry, 0, room);
    return true;
}

std::string dumpRow(const marlin::Machine& machine, uint16_t& address) {
    std::string row = marlin::hex4(address);
    for (int column = 0; column < 16; ++column) {
        row += ' ';
        row += marlin::hex2(machine.memory[address]);
        address = static_cast<uint16_t>(address + 1);
    }
    return row;
}

namespace {

constexpr int kClientWidth = 425;
constexpr int kClientHeight = 175;
constexpr int kFontPixels = 11;
constexpr int kMemorFontPixels = 13;

// Letters typed into the address and size fields are lowered as they arrive.
class LowerCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = input.toLower();
        return Acceptable;
    }
};

// The box shows the stored text line by line: CR LF is one break, and a lone CR left
// by a cut-off append is no character to draw.
QString shownText(const std::string& stored) {
    QString text = marlin::fromBytes(stored);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.remove(QLatin1Char('\r'));
    return text;
}

QLineEdit* addLowerCaseField(QWidget* parent, const char* name, const char* text, int left) {
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(name);
    field->setGeometry(left, 158, 33, 16);
    field->setValidator(new LowerCaseValidator(field));
    return field;
}

QLabel* addStaticText(QWidget* parent, const char* name, const char* text, QRect place) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(place);
    return label;
}

}  // namespace

TSMemory::TSMemory(const marlin::Machine& machine, QWidget* parent) : QDialog(parent), machine_(machine) {
    setObjectName("SMemory");
    setWindowTitle("Memory");
    setWindowFlags(Qt::Tool);
    setFixedSize(kClientWidth, kClientHeight);
    move(348, 235);
    // Condensed, so that "Dump start :" and "Dump size :" fit the widths they are laid out in.
    QFont small = font();
    small.setPixelSize(kFontPixels);
    small.setStretch(QFont::Condensed);
    setFont(small);

    Memor = new QTextEdit(this);
    Memor->setObjectName("Memor");
    Memor->setGeometry(0, 0, 425, 153);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(kMemorFontPixels);
    fixed.setStretch(QFont::Unstretched);
    Memor->setFont(fixed);
    Memor->setReadOnly(true);
    Memor->setLineWrapMode(QTextEdit::NoWrap);
    Memor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // Laid out for a dump of a chosen range; nothing reads them.
    addStaticText(this, "StaticText1", "Dump start :", {8, 160, 60, 15});
    addLowerCaseField(this, "MAddress", "0000", 72);
    addStaticText(this, "StaticText2", "Dump size :", {128, 160, 56, 15});
    addLowerCaseField(this, "MSize", "0100", 184);
    auto* update = new QPushButton("Dump", this);
    update->setObjectName("MUpdate");
    update->setGeometry(240, 158, 49, 15);
    update->setAutoDefault(false);  // Return in a field must not look like pressing it
}

void TSMemory::dump(uint16_t& address) {
    show();
    raise();
    activateWindow();
    // The rows are read even when the box is full: the address moves on all the same.
    bool stored = memorText_.append(kDumpHeader);
    for (int row = 0; row < kRowsPerDump; ++row) stored |= memorText_.append(dumpRow(machine_, address));
    if (stored) showMemorText();
}

void TSMemory::showMemorText() {
    Memor->setPlainText(shownText(memorText_.text()));
    // Lines one font height apart, so that the header and all ten rows fit the box.
    QTextBlockFormat lines;
    lines.setLineHeight(kMemorFontPixels, QTextBlockFormat::FixedHeight);
    QTextCursor all(Memor->document());
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(lines);
}
