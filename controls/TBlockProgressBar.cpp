// Setters precompute every colour and block table so that a paint only copies table entries.
#include "controls/TBlockProgressBar.h"

#include "controls/ColorMath.h"

#include <QEvent>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace controls {

// Keeps a progress bar's state and draws it from tables indexed by pixel position: one of colours,
// one telling which positions lie inside a block. ensureTables rebuilds everything that depends on
// the size when the size has changed, and setters rebuild what their own value affects.
// SetPosition goes through applyPosition to turn the position into a percentage and then a bar
// length in pixels. paintEvent walks the positions up to that length, copies their colours into an
// image, and draws the image and the caption. The tables are sized from m_usableLength, so the
// border has to be computed before them.
QString generalFloatText(double value)
{
    QString text = QString::number(value, 'g', 15);
    const int e = text.indexOf(QLatin1Char('e'));
    if (e < 0)
        return text;
    // Exponents read "E-8", not the C library's "e-08".
    QString mantissa = text.left(e);
    // Converting to int drops both the padding zero and a plus sign: "1e-08" becomes "1E-8" and
    // "1e+20" becomes "1E20".
    int exponent = text.mid(e + 1).toInt();
    return mantissa + QLatin1Char('E') + QString::number(exponent);
}

TBlockProgressBar::TBlockProgressBar(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    resize(64, 16);
    // A hidden widget gets its resize event only when it is shown, so the tables are built here to
    // make the setters and getters usable before that.
    ensureTables();
}

int TBlockProgressBar::lengthPixels() const
{
    return m_orientation == TBlockBarOrientation::boHorizontal ? width() : height();
}

int TBlockProgressBar::thicknessPixels() const
{
    const int across = m_orientation == TBlockBarOrientation::boVertical ? width() : height();
    return std::max(1, across - m_twiceBorder + 1);
}

void TBlockProgressBar::computeBorder()
{
    const int across = m_orientation == TBlockBarOrientation::boHorizontal ? height() : width();
    m_border = across < 10 ? 1 : 2;
    m_twiceBorder = 2 * m_border;
    // A bar 64 long and 16 thick has a border of 2 and so 64 - 4 = 60 usable pixels; a widget
    // smaller than its borders gets 0.
    m_usableLength = std::max(0, lengthPixels() - m_twiceBorder);
    m_minBarLength = m_twiceBorder + 1;
}

void TBlockProgressBar::buildBlockMask()
{
    const int high = m_usableLength;
    m_blockMask.assign(size_t(high + 1), BlockEntry{});
    if (!blocksOn())
        return;
    if (m_orientation == TBlockBarOrientation::boHorizontal) {
        int start = 3;
        // With block size 10, space 2 and 60 usable pixels the blocks are 3-12, 15-24, 27-36,
        // 39-48 and 51-60. The last one is cut at high if it does not fit.
        int end = std::min(m_blockSize + 2, high);
        for (int i = 1; i <= high; ++i) {
            m_blockMask[size_t(i)] = {start <= i && i <= end, end};
            if (i == end) {
                start = end + m_spaceSize + 1;
                end = std::min(start + m_blockSize - 1, high);
            }
        }
    } else {
        // Blocks are counted from the bottom, where the vertical bar starts.
        int end = high - 3;
        int start = std::max(end - m_blockSize + 1, m_twiceBorder);
        for (int i = high; i >= m_twiceBorder; --i) {
            if (i == high)
                continue;
            // A vertical block is finished at its top, so its smallest row is stored as the end.
            // With high 60, size 10 and space 2 the first block is rows 48-57 and the next 36-45.
            m_blockMask[size_t(i)] = {start <= i && i <= end, start};
            if (i == start) {
                end = start - m_spaceSize - 1;
                start = std::max(end - m_blockSize + 1, m_twiceBorder);
            }
        }
    }
}

