/*
 * Tile viewer window that draws a fresh snapshot each time it is activated or its bare background
 * is clicked. A snapshot decodes the tile sheet from the machine into colour numbers, shades them
 * through BGP into a kept RGB32 image and asks for a repaint; paintEvent then draws that image at
 * the top-left corner. The label only sizes the client area and passes presses through, so clicks
 * on it reach the base class as background clicks.
 */
#include "tilemap_dlg.h"

#include <QLabel>
#include <QPainter>

#include <array>
#include <cstdint>

#include "core/palette.h"
#include "core/tiles.h"

// Null until an instance is assigned.
TTilemapDlg* TilemapDlg = nullptr;

TTilemapDlg::TTilemapDlg(const marlin::Machine& machine, QWidget* parent) : SnapshotViewer(machine, parent) {
    setObjectName("TilemapDlg");
    setWindowTitle("Tile view");
    setFixedSize(marlin::kTileSheetWidth, marlin::kTileSheetHeight);
    move(298, 223);

    // The image control only gives the client area its size; the picture is the window's own.
    Tiledata = new QLabel(this);
    Tiledata->setObjectName("Tiledata");
    Tiledata->setGeometry(0, 0, marlin::kTileSheetWidth, marlin::kTileSheetHeight);
    Tiledata->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TTilemapDlg::paintPicture() {
    std::array<uint8_t, marlin::kTileSheetWidth * marlin::kTileSheetHeight> colourNumbers;
    marlin::decodeTileSheet(machine_, colourNumbers.data());
    // The image is allocated on the first snapshot only; later snapshots overwrite its rows in
    // place.
    if (picture_.isNull()) picture_ = QImage(marlin::kTileSheetWidth, marlin::kTileSheetHeight, QImage::Format_RGB32);
    for (int y = 0; y < marlin::kTileSheetHeight; ++y) {
        // Each row is shaded with BGP as memory holds it at this moment and written straight into
        // the image's 32-bit scan line.
        marlin::paintShades(colourNumbers.data() + y * marlin::kTileSheetWidth, marlin::kTileSheetWidth,
                            machine_.memory[marlin::kBGP], reinterpret_cast<uint32_t*>(picture_.scanLine(y)));
    }
    update();
}

void TTilemapDlg::drawTiles() {
    // When this call activates the window, FormActivate runs drawTiles once more, but the window
    // is active by then, so that round just paints.
    bringToFront();
    paintPicture();
}

void TTilemapDlg::FormActivate() { drawTiles(); }

void TTilemapDlg::FormClick() { drawTiles(); }

void TTilemapDlg::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // Before the first snapshot there is no picture of its own to draw.
    if (picture_.isNull()) return;
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
}
