// Drawing of the convex button; the glyph and caption go through the button-glyph object.
#include "controls/TConvexButton.h"

#include <QPainter>

namespace controls {

// Paints a push button from its current state each time: the focus frame, the bordered face, the
// light and dark lines, then the glyph and caption, and last the dotted focus mark. The setters
// store a value here or in m_buttonGlyph and queue a repaint with update(), so several changes in
// a row can share one paint. The order in paintEvent matters, as each step draws over the one
// before.
TConvexButton::TConvexButton(QWidget *parent)
    : QAbstractButton(parent), m_buttonGlyph(std::make_unique<ButtonGlyph>())
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(75, 25);
}

TConvexButton::~TConvexButton() = default;

void TConvexButton::SetTransparent(bool value)
{
    if (value == m_transparent)
        return;
    m_transparent = value;
    update();
}

void TConvexButton::SetColor(TColor value)
{
    m_color = value;
    update();
}

void TConvexButton::SetGlyph(const QImage &value)
{
    m_buttonGlyph->setGlyph(value);
    update();
}

void TConvexButton::SetNumGlyphs(int value)
{
    m_buttonGlyph->setNumGlyphs(value);
    update();
}

void TConvexButton::SetLayout(TButtonLayout value)
{
    m_layout = value;
    update();
}

void TConvexButton::SetMargin(int value)
{
    m_margin = value;
    update();
}

void TConvexButton::SetSpacing(int value)
{
    m_spacing = value;
    update();
}

void TConvexButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool pressed = isDown();
    const bool focused = hasFocus();
    // Disabled is tested first, so it wins over a button that is still down.
    const TButtonState state = !isEnabled() ? TButtonState::bsDisabled
                               : pressed    ? TButtonState::bsDown
                                            : TButtonState::bsUp;
    const QColor frame = toQColor(clWindowFrame);
    // r holds the desktop's rectangle convention: right and bottom are one past the last pixel.
    int left = 0, top = 0, right = width(), bottom = height();
    if (focused) {
        p.setPen(frame);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(0, 0, width() - 1, height() - 1).adjusted(0, 0, -1, -1));
        ++left, ++top, --right, --bottom;
    }
    p.setPen(frame);
    p.setBrush(toQColor(m_color));
    // A one-pixel pen covers one pixel more than the rectangle's size, hence the -1: at 75 by 25
    // without focus, 74 by 24 reaches pixels 74 and 24.
    p.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));

    const QColor shadow = toQColor(clBtnShadow);
    const QColor highlight = toQColor(clBtnHighlight);
    if (pressed) {
        p.fillRect(QRect(left + 2, top + 2, (right - 2) - (left + 2), 2), shadow);
    } else {
        p.fillRect(QRect(left + 2, top + 2, (right - 2) - (left + 2), 2), highlight);
        // At a height of 25 this fills rows 21 to 23, just above the frame in row 24.
        p.fillRect(QRect(left + 2, bottom - 4, (right - 3) - (left + 2), 3), shadow);
    }

    QRect client = rect();
    if (focused)
        client.adjust(1, 1, -1, -1);
    p.setFont(font());
    const QPoint offset = pressed ? QPoint(1, 1) : QPoint(0, 0);
    m_buttonGlyph->draw(p, client, offset, text(), m_layout, m_margin, m_spacing, state, m_transparent);
    if (focused) {
        QPen dotted(toQColor(clWindowText), 1, Qt::DotLine);
        p.setPen(dotted);
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(6, 6, -7, -7));
    }
}

} // namespace controls
