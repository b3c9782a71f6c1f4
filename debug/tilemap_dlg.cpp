#include "tilemap_dlg.h"

TTilemapDlg* TilemapDlg = nullptr;

TTilemapDlg::TTilemapDlg(const marlin::Machine& machine, QWidget* parent) : QDialog(parent), machine_(machine) {
    setWindowTitle("Tile view");
}

void TTilemapDlg::drawTiles() {
    show();
    raise();
}