void TBlockProgressBar::buildColors()
{
    const TColor from = resolveRgb(m_startColor);
    const TColor to = resolveRgb(m_finalColor);
    const int n = thicknessPixels();
    const bool glass = m_barLook == TBlockBarLook::blGlass;
    m_barColors.assign(size_t(m_usableLength + 1), {});
    for (int p = 0; p <= m_usableLength; ++p) {
        // The gradient spans the whole usable length and not the filled part, so a pixel keeps its
        // colour while the bar grows.
        const TColor c = m_singleColor ? from : gradientColor(from, to, p, 0, m_usableLength);
        if (m_barKind == TBlockBarKind::bkFlat)
            m_barColors[size_t(p)].assign(size_t(n), c);
        else
            m_barColors[size_t(p)] = cylinderShade(c, n, glass);
    }
    const TColor inactive = resolveRgb(m_inactivePosColor);
    if (m_barKind == TBlockBarKind::bkFlat) {
        m_inactiveColumn.assign(size_t(n), inactive);
    } else {
        m_inactiveColumn = cylinderShade(inactive, n, glass);
        // The inversion applies to the cylinder kind only; a flat bar shows the inactive colour as
        // it is.
        if (m_invertInactPos)
            invertLightness(m_inactiveColumn);
    }
}

void TBlockProgressBar::placeCaption()
{
    const QFontMetrics fm(font());
    m_captionY = (height() - fm.height()) / 2;
    const int textWidth = fm.horizontalAdvance(m_caption);
    if (m_captionAlign & Qt::AlignHCenter)
        m_captionX = (width() - textWidth) / 2;
    else if (m_captionAlign & Qt::AlignRight)
        m_captionX = width() - textWidth - 1;
    else
        m_captionX = 0;
}

void TBlockProgressBar::SetOrientation(TBlockBarOrientation value)
{
    // The resize below can deliver a resize event at once, while m_orientation still holds the old
    // value; the flag keeps ensureTables from building tables for it.
    m_busy = true;
    if (value != m_orientation) {
        if ((value == TBlockBarOrientation::boVertical && height() < width()) ||
            (value == TBlockBarOrientation::boHorizontal && width() < height()))
            resize(height(), width());
        m_orientation = value;
    }
    m_busy = false;
    // An invalid size matches no widget size, which forces the rebuild even if the widget was not
    // resized, as with a square one.
    m_tableSize = QSize();
    ensureTables();
    update();
}

void TBlockProgressBar::SetBarKind(TBlockBarKind value)
{
    m_barKind = value;
    buildColors();
    update();
}

void TBlockProgressBar::SetBarLook(TBlockBarLook value)
{
    m_barLook = value;
    buildColors();
    update();
}

void TBlockProgressBar::SetRoundCorner(bool value)
{
    m_cornerRadius = value ? 5 : 0;
    update();
}

void TBlockProgressBar::SetBackgroundColor(TColor value)
{
    m_backgroundColor = value;
    update();
}

void TBlockProgressBar::SetBarColor(TColor value)
{
    m_startColor = m_finalColor = value;
    m_singleColor = true;
    buildColors();
    update();
}

void TBlockProgressBar::SetStartColor(TColor value)
{
    m_startColor = value;
    m_singleColor = m_startColor == m_finalColor;
    buildColors();
    update();
}

void TBlockProgressBar::SetFinalColor(TColor value)
{
    m_finalColor = value;
    m_singleColor = m_startColor == m_finalColor;
    buildColors();
    update();
}

void TBlockProgressBar::SetShowInactivePos(bool value)
{
    m_showInactivePos = value;
    buildColors();
    update();
}

void TBlockProgressBar::SetInvertInactPos(bool value)
{
    m_invertInactPos = value;
    buildColors();
    update();
}

void TBlockProgressBar::SetInactivePosColor(TColor value)
{
    m_inactivePosColor = value;
    buildColors();
    update();
}

void TBlockProgressBar::SetShaped(bool value)
{
    m_shaped = value;
    update();
}

void TBlockProgressBar::SetShapeColor(TColor value)
{
    m_shapeColor = value;
    update();
}

void TBlockProgressBar::SetBlockSize(int value)
{
    // The limit below uses m_twiceBorder, which must belong to the present size. A 64 x 16 bar
    // takes blocks of up to 60 pixels; a longer value leaves the old size in place.
    ensureTables();
    if (value > lengthPixels() - m_twiceBorder)
        return;
    m_blockSize = std::abs(value);
    buildBlockMask();
    buildColors();
    update();
}

