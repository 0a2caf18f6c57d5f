// Painting primitives shared by the title header, the indicator, the cells and the footer.
#include "controls/grid/GridPaint.h"

#include "controls/Colors.h"
#include "controls/GradientBands.h"
#include "controls/grid/TListGridColumn.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <array>

namespace controls {

// Draws the parts a grid is made of: gradients, aligned text, edges, keyed bitmaps, small glyphs,
// check boxes, buttons and several kinds of cell. The cell painters fill their background, then
// pass the text to WriteText, which handles alignment, ellipsis and reading direction. WriteText
// also fills the rectangle when the painter holds a solid brush, so a caller that has already
// painted the background clears the brush first. The glyphs are drawn in code on first request and
// kept in static arrays. Rectangles follow QRect, whose right and bottom are the last pixels
// inside.
std::vector<GradientBand> gradientBands(const QRect &rect, TColor startColor, int colors,
                                        TListGridGradientDirection direction, TColor endColor)
{
    std::vector<GradientBand> bands;
    // An empty list makes GradientFill paint nothing, so what was there before shows through.
    if (direction == TListGridGradientDirection::fdNone || rect.isEmpty())
        return bands;
    const QColor start = toQColor(startColor);
    const QColor end = toQColor(endColor);
    if (colors < 2) {
        bands.push_back({rect, start});
        return bands;
    }
    const bool reversed = direction == TListGridGradientDirection::fdBottomToTop ||
                          direction == TListGridGradientDirection::fdRightToLeft;
    const bool vertical = direction == TListGridGradientDirection::fdTopToBottom ||
                          direction == TListGridGradientDirection::fdBottomToTop;
    // The reversed directions swap the colours and still lay the bands from the top or left, so
    // the start colour ends up at the bottom or right.
    const QColor first = reversed ? end : start;
    const QColor last = reversed ? start : end;
    const int extent = vertical ? rect.height() : rect.width();
    // There are no more bands than pixels, but at least two, which keeps the divisor n - 1 above
    // zero. An extent of 1 gives n = 2 and a band of 0, and the single pixel is painted by the
    // remainder step below.
    const int n = std::max(2, std::min(colors, extent));
    const int band = extent / n;
    auto span = [&](int offset, int length) {
        return vertical ? QRect(rect.left(), rect.top() + offset, rect.width(), length)
                        : QRect(rect.left() + offset, rect.top(), length, rect.height());
    };
    if (band > 0) {
        for (int i = 0; i < n; ++i) {
            // Dividing by n - 1 instead of n makes band 0 the first colour and band n - 1 exactly
            // the last.
            const QColor c(first.red() + mulDiv(i, last.red() - first.red(), n - 1),
                           first.green() + mulDiv(i, last.green() - first.green(), n - 1),
                           first.blue() + mulDiv(i, last.blue() - first.blue(), n - 1));
            bands.push_back({span(i * band, band), c});
        }
    }
    // Whole-pixel bands rarely fill the extent: 100 pixels in 32 colours give bands of 3, which
    // cover 96, and the last 4 pixels take the last colour.
    const int rest = extent % n;
    if (rest >= 1)
        bands.push_back({span(extent - rest, rest), last});
    return bands;
}

void GradientFill(QPainter &painter, const QRect &rect, TColor startColor, int colors,
                  TListGridGradientDirection direction, TColor endColor)
{
    for (const GradientBand &b : gradientBands(rect, startColor, colors, direction, endColor))
        painter.fillRect(b.rect, b.color);
}

// Gives the horizontal flag alone; WriteText adds the vertical one.
Qt::Alignment qtAlignment(TAlignment alignment)
{
    switch (alignment) {
    case TAlignment::taRightJustify:
        return Qt::AlignRight;
    case TAlignment::taCenter:
        return Qt::AlignHCenter;
    case TAlignment::taLeftJustify:
        break;
    }
    return Qt::AlignLeft;
}

void WriteText(QPainter &painter, const QRect &rect, int dx, int dy, const QString &text,
               TAlignment alignment, TListGridTextEllipsis ellipsis, bool wordWrap, bool rightToLeft)
{
    // The fill comes before the test for empty text, so an empty cell still gets its background.
    if (painter.brush().style() == Qt::SolidPattern)
        painter.fillRect(rect, painter.brush());
    if (text.isEmpty())
        return;
    // A right-to-left reading mirrors the alignment, as the cell is laid out from the right.
    if (rightToLeft && alignment != TAlignment::taCenter)
        alignment =
            alignment == TAlignment::taLeftJustify ? TAlignment::taRightJustify : TAlignment::taLeftJustify;
    // dx is a margin on both sides, while dy moves only the top. Right-aligned text replaces the
    // right margin with a fixed 3 pixels, and this is decided after the mirroring above.
    QRect inner = rect.adjusted(dx, dy, -dx, 0);
    if (alignment == TAlignment::taRightJustify)
        inner.setRight(rect.right() - 3);
    // Tabs are expanded before the ellipsis is worked out, so the width measured is that of the
    // text drawn.
    QString shown = text;
    if (shown.contains(QLatin1Char('\t')))
        shown.replace(QLatin1Char('\t'), QLatin1String("        "));
    // Wrapped text gets no ellipsis, since it may run over several lines and a single-line measure
    // would cut it too early.
    if (ellipsis != TListGridTextEllipsis::teNone && !wordWrap) {
        const QFontMetrics fm(painter.font());
        shown =
            fm.elidedText(shown, ellipsis == TListGridTextEllipsis::teEnd ? Qt::ElideRight : Qt::ElideMiddle,
                          inner.width() - 2);
    }
    int flags = static_cast<int>(qtAlignment(alignment));
    // Line breaks in the text start new lines, as the text-drawing call does them; only a text of one
    // line is centred.
    if (wordWrap)
        flags |= Qt::TextWordWrap | Qt::AlignTop;
    else if (shown.contains(QLatin1Char('\n')))
        flags |= Qt::AlignTop;
    else
        flags |= Qt::TextSingleLine | Qt::AlignVCenter;
    // dy is an offset from the top. Centring in the shortened rectangle would move the text by
    // only half of it, 2 pixels for a dy of 4.
    if (dy > 0 && !wordWrap)
        flags = (flags & ~Qt::AlignVCenter) | Qt::AlignTop;
    // drawText clips to its rectangle, which lies inside the cell.
    inner = inner.intersected(rect);
    // The painter belongs to the caller, so its layout direction is put back after the text.
    if (rightToLeft) {
        const Qt::LayoutDirection old = painter.layoutDirection();
        painter.setLayoutDirection(Qt::RightToLeft);
        painter.drawText(inner, flags, shown);
        painter.setLayoutDirection(old);
    } else {
        painter.drawText(inner, flags, shown);
    }
}

void drawEdge(QPainter &painter, const QRect &rect, EdgeKind kind)
{
    QColor topLeft;
    QColor bottomRight;
    switch (kind) {
    case EdgeKind::RaisedInner:
        topLeft = toQColor(clBtnHighlight);
        bottomRight = toQColor(clBtnShadow);
        break;
    case EdgeKind::SunkenInner:
        topLeft = toQColor(clBtnShadow);
        bottomRight = toQColor(clBtnHighlight);
        break;
    case EdgeKind::Flat:
        topLeft = bottomRight = toQColor(clBtnShadow);
        break;
    }
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(topLeft);
    // The order of the four lines decides the corners. The bottom line paints over the end of the
    // left one and the right line over the end of the top one, so only the top left corner keeps
    // the first colour.
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.setPen(topLeft);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.setPen(bottomRight);
    painter.drawLine(rect.topRight(), rect.bottomRight());
    painter.restore();
}

QRect drawFixedCellLines(QPainter &painter, const QRect &rect, bool colLines, bool rowLines, int lineWidth)
{
    // The pen is not restored, so a caller that draws on must set its own.
    painter.setPen(toQColor(clWindowFrame));
    if (colLines)
        painter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
    if (rowLines)
        painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
    // What is left for the content: 80 by 20 with both lines at width 1 becomes 79 by 19. The
    // lines themselves are drawn with a one-pixel pen whatever lineWidth says.
    return rect.adjusted(0, 0, colLines ? -lineWidth : 0, rowLines ? -lineWidth : 0);
}

void drawFixedCellEdge(QPainter &painter, const QRect &rect, bool flat)
{
    drawEdge(painter, rect, flat ? EdgeKind::Flat : EdgeKind::RaisedInner);
}

void StretchBltTransparent(QPainter &painter, const QRect &dest, const QImage &source,
                           const QRect &sourceRect, TColor transparent)
{
    if (source.isNull() || dest.isEmpty() || sourceRect.isEmpty())
        return;
    // A 32-bit copy with alpha is needed because transparency is written into the pixels; the
    // source image stays untouched.
    QImage part = source.copy(sourceRect).convertToFormat(QImage::Format_ARGB32);
    // With clNone no colour is keyed out, and any alpha the source has is kept.
    if (transparent != clNone) {
        QRgb key;
        // A one-bit image has white as its transparent colour, whatever colour was passed. For
        // clDefault the key is the bottom left pixel of the whole source, not of the part, so all
        // parts cut from one strip share a key.
        if (source.depth() == 1)
            key = qRgb(255, 255, 255);
        else if (transparent == clDefault)
            key = source.pixel(0, source.height() - 1) | 0xFF000000u;
        else
            key = toQColor(transparent).rgb();
        // Alpha is forced to opaque for the comparison, so only red, green and blue count. This
        // runs at the source size, before drawImage scales the part, while the key colour is still
        // unmixed.
        for (int y = 0; y < part.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(part.scanLine(y));
            for (int x = 0; x < part.width(); ++x)
                if ((line[x] | 0xFF000000u) == key)
                    line[x] = 0;
        }
    }
    painter.drawImage(dest, part);
}

void DrawBitmapRectTransparent(QPainter &painter, int x, int y, const QRect &sourceRect, const QImage &bitmap,
                               TColor transparent)
{
    StretchBltTransparent(painter, QRect(x, y, sourceRect.width(), sourceRect.height()), bitmap, sourceRect,
                          transparent);
}

void DrawBitmapTransparent(QPainter &painter, int x, int y, const QImage &bitmap, TColor transparent)
{
    DrawBitmapRectTransparent(painter, x, y, bitmap.rect(), bitmap, transparent);
}

namespace {

QImage blankGlyph(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(toQColor(clSilver));
    return img;
}

// Rows of a 3x5 letter, the top row first, bit 2 the leftmost pixel.
void drawPixelLetter(QPainter &p, int x, int y, char letter, const QColor &ink)
{
    // Holds just the letters that the labels in makeGridGlyph use. A letter without rows here
    // draws nothing, so a new label may need new entries.
    static const struct
    {
        char letter;
        unsigned char rows[5];
    } alphabet[] = {
        {'B', {6, 5, 6, 5, 6}}, {'C', {3, 4, 4, 4, 3}}, {'E', {7, 4, 6, 4, 7}}, {'I', {7, 2, 2, 2, 7}},
        {'L', {4, 4, 4, 4, 7}}, {'M', {5, 7, 7, 5, 5}}, {'O', {2, 5, 5, 5, 2}}, {'P', {6, 5, 6, 4, 4}},
    };
    for (const auto &a : alphabet) {
        if (a.letter != letter)
            continue;
        // The mask 4 >> bit tests 4, 2 and 1 from left to right. The top row of C is 3, which sets
        // the middle and right pixels.
        for (int row = 0; row < 5; ++row)
            for (int bit = 0; bit < 3; ++bit)
                if (a.rows[row] & (4 >> bit))
                    p.fillRect(x + bit, y + row, 1, 1, ink);
        return;
    }
}

QImage makeGridGlyph(GridGlyph glyph)
{
    const QColor ink(64, 64, 64);
    // The sort glyphs must return here, since the label array below has four entries and is
    // indexed by the enum value.
    if (glyph == GridGlyph::SortAscending || glyph == GridGlyph::SortDescending) {
        QImage img = blankGlyph(9, 8);
        QPainter a(&img);
        a.setPen(Qt::NoPen);
        a.setBrush(ink);
        QPolygon tri;
        if (glyph == GridGlyph::SortAscending)
            tri << QPoint(4, 1) << QPoint(8, 6) << QPoint(0, 6);
        else
            tri << QPoint(0, 1) << QPoint(8, 1) << QPoint(4, 6);
        a.drawPolygon(tri);
        return img;
    }
    // The labels are drawn from a 3x5 pixel alphabet of our own: a 5-pixel face of a real font is a
    // smudge, and the desktop's small bitmap face does not exist everywhere.
    static const char *const labels[] = {"BLOB", "MEMO", "PIC", "OLE"};
    const QString label = QString::fromLatin1(labels[static_cast<int>(glyph)]);
    // Each letter takes 3 pixels and a gap of 1, without a gap after the last: four letters give
    // 15 and an image 19 wide, three give 11 and 15. The 4 extra pixels are the frame and a
    // one-pixel gap on each side.
    const int textWidth = static_cast<int>(label.size()) * 4 - 1;
    QImage img = blankGlyph(textWidth + 4, 9);
    QPainter p(&img);
    p.setPen(ink);
    // An outline drawn with a pen extends one pixel beyond the given size, hence the - 1.
    p.drawRect(0, 0, img.width() - 1, img.height() - 1);
    for (int i = 0; i < label.size(); ++i)
        drawPixelLetter(p, 2 + 4 * i, 2, label[i].toLatin1(), ink);
    return img;
}

QImage makeIndicatorGlyph(int index)
{
    QImage img = blankGlyph(kIndicatorGlyphWidth, 9);
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    switch (index) {
    case 0: // current row: an arrow
        p.drawPolygon(QPolygon() << QPoint(2, 0) << QPoint(6, 4) << QPoint(2, 8));
        break;
    case 1: // editing: an I-beam
        // Lines are drawn with the pen, which was switched off above for the filled shapes, so the
        // cases made of lines turn it on again.
        p.setPen(Qt::black);
        p.drawLine(4, 0, 4, 8);
        p.drawLine(2, 0, 6, 0);
        p.drawLine(2, 8, 6, 8);
        break;
    case 2: // inserting: a star
        p.setPen(Qt::black);
        p.drawLine(4, 1, 4, 7);
        p.drawLine(1, 4, 7, 4);
        p.drawLine(2, 2, 6, 6);
        p.drawLine(6, 2, 2, 6);
        break;
    case 3: // selected: a dot
        p.drawEllipse(QRect(2, 2, 5, 5));
        break;
    default: // current and selected: arrow with a dot
        // The arrow sits one pixel further left than in case 0 to make room for the dot.
        p.drawPolygon(QPolygon() << QPoint(1, 0) << QPoint(5, 4) << QPoint(1, 8));
        p.drawEllipse(QRect(5, 3, 3, 3));
        break;
    }
    return img;
}

} // namespace

const QImage &gridGlyph(GridGlyph glyph)
{
    static std::array<QImage, 6> glyphs;
    QImage &g = glyphs[static_cast<std::size_t>(glyph)];
    // A null image marks a glyph not made yet. The array is static, so the returned reference
    // stays valid for later paints.
    if (g.isNull())
        g = makeGridGlyph(glyph);
    return g;
}

const QImage &indicatorGlyph(int index)
{
    static std::array<QImage, 5> glyphs;
    // An index outside the range takes the nearest glyph: -1 gives the arrow and 9 the arrow with
    // a dot.
    index = std::clamp(index, 0, 4);
    QImage &g = glyphs[static_cast<std::size_t>(index)];
    if (g.isNull())
        g = makeIndicatorGlyph(index);
    return g;
}

QSize checkBoxSize()
{
    // The desktop's check-box picture holds four by three boxes of 13 pixels.
    return QSize(52 / 4, 39 / 3);
}

// State 0 is an empty box, 2 a grey box with a grey tick, and other values a black tick on the
// window colour. Placement 1 puts the box at the right, 2 in the centre, and other values at the
// left.
void drawCheckBox(QPainter &painter, const QRect &rect, int state, int placement, bool flat)
{
    const QSize size = checkBoxSize();
    int x = rect.left();
    // The + 1 makes up for right() being the last pixel inside. In a cell from 0 to 19 the box
    // starts at 20 - 13 = 7 and ends at 19.
    if (placement == 1)
        x = rect.right() + 1 - size.width();
    else if (placement == 2)
        x = rect.left() + (rect.width() - size.width()) / 2;
    const int y = rect.top() + (rect.height() - size.height()) / 2;
    const QRect box(x, y, size.width(), size.height());
    painter.save();
    painter.fillRect(box, state == 2 ? toQColor(clBtnFace) : toQColor(clWindow));
    if (flat) {
        painter.setPen(toQColor(clBtnShadow));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box.adjusted(0, 0, -1, -1));
    } else {
        // The sunken look has two rings: drawEdge paints the outer one, and the two darker lines
        // just inside it shade the top and left.
        drawEdge(painter, box, EdgeKind::SunkenInner);
        painter.setPen(QColor(105, 105, 105));
        painter.drawLine(box.left() + 1, box.top() + 1, box.right() - 1, box.top() + 1);
        painter.drawLine(box.left() + 1, box.top() + 1, box.left() + 1, box.bottom() - 1);
    }
    if (state != 0) {
        QPen pen(state == 2 ? toQColor(clBtnShadow) : QColor(Qt::black));
        pen.setWidth(2);
        painter.setPen(pen);
        painter.setRenderHint(QPainter::Antialiasing, false);
        // The points are fixed offsets for a box of 13 pixels and do not scale with checkBoxSize.
        painter.drawPolyline(QPolygon()
                             << QPoint(box.left() + 3, box.top() + 6) << QPoint(box.left() + 5, box.top() + 8)
                             << QPoint(box.left() + 9, box.top() + 4));
    }
    painter.restore();
}

