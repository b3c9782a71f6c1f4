// The LCD picture in the main window: the last frame, 1:1 at 160x144 in the palette's greys.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>

#include "core/machine.h"

class TLcdView : public QWidget {
    Q_OBJECT
public:
    explicit TLcdView(QWidget* parent = nullptr);

    // Takes a frame of colour numbers and the BGP byte that maps them to shades, and
    // schedules a repaint. Repaints come at most every 8 ms: without Vsync frames can
    // arrive thousands of times a second, and those in between only cost a copy. The
    // repaint always shows the latest frame.
    void present(const uint8_t* shades, uint8_t bgp);

    bool hasFrame() const { return hasFrame_; }
    // The picture as it is painted, for tests.
    const QImage& picture();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void colourPicture();

    std::array<uint8_t, marlin::kScreenWidth * marlin::kScreenHeight> shades_{};
    uint8_t bgp_ = 0;
    bool hasFrame_ = false;
    bool pictureStale_ = false;
    QElapsedTimer sinceLastPaint_;
    QTimer repaintTimer_;
    QImage picture_;  // retained, so that a repaint shows the last frame
};
