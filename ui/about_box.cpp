#include "about_box.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>

TAboutBox* AboutBox = nullptr;

namespace {

constexpr int kLeft = 24;
constexpr int kVersionLeft = 144;
// The name and the version share a line and must read as two items.
constexpr int kNameVersionGap = 8;
// The largest of the sizes the layout was drawn with, and the smallest to fall back to.
constexpr int kLargestFontPixels = 12;
constexpr int kSmallestFontPixels = 9;

QFont textFont(const QFont& base, int pixels) {
    QFont font = base;
    font.setPixelSize(pixels);
    return font;
}

// The layout gives the name the room up to the version's left edge. With a wide font
// the name fills it, so the texts take the largest size at which it leaves the gap.
QFont fittingFont(const QFont& base, const QString& name) {
    int pixels = kLargestFontPixels;
    while (pixels > kSmallestFontPixels &&
           QFontMetrics(textFont(base, pixels)).horizontalAdvance(name) > kVersionLeft - kLeft - kNameVersionGap) {
        --pixels;
    }
    return textFont(base, pixels);
}

QLabel* staticText(QWidget* parent, const char* name, const QString& text, const QFont& font, int left, int top) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(font);
    label->adjustSize();
    label->move(left, top);
    return label;
}

}  // namespace

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint) {
    setObjectName("AboutBox");
    setWindowTitle("About");
    setFixedSize(183, 76);

    const QString name = "Marlin for Windows";
    const QFont font = fittingFont(this->font(), name);
    Name = staticText(this, "Name", name, font, kLeft, 16);
    Version = staticText(this, "Version", "v" MARLIN_VERSION, font, kVersionLeft, 16);
    StaticText3 = staticText(this, "StaticText3", QString::fromUtf8("\u00A9 The Marlin developers"), font, kLeft, 32);
    URL = staticText(this, "URL", webPage().toString(), font, kLeft, 56);
    URL->setCursor(Qt::PointingHandCursor);
    URL->installEventFilter(this);
}

const QUrl& TAboutBox::webPage() {
    static const QUrl page("https://marlin.example/");
    return page;
}

void TAboutBox::URLClick() { QDesktopServices::openUrl(webPage()); }

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == URL && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        URL->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        URLClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutBox::showEvent(QShowEvent* event) {
    // Centred over the main window each time it appears.
    if (QWidget* owner = parentWidget()) move(owner->frameGeometry().center() - rect().center());
    QDialog::showEvent(event);
}
