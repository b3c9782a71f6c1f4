// CPU register viewer: a snapshot of PC, SP, the pairs and the flags.
#pragma once

#include <QDialog>

#include "core/machine.h"

class TRegisterDlg : public QDialog {
    Q_OBJECT
public:
    explicit TRegisterDlg(const marlin::Machine& machine, QWidget* parent = nullptr);

    // Fills the fields from the register file, shows the window and brings it to the front.
    void showRegisters();

private:
    const marlin::Machine& machine_;
};

extern TRegisterDlg* RegisterDlg;
