// The scaffolding the register and tile viewers share: a tool window over the machine
// that shows a snapshot, taken again whenever the window is opened, activated or
// clicked. It never follows the machine on its own.
#pragma once

#include <QDialog>

#include "core/machine.h"

class SnapshotViewer : public QDialog {
    Q_OBJECT
public:
    explicit SnapshotViewer(const marlin::Machine& machine, QWidget* parent = nullptr);

protected:
    // Shows the window and brings it to the front. Activation takes a snapshot again,
    // so the window is activated only when it is not active yet: that ends the round.
    void bringToFront();

    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

    const marlin::Machine& machine_;

private:
    // The designer's handlers: the window has become the active one, or its own
    // background (not one of its controls) was clicked. Each takes a new snapshot.
    virtual void FormActivate() = 0;
    virtual void FormClick() = 0;
};