void drawDropDownButton(QPainter &painter, const QRect &rect, bool flat)
{
    painter.save();
    painter.fillRect(rect, toQColor(clBtnFace));
    drawEdge(painter, rect, flat ? EdgeKind::Flat : EdgeKind::RaisedInner);
    // The arrow has a fixed size around the centre, 6 pixels across and 3 down, however large the
    // button is.
    const QPoint c = rect.center();
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(clBtnText));
    painter.drawPolygon(QPolygon() << QPoint(c.x() - 3, c.y() - 1) << QPoint(c.x() + 3, c.y() - 1)
                                   << QPoint(c.x(), c.y() + 2));
    painter.restore();
}

void drawEllipsisButton(QPainter &painter, const QRect &square)
{
    painter.save();
    painter.fillRect(square, toQColor(clBtnFace));
    drawEdge(painter, square, EdgeKind::RaisedInner);
    // The dots grow with the button but stay visible below a height of 8. A square of 17 gives
    // dots of 2 and a total of 14, so they start at offsets 1, 7 and 13.
    const int dot = std::max(1, square.height() / 8);
    // Three dots with a gap of two dot sizes between them.
    const int total = dot * 7;
    int x = square.left() + (square.width() - total) / 2;
    const int y = square.top() + (square.height() - dot) / 2;
    for (int i = 0; i < 3; ++i, x += dot * 3)
        painter.fillRect(QRect(x, y, dot, dot), toQColor(clBtnText));
    painter.restore();
}

