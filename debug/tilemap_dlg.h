// Tile viewer: all 384 tiles of video RAM through BGP.
#pragma once

#include <QImage>

#include "snapshot_viewer.h"

class QLabel;

class TTilemapDlg : public SnapshotViewer {
    Q_OBJECT
public:
    explicit TTilemapDlg(const marlin::Machine& machine, QWidget* parent = nullptr);

    // Shows the window and draws the tiles as video RAM holds them now.
    void drawTiles();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void FormActivate() override;
    void FormClick() override;
    void paintPicture();

    QImage picture_;  // the last drawing, kept so that a repaint does not lose it
    QLabel* Tiledata;
};

extern TTilemapDlg* TilemapDlg;
