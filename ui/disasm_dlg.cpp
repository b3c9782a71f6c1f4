/*
 * A top-level window, initially 696 by 480, with no children.
 */
#include "disasm_dlg.h"

TDisasmDlg* DisasmDlg = nullptr;

TDisasmDlg::TDisasmDlg(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("DisasmDlg");
    setWindowTitle("Disassembler");
    resize(696, 480);
}
