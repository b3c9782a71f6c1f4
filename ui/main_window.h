// The main window: the LCD picture, the menu bar and the handlers behind it.
#pragma once

#include <QAction>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cart/session.h"
#include "lcd_view.h"
#include "native_window_watch.h"
#include "qt_host.h"

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    QMenuBar* MainMenu1;
    QMenu* File1;
    QAction* Open1;
    QAction* Reset;
    QAction* N1;
    QAction* Exit1;
    QMenu* Option1;
    QMenu* Size1;
    QAction* x1;
    QAction* x2;
    QAction* x3;
    QAction* x4;
    QAction* FullScreen;
    QAction* FullScreen1;
    QAction* FPS1;
    QAction* Vsync1;
    QAction* Console1;
    QMenu* Debug;
    QAction* Register1;
    QAction* Memory1;
    QAction* Tilemap1;
    QAction* IOReg;
    QAction* Disassembler1;
    QMenu* Help1;
    QAction* About1;
    TLcdView* LCD;
    QFileDialog* OpenROM1 = nullptr;  // the open dialog, while it is open

    void Open1Click();
    void ResetClick();
    void Exit1Click();
    void x1Click();
    void x2Click();
    void FullScreenClick();
    void FullScreen1Click();
    // The two switches run after the menu has flipped their check mark.
    void FPS1Click();
    void Vsync1Click();
    void Console1Click();
    void Register1Click();
    void Memory1Click();
    void Tilemap1Click();
    void About1Click();
    void OpenROM1CanClose(const QString& chosenFile);

    // Runs once, from the event loop, after the window was first shown: the ROM
    // named on the command line is loaded and run from here.
    void FormShow();
    void FormClose();
    void FormDestroy();
    void FormKeyDown(QKeyEvent* event);
    void FormKeyUp(QKeyEvent* event);

    // The file named on the command line, as its bytes were given.
    void setCommandLineRom(std::optional<std::string> path) { commandLineRom_ = std::move(path); }
    // Asks for the ROM file to open, starting in `folder`; an empty answer means cancelled.
    // Runs OpenROM1 unless replaced (tests answer without a dialog).
    std::function<QString(const QString& folder)> chooseRomFile;
    // Ends the program once control is back in the application's event loop.
    std::function<void()> terminateApplication;

    // Where the next open dialog starts.
    const QString& romFolder() const { return romFolder_; }
    // The next address the memory viewer dumps from.
    uint16_t memoryDumpAddress = 0x0000;

    // Open and Reset while a ROM runs enter a new run loop inside the running one.
    // Each level holds a stack of event handling and emulation frames, so the depth
    // is bounded; at the bound the innermost loop restarts in place instead.
    static constexpr int kMaxActiveLoops = 16;
    int activeLoops() const { return activeLoops_; }

    marlin::Host& host() { return *host_; }
    marlin::Session& session() { return *session_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void createMenus();
    QString runOpenDialog(const QString& folder);
    // What Open does once a file is chosen, for the dialog and for a dropped file alike.
    void openChosenFile(const QString& chosen);
    // The load shared by Open and the command line. A file that cannot be read is
    // reported and changes nothing: captions, memory and a running ROM stay as they are.
    void loadAndRun(const std::string& path, bool fromMenu);
    // Runs the session from inside the handler that loaded or reset it, nesting or,
    // at the bound, restarting the innermost loop.
    void runSession();

    std::unique_ptr<QtHost> host_;
    std::unique_ptr<marlin::Session> session_;
    // A main window destroyed from outside ends the program as closing it does.
    std::unique_ptr<NativeWindowWatch> destroyedWatch_;
    int activeLoops_ = 0;
    std::optional<std::string> commandLineRom_;
    QString romFolder_;
    bool shown_ = false;
};

extern TForm1* Form1;
