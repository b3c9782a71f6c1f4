/*
 * Builds the program's eight windows into their global pointers and deletes them again in the
 * reverse order. The About box is deleted before Form1 because Form1 owns it as a Qt child; the
 * other order would delete it twice.
 */
#include "app_windows.h"

#include "about_box.h"
#include "core/machine.h"
#include "debug/console_dlg.h"
#include "debug/memory_dlg.h"
#include "debug/register_dlg.h"
#include "debug/tilemap_dlg.h"
#include "disasm_dlg.h"
#include "io_register_form.h"
#include "main_window.h"

void createWindows() {
    Form1 = new TForm1;
    AboutBox = new TAboutBox(Form1);  // owned by the main window so that it centres over it
    ConsoleDlg = new TConsoleDlg;
    RegisterDlg = new TRegisterDlg(marlin::machine);
    DisasmDlg = new TDisasmDlg;
    Form2 = new TForm2;
    SMemory = new TSMemory(marlin::machine);
    TilemapDlg = new TTilemapDlg(marlin::machine);
}

namespace {

// Clears the global after deleting, so a later call on the same pointer deletes nullptr and does
// nothing.
template <typename Window> void destroy(Window*& window) {
    delete window;
    window = nullptr;
}

}  // namespace

void destroyWindows() {
    destroy(TilemapDlg);
    destroy(SMemory);
    destroy(Form2);
    destroy(DisasmDlg);
    destroy(RegisterDlg);
    destroy(ConsoleDlg);
    destroy(AboutBox);
    destroy(Form1);
}
