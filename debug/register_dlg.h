// CPU register viewer: a snapshot of PC, SP, the pairs and the flags.
#pragma once

#include "snapshot_viewer.h"

class QCheckBox;
class QLineEdit;

class TRegisterDlg : public SnapshotViewer {
    Q_OBJECT
public:
    explicit TRegisterDlg(const marlin::Machine& machine, QWidget* parent = nullptr);

    // Fills the fields from the register file, shows the window and brings it to the front.
    void showRegisters();

private:
    void FormActivate() override;
    void FormClick() override;
    void fillFields();

    bool placed_ = false;  // centred on the desktop the first time it is shown, left where the user puts it after

    QLineEdit* PCr;
    QLineEdit* SPr;
    QLineEdit* AFr;
    QLineEdit* BCr;
    QLineEdit* DEr;
    QLineEdit* HLr;
    QCheckBox* FZr;
    QCheckBox* FNr;
    QCheckBox* FHr;
    QCheckBox* FCr;
};

extern TRegisterDlg* RegisterDlg;
