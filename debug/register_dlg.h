// CPU register viewer: a snapshot of PC, SP, the pairs and the flags.
#pragma once

#include <QDialog>

#include "core/machine.h"

class QCheckBox;
class QLineEdit;

class TRegisterDlg : public QDialog {
    Q_OBJECT
public:
    explicit TRegisterDlg(const marlin::Machine& machine, QWidget* parent = nullptr);

    // Fills the fields from the register file, shows the window and brings it to the front.
    void showRegisters();

protected:
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void FormActivate();
    void FormClick();
    void fillFields();

    const marlin::Machine& machine_;
    bool placed_ = false;   // centred on the desktop the first time it is shown, left where the user puts it after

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