void TBlockProgressBar::SetSpaceSize(int value)
{
    ensureTables();
    if (value > lengthPixels() - m_twiceBorder)
        return;
    m_spaceSize = std::abs(value);
    buildBlockMask();
    buildColors();
    update();
}

void TBlockProgressBar::SetShowFullBlock(bool value)
{
    m_showFullBlock = value;
    buildBlockMask();
    buildColors();
    update();
}

void TBlockProgressBar::SetMaximum(int value)
{
    // The bar length is not recomputed here; the next SetPosition applies the new maximum.
    m_maximum = std::max(0, value);
    update();
}

void TBlockProgressBar::SetPosition(int value)
{
    ensureTables();
    m_position = value;
    // applyPosition divides by the maximum, so with 0 the position is only stored.
    if (m_maximum == 0)
        return;
    if (value <= 0) {
        m_barLength = 0;
        update();
        return;
    }
    const int w = applyPosition();
    if (m_autoHint)
        setToolTip(m_showPosAsPct ? generalFloatText(m_percentage) + QStringLiteral(" %")
                                  : QString::number(m_position));
    // w is capped at the maximum, so a position beyond it also ends the run.
    if (m_hideOnTerminate && w == m_maximum) {
        // The full bar is painted before the pause so that the end of the run is seen.
        repaint();
        // This blocks the calling thread, and with it the event loop, for 100 ms. Nothing in this
        // class shows the bar again afterwards.
        QThread::msleep(100);
        setVisible(false);
        return;
    }
    update();
}

int TBlockProgressBar::applyPosition()
{
    const int w = std::min(m_position, m_maximum);
    m_percentage = double(w) * 100.0 / double(m_maximum);
    const double length = double(m_usableLength) * m_percentage / 100.0;
    // Any progress above zero gets a visible bar. With 60 usable pixels, position 1 of 100 gives
    // 0.6 and is raised to 5, while 50 of 100 gives 30.
    if (length > 0 && m_minBarLength > length)
        m_barLength = m_minBarLength;
    else if (m_usableLength >= length)
        m_barLength = int(std::nearbyint(length)); // halves to even
    else
        m_barLength = m_usableLength;
    return w;
}

void TBlockProgressBar::ensureTables()
{
    if (m_busy || m_tableSize == size())
        return;
    m_tableSize = size();
    // This comes first: the block mask and the colours are sized from the usable length it sets.
    computeBorder();
    placeCaption();
    buildBlockMask();
    buildColors();
    // Only the bar length follows a new size: re-running the whole position setter would pause
    // and hide a finished bar again on every resize.
    if (m_maximum != 0 && m_position > 0)
        applyPosition();
}

void TBlockProgressBar::SetCaption(const QString &value)
{
    m_caption = value;
    placeCaption();
    update();
}

void TBlockProgressBar::SetCaptionAlign(Qt::Alignment value)
{
    m_captionAlign = value;
    placeCaption();
    update();
}

void TBlockProgressBar::SetAutoCaption(bool value)
{
    m_autoCaption = value;
    update();
}

void TBlockProgressBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ensureTables();
}

void TBlockProgressBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        placeCaption();
    else if (event->type() == QEvent::PaletteChange)
        buildColors();
}

