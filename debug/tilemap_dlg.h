// Tile viewer: all 384 tiles of video RAM through BGP.
#pragma once

#include <QDialog>
#include <QImage>

#include "core/machine.h"

class QLabel;

class TTilemapDlg : public QDialog {
    Q_OBJECT
public:
    explicit TTilemapDlg(const marlin::Machine& machine, QWidget* parent = nullptr);

    // Shows the window and draws the tiles as video RAM holds them now.
    void drawTiles();

protected:
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void FormActivate();
    void FormClick();
    void paintPicture();

    const marlin::Machine& machine_;
    QImage picture_;   // the last drawing, kept so that a repaint does not lose it
    QLabel* Tiledata;
};

extern TTilemapDlg* TilemapDlg;
