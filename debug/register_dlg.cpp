#include "register_dlg.h"

TRegisterDlg* RegisterDlg = nullptr;

TRegisterDlg::TRegisterDlg(const marlin::Machine& machine, QWidget* parent) : QDialog(parent), machine_(machine) {
    setWindowTitle("CPU Registers");
}

void TRegisterDlg::showRegisters() {
    show();
    raise();
}
