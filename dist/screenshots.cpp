// Takes the README's pictures from the desktop program's own windows: it starts the
// program as `marlin ROM` does, lets the ROM run, then opens the console and the three
// viewers from the main window's menu handlers and saves each window as a PNG.
//   marlin_screenshots ROM FOLDER
// Runs on any Qt platform; scripts/screenshots.sh uses the offscreen one.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app_windows.h"
#include "application.h"
#include "debug/console_dlg.h"
#include "debug/memory_dlg.h"
#include "debug/register_dlg.h"
#include "debug/tilemap_dlg.h"
#include "main_window.h"

namespace {

// Long enough for the frame-rate caption, which the run loop writes once a second.
constexpr int kRunBeforeFirstPictureMs = 2500;
// Lets a window that was just shown lay itself out and take the console's waiting lines.
constexpr int kSettleMs = 300;

// The window's contents under a title bar with its caption, as a window manager
// would frame it: a grab alone has no caption.
QImage framed(QWidget& window) {
    const QPixmap contents = window.grab();
    const qreal ratio = contents.devicePixelRatio();
    const QSize size = contents.deviceIndependentSize().toSize();
    QStyle* style = window.style();

    QStyleOptionTitleBar bar;
    bar.initFrom(&window);
    bar.text = window.windowTitle();
    bar.titleBarFlags = window.windowFlags();
    bar.titleBarState = Qt::WindowActive;
    bar.state |= QStyle::State_Active;
    bar.subControls = QStyle::SC_TitleBarLabel | QStyle::SC_TitleBarCloseButton;
    if (window.windowFlags() & Qt::WindowMinimizeButtonHint) bar.subControls |= QStyle::SC_TitleBarMinButton;
    const int border = 1;
    const int titleHeight = style->pixelMetric(QStyle::PM_TitleBarHeight, &bar, &window);
    bar.rect = QRect(0, 0, size.width() + 2 * border, titleHeight);

    QImage picture(QSize(size.width() + 2 * border, size.height() + titleHeight + border) * ratio,
                   QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    picture.fill(window.palette().color(QPalette::Dark));
    QPainter painter(&picture);
    style->drawComplexControl(QStyle::CC_TitleBar, &bar, &painter, &window);
    painter.drawPixmap(border, titleHeight, contents);
    return picture;
}

class Photographer {
public:
    explicit Photographer(QString folder) : folder_(std::move(folder)) {}

    // Shows a window with `open`, lets it settle, then saves it as `name`.
    void add(const char* name, std::function<QWidget&()> open) { steps_.push_back({name, std::move(open)}); }

    void start(int afterMs) {
        QTimer::singleShot(afterMs, Form1, [this] { next(); });
    }
    bool failed() const { return failed_; }

private:
    struct Step {
        QString name;
        std::function<QWidget&()> open;
    };

    void next() {
        if (index_ == steps_.size()) {
            Form1->Exit1Click();
            return;
        }
        QWidget& window = steps_[index_].open();
        QTimer::singleShot(kSettleMs, Form1, [this, &window] {
            const QString path = QDir(folder_).filePath(steps_[index_].name);
            if (framed(window).save(path)) {
                std::printf("%s\n", qPrintable(path));
            } else {
                std::fprintf(stderr, "marlin_screenshots: cannot write %s\n", qPrintable(path));
                failed_ = true;
            }
            ++index_;
            next();
        });
    }

    QString folder_;
    std::vector<Step> steps_;
    std::size_t index_ = 0;
    bool failed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "Usage: marlin_screenshots ROM FOLDER\n");
        return 2;
    }
    // A ROM that cannot be read would leave the program idle behind an error box.
    if (!QFileInfo(QString::fromLocal8Bit(argv[1])).isFile()) {
        std::fprintf(stderr, "marlin_screenshots: %s is not a ROM file\n", argv[1]);
        return 2;
    }
    if (!QDir().mkpath(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "marlin_screenshots: cannot create the folder %s\n", argv[2]);
        return 2;
    }

    createWindows();
    Form1->setCommandLineRom(std::string(argv[1]));
    Photographer photographer(QString::fromLocal8Bit(argv[2]));
    photographer.add("main-window.png", []() -> QWidget& { return *Form1; });
    photographer.add("console.png", []() -> QWidget& {
        Form1->Console1Click();
        return *ConsoleDlg;
    });
    photographer.add("cpu-registers.png", []() -> QWidget& {
        Form1->Register1Click();
        return *RegisterDlg;
    });
    photographer.add("memory.png", []() -> QWidget& {
        Form1->Memory1Click();
        return *SMemory;
    });
    photographer.add("tile-view.png", []() -> QWidget& {
        Form1->Tilemap1Click();
        return *TilemapDlg;
    });
    Form1->show();
    // The timers fire inside the run loop's message processing, between two instructions.
    photographer.start(kRunBeforeFirstPictureMs);
    app.exec();
    destroyWindows();
    return photographer.failed() ? 1 : 0;
}
