// The tile viewer: the picture it shows through BGP, and when it draws it. How tile
// bytes decode and where each tile lands is the tile sheet's, tested with the core.
#include <QLabel>
#include <QtTest>

#include <algorithm>
#include <memory>

#include "core/machine.h"
#include "debug/tilemap_dlg.h"

using marlin::Machine;

namespace {

// The four greys, lightest first, as the picture shows them.
const QRgb kShade[4] = {qRgb(239, 239, 239), qRgb(154, 154, 154), qRgb(76, 76, 76), qRgb(34, 34, 34)};

}  // namespace

class TilemapDlgTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Machine> machine_;
    std::unique_ptr<TTilemapDlg> dlg_;

    QImage shownPicture() { return dlg_->grab().toImage(); }

    // Colours every pixel row of `tile` with the same pair of bytes.
    void fillTile(int tile, uint8_t lo, uint8_t hi) {
        for (int row = 0; row < 8; ++row) {
            machine_->memory[0x8000 + 16 * tile + 2 * row] = lo;
            machine_->memory[0x8000 + 16 * tile + 2 * row + 1] = hi;
        }
    }

    // How many pixels of the 8 x 8 square at (x, y) are not `colour`.
    static int pixelsNotOf(const QImage& picture, int x, int y, QRgb colour) {
        int wrong = 0;
        for (int dy = 0; dy < 8; ++dy) {
            for (int dx = 0; dx < 8; ++dx) wrong += picture.pixel(x + dx, y + dy) != colour;
        }
        return wrong;
    }

private slots:
    void init() {
        machine_ = std::make_unique<Machine>();
        machine_->memory[marlin::kBGP] = 0xFC;
        dlg_ = std::make_unique<TTilemapDlg>(*machine_);
    }
    void cleanup() { dlg_.reset(); }

    void layoutFollowsTheForm() {
        QCOMPARE(dlg_->objectName(), QString("TilemapDlg"));
        QCOMPARE(dlg_->windowTitle(), QString("Tile view"));
        QVERIFY(dlg_->windowFlags().testFlag(Qt::Tool));
        QCOMPARE(dlg_->pos(), QPoint(298, 223));
        QCOMPARE(dlg_->size(), QSize(128, 192));
        auto* tiledata = dlg_->findChild<QLabel*>("Tiledata");
        QCOMPARE(tiledata->geometry(), QRect(0, 0, 128, 192));
        QVERIFY(tiledata->pixmap().isNull());
        QVERIFY(!dlg_->isVisible());
    }

    // Drawn over a dark picture first, since the lightest grey is also the window's own colour.
    void blankVideoRamAfterResetIsLightestEverywhere() {
        std::fill(&machine_->memory[0x8000], &machine_->memory[0x9800], 0xFF);
        dlg_->drawTiles();
        QVERIFY(dlg_->isVisible());
        QCOMPARE(shownPicture().pixel(127, 191), kShade[3]);

        std::fill(&machine_->memory[0x8000], &machine_->memory[0x9800], 0x00);
        dlg_->drawTiles();
        const QImage picture = shownPicture();
        QCOMPARE(picture.size(), QSize(128, 192));
        int wrong = 0;
        for (int y = 0; y < 192; ++y) {
            for (int x = 0; x < 128; ++x) wrong += picture.pixel(x, y) != kShade[0];
        }
        QCOMPARE(wrong, 0);
    }

    // BGP picks the shade of each colour number: 0xE4 keeps them in order, 0x1B reverses them.
    void bgpMapsColourNumbersToShades_data() {
        QTest::addColumn<int>("bgp");
        QTest::addColumn<QList<int>>("shadeOfColour");
        QTest::newRow("0xE4") << 0xE4 << QList<int>{0, 1, 2, 3};
        QTest::newRow("0x1B") << 0x1B << QList<int>{3, 2, 1, 0};
        QTest::newRow("0xFC") << 0xFC << QList<int>{0, 3, 3, 3};
    }
    void bgpMapsColourNumbersToShades() {
        QFETCH(int, bgp);
        QFETCH(QList<int>, shadeOfColour);
        machine_->memory[marlin::kBGP] = static_cast<uint8_t>(bgp);
        fillTile(1, 0xFF, 0x00);
        fillTile(2, 0x00, 0xFF);
        fillTile(3, 0xFF, 0xFF);
        dlg_->drawTiles();
        const QImage picture = shownPicture();
        for (int colour = 0; colour < 4; ++colour) {
            QCOMPARE(pixelsNotOf(picture, 8 * colour, 0, kShade[shadeOfColour[colour]]), 0);
        }
    }

    // A drawing is a snapshot that survives repaints; clicking the window draws it afresh.
    void pictureIsASnapshotUntilClicked() {
        dlg_->drawTiles();
        fillTile(0, 0xFF, 0xFF);
        dlg_->repaint();
        QCOMPARE(pixelsNotOf(shownPicture(), 0, 0, kShade[0]), 0);

        QTest::mouseClick(dlg_.get(), Qt::LeftButton, {}, QPoint(64, 96));
        QCOMPARE(pixelsNotOf(shownPicture(), 0, 0, kShade[3]), 0);
    }

    // Showing activates the window and activation draws it: this must settle, and a later
    // activation must read video RAM afresh.
    void activationRedraws() {
        dlg_->drawTiles();
        QVERIFY(QTest::qWaitForWindowActive(dlg_.get()));
        QTest::qWait(50);

        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));

        fillTile(383, 0xFF, 0xFF);
        dlg_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dlg_.get()));
        QCOMPARE(pixelsNotOf(shownPicture(), 120, 184, kShade[3]), 0);
    }
};

QTEST_MAIN(TilemapDlgTest)
#include "tilemap_dlg_test.moc"
