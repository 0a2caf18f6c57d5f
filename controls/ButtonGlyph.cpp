// Per-state glyph images: the state's own frame when the bitmap has one, the up frame for down
// and exclusive, and an embossed up frame for disabled.
#include "controls/ButtonGlyph.h"

#include "controls/GlyphCache.h"
#include "controls/GlyphImage.h"

#include <QFontMetrics>
#include <QPainter>

namespace controls {

// Produces the picture for each button state from one strip of equal frames, and places and paints
// it together with the caption. draw asks stateImage for the picture, lets layout position it
// beside the text, then paints both. Finished pictures live in a list obtained from GlyphCache,
// and m_indexes remembers the place of each state there, with -1 for one not made yet. Changing
// the glyph or its frame count therefore goes through invalidate first. The constructor joins the
// cache and the destructor leaves it, after giving the list back.
ButtonGlyph::ButtonGlyph()
{
    GlyphCache::join();
}

ButtonGlyph::~ButtonGlyph()
{
    // The list has to be released while this object still belongs to the cache, so this comes
    // before leave().
    invalidate();
    GlyphCache::leave();
}

void ButtonGlyph::invalidate()
{
    if (!m_list)
        return;
    for (int &index : m_indexes) {
        m_list->remove(index);
        index = -1;
    }
    // The indexes are cleared before the list is given back, since they mean nothing in the list
    // that stateImage requests next.
    if (GlyphCache *cache = GlyphCache::current())
        cache->release(m_list);
    m_list = nullptr;
}

void ButtonGlyph::setGlyph(const QImage &glyph)
{
    // Runs before the new glyph is stored, because the kept pictures and the list's frame size
    // come from the old one.
    invalidate();
    m_glyph = glyph;
    if (!glyph.isNull() && glyph.height() > 0) {
        // Frames are taken to be square: 64 x 16 gives 4 frames, while 96 x 16 would give 6 and is
        // treated as a single picture. When the width is no multiple of the height, the previous
        // frame count stays.
        if (glyph.width() % glyph.height() == 0) {
            const int frames = glyph.width() / glyph.height();
            m_numGlyphs = frames < 5 ? std::max(1, frames) : 1;
        }
        // An image with its own alpha channel leaves the transparent colour as it was.
        if (!glyph.hasAlphaChannel()) {
            const QRgb p = glyph.pixel(0, glyph.height() - 1);
            m_transparentColor = rgbColor(qRed(p), qGreen(p), qBlue(p));
        }
    }
}

void ButtonGlyph::setNumGlyphs(int value)
{
    // The upper limit matches the four values of TButtonState, which index the frames directly.
    value = std::clamp(value, 1, 4);
    if (value == m_numGlyphs)
        return;
    invalidate();
    m_numGlyphs = value;
}

QImage ButtonGlyph::stateImage(TButtonState state)
{
    if (m_glyph.isNull() || m_numGlyphs <= 0)
        return QImage();
    const int stateIndex = int(state);
    const QSize frameSize(m_glyph.width() / m_numGlyphs, m_glyph.height());
    if (!m_list)
        m_list = GlyphCache::current()->list(frameSize);
    if (m_indexes[stateIndex] >= 0)
        return m_list->image(m_indexes[stateIndex]);

    const QImage whole = transparentGlyph(m_glyph);
    QImage made;
    // The enum order is the frame order. With 2 frames, up and disabled have their own, while down
    // and exclusive fall back to frame 0.
    if (stateIndex < m_numGlyphs) {
        made = glyphFrame(whole, stateIndex, m_numGlyphs);
    } else if (state != TButtonState::bsDisabled) {
        made = glyphFrame(whole, 0, m_numGlyphs);
    } else {
        // Embossed: the glyph's dark pixels in the highlight colour one pixel down and right,
        // then in the shadow colour in place, on the button face.
        const QImage up = glyphFrame(whole, 0, m_numGlyphs).convertToFormat(QImage::Format_ARGB32);
        made = QImage(up.size(), QImage::Format_ARGB32);
        made.fill(Qt::transparent);
        const QRgb light = toQColor(clBtnHighlight).rgb();
        const QRgb dark = toQColor(clBtnShadow).rgb();
        // Counts a pixel as part of the drawing when it is more than half opaque and darker than
        // light grey; the rest stays transparent in the embossed picture.
        auto ink = [&up](int x, int y) {
            const QRgb p = up.pixel(x, y);
            return qAlpha(p) > 127 && qGray(p) < 192;
        };
        for (int y = 0; y < up.height(); ++y)
            for (int x = 0; x < up.width(); ++x)
                if (ink(x, y) && x + 1 < up.width() && y + 1 < up.height())
                    made.setPixel(x + 1, y + 1, light);
        // The shadow pass has to come second: where the shifted highlight falls on another dark
        // pixel, the shadow colour must win.
        for (int y = 0; y < up.height(); ++y)
            for (int x = 0; x < up.width(); ++x)
                if (ink(x, y))
                    made.setPixel(x, y, dark);
    }
    m_indexes[stateIndex] = m_list->add(made);
    return made;
}

// Works in coordinates relative to the client rectangle and adds its top-left at the end. The pair
// is centred across the layout direction; margin and spacing act along it.
void ButtonGlyph::layout(const QRect &client, QSize glyph, QSize text, TButtonLayout layout, int margin,
                         int spacing, QPoint *glyphPos, QPoint *textPos)
{
    const bool horizontal = layout == TButtonLayout::blGlyphLeft || layout == TButtonLayout::blGlyphRight;
    QPoint g, t;
    if (horizontal) {
        g.setY((client.height() - glyph.height() + 1) / 2);
        t.setY((client.height() - text.height() + 1) / 2);
    } else {
        g.setX((client.width() - glyph.width() + 1) / 2);
        t.setX((client.width() - text.width() + 1) / 2);
    }
    // With one part missing there is no gap to keep, so a lone caption 40 wide in a room of 100 is
    // centred at 30.
    if (text.width() == 0 || glyph.width() == 0)
        spacing = 0;
    const int room = horizontal ? client.width() : client.height();
    const int glyphLen = horizontal ? glyph.width() : glyph.height();
    const int textLen = horizontal ? text.width() : text.height();
    // Take a room of 100, a glyph of 16 and a text of 40. Spacing 4 gives a margin of 20; spacing
    // -1 splits the free 44 into thirds, so margin and spacing are both 14.
    if (margin == -1) {
        if (spacing == -1) {
            margin = (room - (glyphLen + textLen)) / 3;
            spacing = margin;
        } else {
            margin = (room - (glyphLen + spacing + textLen) + 1) / 2;
        }
    } else if (spacing == -1) {
        // With a fixed margin, the text is centred in what remains after the glyph: margin 4 in
        // the same example gives spacing 20, with the text from 40 to 80.
        spacing = (room - (margin + glyphLen) - textLen) / 2;
    }
    switch (layout) {
    case TButtonLayout::blGlyphLeft:
        g.setX(margin);
        t.setX(margin + glyph.width() + spacing);
        break;
    case TButtonLayout::blGlyphRight:
        g.setX(client.width() - margin - glyph.width());
        t.setX(g.x() - spacing - text.width());
        break;
    case TButtonLayout::blGlyphTop:
        g.setY(margin);
        t.setY(margin + glyph.height() + spacing);
        break;
    case TButtonLayout::blGlyphBottom:
        g.setY(client.height() - margin - glyph.height());
        t.setY(g.y() - spacing - text.height());
        break;
    }
    *glyphPos = g + client.topLeft();
    *textPos = t + client.topLeft();
}

void ButtonGlyph::draw(QPainter &painter, const QRect &client, QPoint offset, const QString &caption,
                       TButtonLayout buttonLayout, int margin, int spacing, TButtonState state,
                       bool transparent)
{
    QImage image = stateImage(state);
    const QFontMetrics fm(painter.font());
    QString text = caption;
    // The accelerator mark is removed before measuring, so the measured width matches the text
    // drawn.
    text.remove(QLatin1Char('&'));
    const QSize textSize = text.isEmpty() ? QSize(0, 0) : QSize(fm.horizontalAdvance(text), fm.height());
    QPoint glyphAt, textAt;
    layout(client, image.size(), textSize, buttonLayout, margin, spacing, &glyphAt, &textAt);
    if (!image.isNull()) {
        if (!transparent) {
            // Opaque glyphs keep their background colour.
            QImage opaque = glyphFrame(m_glyph, std::min(int(state), m_numGlyphs - 1), m_numGlyphs);
            // A disabled state without its own frame keeps the embossed picture even when opaque.
            // Other states beyond the frame count use frame 0, which replaces the clamped choice
            // above: with 3 frames, exclusive gets frame 0 and not frame 2.
            if (state == TButtonState::bsDisabled && m_numGlyphs < 2)
                opaque = image;
            else if (int(state) >= m_numGlyphs)
                opaque = glyphFrame(m_glyph, 0, m_numGlyphs);
            image = opaque;
        }
        painter.drawImage(glyphAt + offset, image);
    }
    if (!text.isEmpty()) {
        const QRect textRect(textAt + offset, textSize);
        // The disabled caption is embossed like the glyph, highlight first and shadow over it.
        if (state == TButtonState::bsDisabled) {
            painter.setPen(toQColor(clBtnHighlight));
            painter.drawText(textRect.translated(1, 1), Qt::AlignCenter | Qt::TextSingleLine, text);
            painter.setPen(toQColor(clBtnShadow));
            painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, text);
        } else {
            painter.setPen(toQColor(clBtnText));
            painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, text);
        }
    }
}

} // namespace controls
