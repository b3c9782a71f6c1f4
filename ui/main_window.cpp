#include "main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QMessageBox>
#include <QMetaObject>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "about_box.h"
#include "debug/console_dlg.h"
#include "debug/memory_dlg.h"
#include "debug/register_dlg.h"
#include "debug/tilemap_dlg.h"

TForm1* Form1 = nullptr;

namespace {

const QString kRomFilter = QStringLiteral("GameBoy Files (*.gb *.bin);;All files (*)");

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    setObjectName("Form1");
    setWindowTitle("Marlin");

    LCD = new TLcdView(this);
    QPalette black = LCD->palette();
    black.setColor(QPalette::Window, Qt::black);
    LCD->setPalette(black);
    LCD->setAutoFillBackground(true);
    setCentralWidget(LCD);
    createMenus();
    // The window wraps the 160x144 picture and the menu bar, and cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    move(208, 175);
    // A ROM file dropped on the window opens as if chosen with File, Open.
    setAcceptDrops(true);

    chooseRomFile = [this](const QString& folder) { return runOpenDialog(folder); };
    terminateApplication = [] { QCoreApplication::exit(0); };

    host_ = std::make_unique<QtHost>(*this, *FPS1, *Vsync1, *LCD);
    session_ = std::make_unique<marlin::Session>(marlin::machine, *host_);
    destroyedWatch_ = std::make_unique<NativeWindowWatch>(*this, [this] { FormClose(); });
}

TForm1::~TForm1() { FormDestroy(); }

QString TForm1::runOpenDialog(const QString& folder) {
    // A new dialog for every open: a reused one would offer the last file's full path
    // in its name field, and what the user types would be appended to it. Its file
    // name completion list goes with it: left on screen, the list would take the next
    // key pressed in the main window.
    QPointer<QFileDialog> dialog = new QFileDialog(this, QString(), folder, kRomFilter);
    dialog->setObjectName("OpenROM1");
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->selectNameFilter(dialog->nameFilters().constFirst());
    OpenROM1 = dialog;
    const bool accepted = dialog->exec() == QDialog::Accepted;
    OpenROM1 = nullptr;
    if (!dialog) return QString();  // the program is ending and took its windows along
    const QStringList chosen = dialog->selectedFiles();
    delete dialog;
    return accepted && !chosen.isEmpty() ? chosen.constFirst() : QString();
}

void TForm1::OpenROM1CanClose(const QString& chosenFile) {
    // The next open dialog starts in the folder of the file just chosen.
    romFolder_ = QFileInfo(chosenFile).absolutePath();
}

void TForm1::loadAndRun(const std::string& path, bool fromMenu) {
    std::string error;
    if (!session_->load(path, error)) {
        host_->consoleLine(error);
        QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), QString::fromLocal8Bit(error),
                        QMessageBox::Ok, this);
        box.exec();
        return;
    }
    const QString name = QFile::decodeName(QByteArray::fromStdString(marlin::fileNameOf(path)));
    setWindowTitle("Kestrel - " + name);
    if (fromMenu) host_->consoleLine("Initializing Memory...");
    ConsoleDlg->setWindowTitle("Console@" + name);
    // Only a ROM opened from the menu can be reset from it.
    Reset->setEnabled(fromMenu);
    runSession();
}

void TForm1::runSession() {
    if (activeLoops_ >= kMaxActiveLoops) {
        host_->requestRestart();
        return;
    }
    // Requests left by a loop that has since stopped belong to nobody.
    host_->dropRestartRequests();
    struct Level {
        int& depth;
        explicit Level(int& loops) : depth(loops) { ++depth; }
        ~Level() { --depth; }
    } level(activeLoops_);
    session_->run();
}

void TForm1::Open1Click() {
    const QString chosen = chooseRomFile(romFolder_);
    if (chosen.isEmpty()) return;
    openChosenFile(chosen);
}

void TForm1::openChosenFile(const QString& chosen) {
    OpenROM1CanClose(chosen);
    loadAndRun(QFile::encodeName(chosen).toStdString(), true);
}

void TForm1::ResetClick() {
    session_->reset();
    runSession();
}

void TForm1::Exit1Click() {
    session_->stop();
    terminateApplication();
}

void TForm1::x1Click() {
    FullScreen->setChecked(false);
    FullScreen1->setChecked(false);
    x2->setChecked(false);
    x3->setChecked(false);
    x4->setChecked(false);
    x1->setChecked(true);
}

void TForm1::x2Click() {}
void TForm1::FullScreenClick() {}
void TForm1::FullScreen1Click() {}

void TForm1::FPS1Click() {
    if (FPS1->isChecked()) {
        host_->consoleLine("Enable show FPS");
    } else {
        setWindowTitle("Kestrel");
    }
}

void TForm1::Vsync1Click() {
    if (Vsync1->isChecked()) host_->consoleLine("Enable vsync");
}

void TForm1::Console1Click() {
    const bool opening = !ConsoleDlg->isVisible();
    ConsoleDlg->show();
    ConsoleDlg->raise();
    ConsoleDlg->activateWindow();
    // The console opens ready for a command, even when the user left it from the log.
    if (opening) ConsoleDlg->Edit1->setFocus();
}

void TForm1::Register1Click() { RegisterDlg->showRegisters(); }
void TForm1::Memory1Click() { SMemory->dump(memoryDumpAddress); }
void TForm1::Tilemap1Click() { TilemapDlg->drawTiles(); }
void TForm1::About1Click() { AboutBox->exec(); }

void TForm1::FormShow() {
    marlin::cpuRegisterReset(marlin::machine);
    romFolder_ = QCoreApplication::applicationDirPath();
    if (!commandLineRom_) return;
    loadAndRun(*commandLineRom_, false);
}

void TForm1::FormClose() {
    session_->stop();
    // The other windows may still be open; the program ends with this one all the same.
    terminateApplication();
}

void TForm1::FormDestroy() {}
void TForm1::FormKeyDown(QKeyEvent*) {}
void TForm1::FormKeyUp(QKeyEvent*) {}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    // Queued, so that a ROM named on the command line runs from inside the event loop,
    // where Exit's request to end the program takes effect.
    QMetaObject::invokeMethod(this, &TForm1::FormShow, Qt::QueuedConnection);
}

void TForm1::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

namespace {

// The file a drop brings: one local file that is not a folder. Anything else (text,
// several files, a folder, a web address) is not for this window.
QString droppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return QString();
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.constFirst().isLocalFile()) return QString();
    const QString path = urls.constFirst().toLocalFile();
    return path.isEmpty() || QFileInfo(path).isDir() ? QString() : path;
}

}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    const QString path = droppedFile(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    // Opened from the event loop once the drop has finished: the ROM runs inside the
    // handler that opens it, and the program the file came from waits until the drop
    // is answered.
    QTimer::singleShot(0, this, [this, path] { openChosenFile(path); });
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    FormKeyDown(event);
    QMainWindow::keyPressEvent(event);
}

void TForm1::keyReleaseEvent(QKeyEvent* event) {
    FormKeyUp(event);
    QMainWindow::keyReleaseEvent(event);
}
