// Shared glyph cutting and masking of the fading and convex buttons.
#include "controls/GlyphImage.h"

namespace controls {

QImage glyphFrame(const QImage &glyph, int index, int count)
{
    if (glyph.isNull() || count <= 0)
        return QImage();
    // Division rounds down: 50 pixels in 3 frames gives 16 each, and the last 2 columns belong to
    // no frame.
    const int frameWidth = glyph.width() / count;
    if (frameWidth <= 0 || index < 0 || index >= count)
        return QImage();
    return glyph.copy(index * frameWidth, 0, frameWidth, glyph.height());
}

QImage maskedByColor(const QImage &image, QRgb transparent)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // Alpha is forced to opaque on both sides of the comparison, so only red, green and blue of
    // the given colour count; pixels already partly transparent are left alone.
    const QRgb key = transparent | 0xFF000000u;
    for (int y = 0; y < out.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] | 0xFF000000u) == key && qAlpha(line[x]) == 255)
                line[x] = 0;
    }
    return out;
}

QImage transparentGlyph(const QImage &image)
{
    // The null test must come before the pixel is read.
    if (image.isNull() || image.hasAlphaChannel())
        return image;
    return maskedByColor(image, image.pixel(0, image.height() - 1));
}

} // namespace controls
