// Tile viewer: all 384 tiles of video RAM through BGP.
#pragma once

#include <QDialog>

#include "core/machine.h"

class TTilemapDlg : public QDialog {
    Q_OBJECT
public:
    explicit TTilemapDlg(const marlin::Machine& machine, QWidget* parent = nullptr);

    // Shows the window and draws the tiles as video RAM holds them now.
    void drawTiles();

private:
    const marlin::Machine& machine_;
};

extern TTilemapDlg* TilemapDlg;
