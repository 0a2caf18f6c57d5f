// Turns one glyph bitmap into per-state images (kept in the shared glyph lists) and lays out
// glyph and caption inside a button.
#pragma once

#include "controls/Colors.h"

#include <QImage>
#include <QRect>
#include <QString>

class QPainter;

namespace controls {

class GlyphList;

enum class TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum class TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };

class ButtonGlyph
{
public:
    ButtonGlyph();
    ~ButtonGlyph();
    ButtonGlyph(const ButtonGlyph &) = delete;
    ButtonGlyph &operator=(const ButtonGlyph &) = delete;

    QImage glyph() const { return m_glyph; }
    void setGlyph(const QImage &glyph);
    int numGlyphs() const { return m_numGlyphs; }
    void setNumGlyphs(int value);
    // The colour that stands for transparent: olive until a glyph brings its own (bottom-left pixel).
    TColor transparentColor() const { return m_transparentColor; }

    // The image of a state, made once and kept in the shared list.
    QImage stateImage(TButtonState state);
    GlyphList *glyphList() const { return m_list; }

    // Positions of glyph and caption in the client rectangle: margin -1 centres the pair, otherwise
    // it is the glyph's distance from its edge; spacing -1 spreads the free room evenly.
    static void layout(const QRect &client, QSize glyph, QSize text, TButtonLayout layout, int margin,
                       int spacing, QPoint *glyphPos, QPoint *textPos);

    void draw(QPainter &painter, const QRect &client, QPoint offset, const QString &caption,
              TButtonLayout layout, int margin, int spacing, TButtonState state, bool transparent);

private:
    void invalidate();

    QImage m_glyph;
    int m_numGlyphs = 1;
    TColor m_transparentColor = 32896; // olive
    int m_indexes[4] = {-1, -1, -1, -1};
    GlyphList *m_list = nullptr;
};

} // namespace controls
