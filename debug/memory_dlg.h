// Memory dump viewer: ten rows of sixteen bytes per dump, appended to a capped text box.
#pragma once

#include <QDialog>

#include "core/machine.h"

class TSMemory : public QDialog {
    Q_OBJECT
public:
    explicit TSMemory(const marlin::Machine& machine, QWidget* parent = nullptr);

    // Shows the window, then appends the header and ten rows starting at `address`,
    // which advances by 160 (wrapping).
    void dump(uint16_t& address);

private:
    const marlin::Machine& machine_;
};

extern TSMemory* SMemory;
