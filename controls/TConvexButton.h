// A small owner-drawn glyph button: a flat face in its own colour inside a one-pixel dark frame,
// raised by a light top line and a dark bottom line.
#pragma once

#include "controls/ButtonGlyph.h"
#include "controls/Colors.h"

#include <QAbstractButton>
#include <memory>

namespace controls {

class TConvexButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit TConvexButton(QWidget *parent = nullptr);
    ~TConvexButton() override;

    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool value);
    TColor Color() const { return m_color; }
    void SetColor(TColor value);
    QImage Glyph() const { return m_buttonGlyph->glyph(); }
    void SetGlyph(const QImage &value);
    int NumGlyphs() const { return m_buttonGlyph->numGlyphs(); }
    void SetNumGlyphs(int value);
    TButtonLayout Layout() const { return m_layout; }
    void SetLayout(TButtonLayout value);
    int Margin() const { return m_margin; }
    void SetMargin(int value);
    int Spacing() const { return m_spacing; }
    void SetSpacing(int value);

    const ButtonGlyph &buttonGlyph() const { return *m_buttonGlyph; }
    QSize sizeHint() const override { return QSize(75, 25); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<ButtonGlyph> m_buttonGlyph;
    bool m_transparent = false;
    TColor m_color = clWindow;
    TButtonLayout m_layout = TButtonLayout::blGlyphLeft;
    int m_margin = -1;
    int m_spacing = 4;
};

} // namespace controls
