/*
 * Colours each row of shades through paintShades straight into the image's scan line, then encodes
 * the image as PNG into memory. A failed save returns an empty string, which the runner reports as
 * a file that could not be encoded.
 */
#include "screenshot.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "core/machine.h"
#include "core/palette.h"

namespace marlin::headless {

std::string screenshotPng(const uint8_t* shades, uint8_t bgp) {
    QImage image(kScreenWidth, kScreenHeight, QImage::Format_RGB32);  // 0xFFRRGGBB, as paintShades writes
    for (int y = 0; y < kScreenHeight; ++y) {
        paintShades(shades + y * kScreenWidth, kScreenWidth, bgp, reinterpret_cast<uint32_t*>(image.scanLine(y)));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return {};
    return bytes.toStdString();
}

}  // namespace marlin::headless
