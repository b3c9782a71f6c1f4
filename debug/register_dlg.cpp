#include "register_dlg.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

#include "core/hex.h"

TRegisterDlg* RegisterDlg = nullptr;

namespace {

constexpr QSize kClientSize{150, 152};
constexpr int kFontPixels = 11;

// The left column: a centred label and, two pixels higher, its 33 x 19 field, one pair every 22 pixels.
constexpr QSize kLabelSize{20, 15};
constexpr QSize kFieldSize{33, 19};
constexpr QPoint kFirstLabel{8, 14};
constexpr QPoint kFirstField{32, 12};
constexpr int kRowPitch = 22;

// The flag boxes are placed in window coordinates; the group box around them is only a frame.
constexpr QRect kFlagsFrame{80, 10, 57, 121};
constexpr int kFlagLeft = 96;
constexpr QSize kFlagSize{33, 25};

QLineEdit* addField(QWidget* parent, const char* caption, const char* name, int row) {
    const QPoint down(0, kRowPitch * row);
    auto* label = new QLabel(caption, parent);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setGeometry(QRect(kFirstLabel + down, kLabelSize));

    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setGeometry(QRect(kFirstField + down, kFieldSize));
    return field;
}

QCheckBox* addFlag(QGroupBox* frame, const char* caption, const char* name, int top) {
    auto* box = new QCheckBox(caption, frame);
    box->setObjectName(name);
    box->setGeometry(QRect(QPoint(kFlagLeft, top) - kFlagsFrame.topLeft(), kFlagSize));
    return box;
}

QString hexField(uint16_t value) { return QString::fromStdString(marlin::hex4(value)); }

}  // namespace

TRegisterDlg::TRegisterDlg(const marlin::Machine& machine, QWidget* parent) : SnapshotViewer(machine, parent) {
    setObjectName("RegisterDlg");
    setWindowTitle("CPU Registers");
    setFixedSize(kClientSize);
    QFont small = font();
    small.setPixelSize(kFontPixels);
    setFont(small);

    PCr = addField(this, "PC", "PCr", 0);
    SPr = addField(this, "SP", "SPr", 1);
    AFr = addField(this, "AF", "AFr", 2);
    BCr = addField(this, "BC", "BCr", 3);
    DEr = addField(this, "DE", "DEr", 4);
    HLr = addField(this, "HL", "HLr", 5);

    auto* flags = new QGroupBox("Flags", this);
    flags->setObjectName("Flags");
    flags->setGeometry(kFlagsFrame);
    // Most styles draw a group box's title above its frame, which would put the frame's
    // top line through the Z box. The frame here starts half a title line down, so that
    // its top line runs through the title and the boxes keep their places inside it.
    const int titleMiddle = QFontMetrics(flags->font()).height() / 2;
    flags->setStyleSheet(QString("QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: %1px; }"
                                 "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0px 2px; }")
                             .arg(titleMiddle));
    FZr = addFlag(flags, "Z", "FZr", 21);
    FNr = addFlag(flags, "N", "FNr", 47);
    FHr = addFlag(flags, "H", "FHr", 74);
    FCr = addFlag(flags, "C", "FCr", 101);
}

void TRegisterDlg::fillFields() {
    const marlin::Machine& m = machine_;
    PCr->setText(hexField(m.PC));
    SPr->setText(hexField(m.SP));
    AFr->setText(hexField(marlin::AF(m)));
    BCr->setText(hexField(marlin::BC(m)));
    DEr->setText(hexField(marlin::DE(m)));
    HLr->setText(hexField(marlin::HL(m)));
    FZr->setChecked(m.F & marlin::kFlagZ);
    FNr->setChecked(m.F & marlin::kFlagN);
    FHr->setChecked(m.F & marlin::kFlagH);
    FCr->setChecked(m.F & marlin::kFlagC);
}

void TRegisterDlg::showRegisters() {
    fillFields();
    if (!placed_) {
        placed_ = true;
        if (const QScreen* desktop = screen()) {
            const QRect area = desktop->availableGeometry();
            move(area.center() - QPoint(kClientSize.width() / 2, kClientSize.height() / 2));
        }
    }
    bringToFront();
}

void TRegisterDlg::FormActivate() { showRegisters(); }

void TRegisterDlg::FormClick() { showRegisters(); }
