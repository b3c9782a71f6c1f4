/*
 * Holds the latest frame and repaints it at most every 8 ms. present copies the colour numbers and
 * BGP, marks the picture stale, and then either asks for a paint at once or starts a single-shot
 * timer for the rest of the interval. paintEvent restarts the interval clock and recolours the
 * retained image only when it is stale; picture() does the same recolouring for callers outside
 * painting.
 */
#include "lcd_view.h"

#include <QPainter>

#include <algorithm>

#include "core/palette.h"

namespace {

constexpr qint64 kRepaintIntervalMs = 8;

}  // namespace

TLcdView::TLcdView(QWidget* parent)
    : QWidget(parent), picture_(marlin::kScreenWidth, marlin::kScreenHeight, QImage::Format_RGB32) {
    setObjectName("LCD");
    setFixedSize(marlin::kScreenWidth, marlin::kScreenHeight);
    picture_.fill(Qt::black);
    repaintTimer_.setSingleShot(true);
    // update only queues a paint, so every frame presented while the timer runs ends up in one
    // paint.
    connect(&repaintTimer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void TLcdView::present(const uint8_t* shades, uint8_t bgp) {
    std::copy_n(shades, shades_.size(), shades_.begin());
    bgp_ = bgp;
    hasFrame_ = true;
    pictureStale_ = true;
    if (repaintTimer_.isActive()) return;  // the latest frame is painted when it fires
    // Before the first paint the clock is invalid, so a full interval counts as passed and the
    // first frame paints at once. For example, a frame 3 ms after a paint starts the timer for 8 -
    // 3 = 5 ms.
    const qint64 since = sinceLastPaint_.isValid() ? sinceLastPaint_.elapsed() : kRepaintIntervalMs;
    if (since >= kRepaintIntervalMs) {
        update();
    } else {
        repaintTimer_.start(static_cast<int>(kRepaintIntervalMs - since));
    }
}

void TLcdView::colourPicture() {
    // Paints and picture() calls that come without a new frame skip recolouring all 160x144
    // pixels.
    if (!pictureStale_) return;
    pictureStale_ = false;
    for (int y = 0; y < marlin::kScreenHeight; ++y) {
        marlin::paintShades(shades_.data() + y * marlin::kScreenWidth, marlin::kScreenWidth, bgp_,
                            reinterpret_cast<uint32_t*>(picture_.scanLine(y)));
    }
}

const QImage& TLcdView::picture() {
    colourPicture();
    return picture_;
}

void TLcdView::paintEvent(QPaintEvent*) {
    // Until the first frame the main window's black background shows.
    if (!hasFrame_) return;
    sinceLastPaint_.restart();
    colourPicture();
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
}
