// Glyph bitmaps of the buttons: frames side by side, with the colour of the bottom-left pixel
// standing for "transparent" when the bitmap carries no alpha of its own.
#pragma once

#include <QImage>
#include <QPixmap>

namespace controls {

// Frame `index` of `count` frames laid side by side (each width / count pixels wide).
QImage glyphFrame(const QImage &glyph, int index, int count);

// The image with every pixel of the given colour made transparent.
QImage maskedByColor(const QImage &image, QRgb transparent);

// The image with the colour of its bottom-left pixel made transparent, unless it has alpha already.
QImage transparentGlyph(const QImage &image);

} // namespace controls