void TBlockProgressBar::paintEvent(QPaintEvent *)
{
    ensureTables();
    const int w = width(), h = height();
    if (w <= 0 || h <= 0)
        return;
    // The pixels written below are fully opaque, so their premultiplied form equals the plain one
    // and needs no conversion.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (m_shaped) {
        QPainter frame(&image);
        frame.setRenderHint(QPainter::Antialiasing, m_cornerRadius > 0);
        frame.setPen(QPen(toQColor(m_shapeColor), 1));
        frame.setBrush(toQColor(m_backgroundColor));
        // The radius is the corner ellipse's size, so the drawn radius is half of it.
        frame.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), m_cornerRadius / 2.0, m_cornerRadius / 2.0);
    }

    const int tb = m_twiceBorder;
    const bool horizontal = m_orientation == TBlockBarOrientation::boHorizontal;
    // Swaps red and blue and adds full alpha: the default shape colour 0x00743C00 becomes
    // 0xFF003C74.
    auto argb = [](TColor c) { return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
    // Paints one position of the bar (a column when horizontal, a row when vertical).
    auto paintLine = [&](int pos, const std::vector<TColor> &colors) {
        if (pos < 0 || colors.empty())
            return;
        const int lineEnd = horizontal ? h - tb : w - tb;
        for (int k = tb - 1; k <= lineEnd; ++k) {
            const size_t index = std::min(size_t(k - (tb - 1)), colors.size() - 1);
            const int x = horizontal ? pos : k;
            const int y = horizontal ? k : pos;
            // scanLine gives raw memory, so a coordinate outside the image would write past its
            // row or buffer.
            if (x >= 0 && y >= 0 && x < w && y < h)
                reinterpret_cast<QRgb *>(image.scanLine(y))[x] = argb(colors[index]);
        }
    };
    const bool blocks = blocksOn() && m_blockMask.size() == size_t(m_usableLength + 1);
    auto inTable = [&](int pos) { return pos >= 0 && pos <= m_usableLength; };

    if (horizontal) {
        for (int x = tb - 1; x <= m_barLength; ++x) {
            // The minimum length can exceed a very short table: a widget 7 wide and 16 high has 3
            // usable pixels but a shortest bar of 5.
            if (!inTable(x))
                continue;
            if (blocks) {
                const BlockEntry &entry = m_blockMask[size_t(x)];
                if (!entry.inside)
                    continue;
                // A block counts only once the bar reaches its end. With blocks 3-12 and 15-24 and
                // a bar length of 20, columns 15-20 stay empty or take the inactive colour until
                // the length is 24.
                if (m_showFullBlock && entry.blockEnd > m_barLength) {
                    if (m_showInactivePos)
                        paintLine(x, m_inactiveColumn);
                    continue;
                }
            }
            paintLine(x, m_barColors[size_t(x)]);
        }
        if (m_showInactivePos) {
            for (int x = m_barLength < 3 ? 3 : m_barLength + 1; x <= m_usableLength; ++x) {
                if (blocks && !m_blockMask[size_t(x)].inside)
                    continue;
                paintLine(x, m_inactiveColumn);
            }
        }
    } else {
        // The vertical bar grows upward from the bottom: at height 64 a length of 30 gives top 34,
        // and rows 59 down to 34 are filled.
        const int top = h - m_barLength;
        for (int y = m_usableLength - 1; y >= top; --y) {
            if (!inTable(y))
                continue;
            if (blocks) {
                const BlockEntry &entry = m_blockMask[size_t(y)];
                if (!entry.inside)
                    continue;
                // blockEnd is the block's top row here, so a smaller value than top means the bar
                // has not filled it yet.
                if (m_showFullBlock && entry.blockEnd < top) {
                    if (m_showInactivePos)
                        paintLine(y, m_inactiveColumn);
                    continue;
                }
            }
            paintLine(y, m_barColors[size_t(y)]);
        }
        if (m_showInactivePos) {
            for (int y = m_barLength >= 3 ? top - 1 : m_usableLength; y >= tb; --y) {
                if (!inTable(y) || (blocks && !m_blockMask[size_t(y)].inside))
                    continue;
                paintLine(y, m_inactiveColumn);
            }
        }
    }

    QPainter painter(this);
    painter.drawImage(0, 0, image);
    if (m_autoCaption) {
        // The automatic text overwrites m_caption on each paint, so caption() returns it too and a
        // text given to SetCaption is lost. Its width changes with the position, hence the new
        // placement.
        m_caption =
            m_showPosAsPct ? generalFloatText(m_percentage) + QLatin1Char('%') : QString::number(m_position);
        placeCaption();
    }
    if (!m_caption.isEmpty()) {
        painter.setFont(font());
        painter.setPen(toQColor(clWindowText));
        painter.setBackgroundMode(Qt::TransparentMode);
        // drawText takes the baseline, while m_captionY is the top of the text line.
        painter.drawText(m_captionX, m_captionY + QFontMetrics(font()).ascent(), m_caption);
    }
}

} // namespace controls
