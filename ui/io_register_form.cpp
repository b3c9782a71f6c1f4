/*
 * Builds the I/O register window from the kLabels table. Each entry becomes a label that is sized
 * to its text and placed at the entry's corner. The labels are named StaticText1 onward in table
 * order and collected into staticTexts in that same order.
 */
#include "io_register_form.h"

#include <iterator>

TForm2* Form2 = nullptr;

namespace {

// One hand-placed caption: its text and its top-left corner in window pixels.
struct Label {
    const char* text;
    int left, top;
};

// Column by column, each from top to bottom: timer and interrupts, sound, sound, LCD, IE.
// Laid out by hand, as the window is.
// clang-format off
constexpr Label kLabels[] = {
    {"P1", 16, 24},     {"SB", 16, 48},     {"SC", 16, 72},     {"DIV", 16, 96},    {"TIMA", 16, 120},
    {"TMA", 16, 144},   {"TAC", 16, 168},   {"IF", 16, 192},
    {"NR10", 112, 24},  {"NR11", 112, 48},  {"NR12", 112, 72},  {"NR13", 112, 96},  {"NR14", 112, 120},
    {"NR21", 112, 144}, {"NR22", 112, 168}, {"NR23", 112, 192}, {"NR24", 112, 216}, {"NR30", 112, 240},
    {"NR31", 112, 264},
    {"NR32", 192, 24},  {"NR33", 192, 48},  {"NR34", 192, 72},  {"NR41", 192, 96},  {"NR42", 192, 120},
    {"NR43", 192, 144}, {"NR44", 192, 168}, {"NR50", 192, 192}, {"NR51", 192, 216}, {"NR52", 192, 240},
    {"LCDC", 312, 16},  {"STAT", 312, 40},  {"SCY", 312, 64},   {"SCX", 312, 88},   {"LY", 312, 112},
    {"LYC", 312, 136},  {"DMA", 312, 160},  {"BGP", 312, 184},  {"OBP0", 312, 208}, {"OBP1", 312, 232},
    {"WY", 312, 256},   {"WX", 312, 280},
    {"IE", 392, 24},
};
// clang-format on
static_assert(std::size(kLabels) == 42);

}  // namespace

TForm2::TForm2(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("Form2");
    setWindowTitle("I/O Register");
    resize(490, 404);
    int number = 0;
    for (const Label& entry : kLabels) {
        auto* label = new QLabel(entry.text, this);
        // The pre-increment starts the numbering at 1, so P1 becomes StaticText1 and IE becomes
        // StaticText42; moving an entry in kLabels renames every label after it.
        label->setObjectName(QString("StaticText%1").arg(++number));
        // The label takes its text's natural size before it is moved, so the table needs only
        // positions.
        label->adjustSize();
        label->move(entry.left, entry.top);
        staticTexts << label;
    }
}
