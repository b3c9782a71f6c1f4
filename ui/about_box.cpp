#include "about_box.h"

#include <QDesktopServices>
#include <QEvent>
#include <QMouseEvent>

TAboutBox* AboutBox = nullptr;

namespace {

QLabel* staticText(QWidget* parent, const char* name, const QString& text, int left, int top) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setPixelSize(12);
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

    Name = staticText(this, "Name", "Marlin for Windows", 24, 16);
    Version = staticText(this, "Version", "v0.06", 144, 16);
    StaticText3 = staticText(this, "StaticText3", QString::fromUtf8("\u00A9 The Marlin developers"), 24, 32);
    URL = staticText(this, "URL", webPage().toString(), 24, 56);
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
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && URL->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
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
