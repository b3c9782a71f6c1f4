#include "snapshot_viewer.h"

#include <QEvent>
#include <QMouseEvent>

SnapshotViewer::SnapshotViewer(const marlin::Machine& machine, QWidget* parent) : QDialog(parent), machine_(machine) {
    setWindowFlags(Qt::Tool);
}

void SnapshotViewer::bringToFront() {
    show();
    raise();
    if (!isActiveWindow()) activateWindow();
}

void SnapshotViewer::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void SnapshotViewer::mousePressEvent(QMouseEvent* event) {
    QDialog::mousePressEvent(event);
    // Labels and pictures let presses through to the window; only the bare background counts as a click on it.
    if (!childAt(event->position().toPoint())) FormClick();
}