int progressBarLength(int width, int value, int minimum, int maximum)
{
    // An empty range would divide by zero, and a negative width would give the clamp below a
    // reversed range.
    if (maximum == minimum || width <= 0)
        return 0;
    // The product is taken in 64 bits, as width times value can exceed an int. A width of 100 with
    // value 30 in 0 to 120 gives 25; values outside the range are clamped to an empty or a full
    // bar.
    const long long len = static_cast<long long>(width) * (value - minimum) / (maximum - minimum);
    return static_cast<int>(std::clamp<long long>(len, 0, width));
}

void paintProgressCell(QPainter &painter, const TListGridColumn &column, const QRect &rect,
                       const QColor &background, int value)
{
    if (rect.isEmpty())
        return;
    // The cell is composed off screen and drawn in one step, so the background is not seen without
    // its bar.
    QImage buffer(rect.size(), QImage::Format_RGB32);
    buffer.fill(background);
    {
        // The inner scope ends this painter before the buffer is drawn. The bar leaves one pixel
        // of background above and below.
        QPainter p(&buffer);
        const int len = progressBarLength(rect.width(), value, column.ProgressMin, column.ProgressMax);
        if (len > 0)
            p.fillRect(QRect(0, 1, len, rect.height() - 2), toQColor(column.ProgressColor));
    }
    painter.drawImage(rect.topLeft(), buffer);
}

