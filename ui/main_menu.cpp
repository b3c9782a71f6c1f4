// The main window's menu bar: captions with their access letters, check marks and
// enabled states, and the handler behind each item.
#include "main_window.h"

namespace {

// The & in the caption marks the access letter. The object name lets tests and findChild reach the
// item, and items are enabled unless told otherwise.
QAction* item(QMenu* menu, const char* name, const char* caption, bool enabled = true) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    action->setEnabled(enabled);
    return action;
}

// setChecked sets the starting mark without emitting triggered, so no handler runs while the menus
// are built.
QAction* checkItem(QMenu* menu, const char* name, const char* caption, bool enabled, bool checked) {
    QAction* action = item(menu, name, caption, enabled);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

// The submenu and its menu action share one name, so a lookup by name finds the QMenu or the
// QAction depending on the type asked for. Parenting to the given widget ties the menu's lifetime
// to it.
QMenu* submenu(QWidget* parent, const char* name, const char* caption) {
    auto* menu = new QMenu(caption, parent);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    return menu;
}

}  // namespace

void TForm1::createMenus() {
    // menuBar creates the bar on its first call and returns that same bar afterwards, so running
    // createMenus twice would add every menu a second time.
    MainMenu1 = menuBar();
    MainMenu1->setObjectName("MainMenu1");

    File1 = submenu(this, "File1", "&File");
    Open1 = item(File1, "Open1", "&Open...");
    Reset = item(File1, "Reset", "&Reset", false);
    // addSeparator returns an action; naming it lets the separator be found like any other item.
    N1 = File1->addSeparator();
    N1->setObjectName("N1");
    Exit1 = item(File1, "Exit1", "E&xit");
    MainMenu1->addMenu(File1);

    Option1 = submenu(this, "Option1", "&Option");
    Size1 = submenu(Option1, "Size1", "&Size");
    x1 = checkItem(Size1, "x1", "x&1", true, true);
    // The other sizes are never offered: the picture is always 160x144.
    x2 = item(Size1, "x2", "x&2", false);
    x3 = item(Size1, "x3", "x&3", false);
    x4 = item(Size1, "x4", "x&4", false);
    FullScreen = item(Size1, "FullScreen", "&Full Screen (320x240)", false);
    FullScreen1 = item(Size1, "FullScreen1", "F&ull Screen (640x480)", false);
    Option1->addMenu(Size1);
    // FPS1 and Vsync1 start checked, and their handlers act on the state the click leaves behind.
    FPS1 = checkItem(Option1, "FPS1", "&FPS", true, true);
    Vsync1 = checkItem(Option1, "Vsync1", "&Vsync", true, true);
    Console1 = item(Option1, "Console1", "&Console");
    Debug = submenu(Option1, "Debug", "&Debug");
    Register1 = item(Debug, "Register1", "CPU &Registers...");
    Memory1 = item(Debug, "Memory1", "&Memory...");
    Tilemap1 = item(Debug, "Tilemap1", "&Tiles...");
    // IOReg and Disassembler1 start disabled, and no handler is connected to them below.
    IOReg = item(Debug, "IOReg", "&I/O Registers...", false);
    Disassembler1 = item(Debug, "Disassembler1", "&Disassembly...", false);
    Option1->addMenu(Debug);
    MainMenu1->addMenu(Option1);

    Help1 = submenu(this, "Help1", "&Help");
    About1 = item(Help1, "About1", "&About...");
    MainMenu1->addMenu(Help1);

    connect(Open1, &QAction::triggered, this, &TForm1::Open1Click);
    connect(Reset, &QAction::triggered, this, &TForm1::ResetClick);
    connect(Exit1, &QAction::triggered, this, &TForm1::Exit1Click);
    // triggered fires only on user activation, after Qt has already flipped a checkable item's
    // mark. So FPS1Click and Vsync1Click read isChecked to get the new state, and x1Click clears
    // the other size items by hand.
    connect(x1, &QAction::triggered, this, &TForm1::x1Click);
    connect(x2, &QAction::triggered, this, &TForm1::x2Click);
    connect(FullScreen, &QAction::triggered, this, &TForm1::FullScreenClick);
    connect(FullScreen1, &QAction::triggered, this, &TForm1::FullScreen1Click);
    connect(FPS1, &QAction::triggered, this, &TForm1::FPS1Click);
    connect(Vsync1, &QAction::triggered, this, &TForm1::Vsync1Click);
    connect(Console1, &QAction::triggered, this, &TForm1::Console1Click);
    connect(Register1, &QAction::triggered, this, &TForm1::Register1Click);
    connect(Memory1, &QAction::triggered, this, &TForm1::Memory1Click);
    connect(Tilemap1, &QAction::triggered, this, &TForm1::Tilemap1Click);
    connect(About1, &QAction::triggered, this, &TForm1::About1Click);
}
