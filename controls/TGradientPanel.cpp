// Paints the bands of GradientBands; colours are resolved first, so system colours blend as RGB.
#include "controls/TGradientPanel.h"

#include <QPainter>
#include <algorithm>

namespace controls {

// Fills the panel with coloured shapes that gradientShapes works out anew at each paint from the
// current size, so a resize needs no extra step. The setters ignore a value already set and
// otherwise repaint directly. The two colours are stored as given and resolved only in paintEvent.
TGradientPanel::TGradientPanel(QWidget *parent) : QWidget(parent)
{
    resize(100, 100);
}

void TGradientPanel::SetColorFrom(TColor value)
{
    if (value == m_colorFrom)
        return;
    m_colorFrom = value;
    repaint();
}

void TGradientPanel::SetColorTo(TColor value)
{
    if (value == m_colorTo)
        return;
    m_colorTo = value;
    repaint();
}

void TGradientPanel::SetColorCount(int value)
{
    // Clamped before the comparison, so 300 on a panel already at 255 changes nothing.
    value = std::clamp(value, 1, 255);
    if (value == m_colorCount)
        return;
    m_colorCount = value;
    repaint();
}

void TGradientPanel::SetDirection(TDirection value)
{
    if (value == m_direction)
        return;
    m_direction = value;
    repaint();
}

void TGradientPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    const auto shapes = gradientShapes(m_direction, width(), height(), m_colorCount, resolveRgb(m_colorFrom),
                                       resolveRgb(m_colorTo));
    for (const GradientShape &s : shapes) {
        // Edges are put in order first, as the size below must be positive.
        const int l = std::min(s.left, s.right), r = std::max(s.left, s.right);
        const int t = std::min(s.top, s.bottom), b = std::max(s.top, s.bottom);
        if (r <= l || b <= t)
            continue;
        const QRect area(l, t, r - l, b - t);
        painter.setBrush(toQColor(s.color));
        // The ellipse is filled by the brush, while fillRect takes its colour directly.
        if (s.ellipse)
            painter.drawEllipse(area);
        else
            painter.fillRect(area, toQColor(s.color));
    }
}

} // namespace controls