void paintPasswordCell(QPainter &painter, const TListGridColumn &column, const QRect &rect,
                       const QColor &background, const QString &text, bool rightToLeft)
{
    painter.save();
    painter.fillRect(rect, background);
    painter.setBrush(Qt::NoBrush);
    // One asterisk stands for each QChar of the text, so the length shows but no character of it
    // reaches the painter.
    WriteText(painter, rect, 0, 0, QString(text.size(), QLatin1Char('*')), column.Alignment,
              column.TextEllipsis, false, rightToLeft);
    painter.restore();
}

void paintHyperlinkCell(QPainter &painter, const TListGridColumn &column, const QRect &rect,
                        const QColor &background, const QString &text, bool rightToLeft)
{
    painter.save();
    painter.fillRect(rect, background);
    painter.setBrush(Qt::NoBrush);
    // The font is set before WriteText runs, because the ellipsis is measured with the painter's
    // current font.
    QFont f = painter.font();
    f.setUnderline(true);
    painter.setFont(f);
    painter.setPen(toQColor(clBlue));
    WriteText(painter, rect, 0, 0, text, column.Alignment, column.TextEllipsis, false, rightToLeft);
    painter.restore();
}

void paintButtonCell(QPainter &painter, const TListGridColumn &column, const QRect &rect, const QString &text,
                     bool flat, bool hover, bool rightToLeft)
{
    painter.save();
    painter.fillRect(rect, hover ? toQColor(cl3DLight) : toQColor(clBtnFace));
    drawEdge(painter, rect, flat ? EdgeKind::Flat : EdgeKind::RaisedInner);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(toQColor(clBtnText));
    // The caption is centred whatever the column's alignment, so a right-to-left reading changes
    // the text direction and not the placement.
    WriteText(painter, rect, 0, 0, text, TAlignment::taCenter, column.TextEllipsis, false, rightToLeft);
    painter.restore();
}

} // namespace controls
