// Drawing helpers of the list grid: gradient fill, the cell text writer, edges, the check box,
// transparent bitmaps, the shared glyphs and the painters of the other column kinds.
#pragma once

#include "controls/grid/ListGridTypes.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <vector>

class QPainter;

namespace controls {

class TListGridColumn;

// One solid band of a gradient fill.
struct GradientBand
{
    QRect rect;
    QColor color;
};

// The bands GradientFill paints, in painting order (empty for fdNone or an empty rectangle).
std::vector<GradientBand> gradientBands(const QRect &rect, TColor startColor, int colors,
                                        TListGridGradientDirection direction, TColor endColor);
void GradientFill(QPainter &painter, const QRect &rect, TColor startColor, int colors,
                  TListGridGradientDirection direction, TColor endColor);

// The inner offset of a data cell's text from the cell's edges (a right-aligned text keeps one more).
constexpr int kCellTextMargin = 2;

// Writes a cell text. dx, dy are the inner offsets; a solid painter brush fills the rectangle first,
// the painter's pen colour and font draw the text.
void WriteText(QPainter &painter, const QRect &rect, int dx, int dy, const QString &text,
               TAlignment alignment, TListGridTextEllipsis ellipsis, bool wordWrap, bool rightToLeft);

// The Qt horizontal alignment of a column alignment.
Qt::Alignment qtAlignment(TAlignment alignment);

enum class EdgeKind { RaisedInner, SunkenInner, Flat };
// The one-pixel frame of a rectangle: light top and left, dark bottom and right for a raised edge.
void drawEdge(QPainter &painter, const QRect &rect, EdgeKind kind);

// The fixed cells (titles, indicator, the corner) share their look: grid lines on the right and
// bottom in the window-frame colour, and a raised face that a flat grid draws as a plain frame.
// drawFixedCellLines returns the cell inside the lines.
QRect drawFixedCellLines(QPainter &painter, const QRect &rect, bool colLines, bool rowLines, int lineWidth);
void drawFixedCellEdge(QPainter &painter, const QRect &rect, bool flat);

// A stretched copy of a source rectangle where the transparent colour's pixels are left untouched:
// clNone stretches plainly, clDefault takes the bottom-left pixel, a monochrome bitmap uses white.
void StretchBltTransparent(QPainter &painter, const QRect &dest, const QImage &source,
                           const QRect &sourceRect, TColor transparent);
void DrawBitmapRectTransparent(QPainter &painter, int x, int y, const QRect &sourceRect, const QImage &bitmap,
                               TColor transparent);
void DrawBitmapTransparent(QPainter &painter, int x, int y, const QImage &bitmap, TColor transparent);

// The colour with 0x02000000 added, as the palette-relative form of a colour.
constexpr TColor PaletteRGB(TColor color)
{
    return (color & 0x00FFFFFF) | 0x02000000;
}

// The grid's small pictures, drawn once on first use and kept to the end of the program.
enum class GridGlyph { Blob = 0, Memo = 1, Graphic = 2, Ole = 3, SortAscending = 4, SortDescending = 5 };
const QImage &gridGlyph(GridGlyph glyph);

// The row-indicator pictures: current row, editing, inserting, selected dot, current and selected.
const QImage &indicatorGlyph(int index);
constexpr int kIndicatorGlyphWidth = 8;

// The size of one check box cell of the desktop's check-box picture (52 x 39 in four by three cells).
QSize checkBoxSize();

// State 0 clear, 1 ticked, 2 mixed; placement 0 left edge, 1 right edge, 2 centred (always centred
// vertically).
void drawCheckBox(QPainter &painter, const QRect &rect, int state, int placement, bool flat);
void drawDropDownButton(QPainter &painter, const QRect &rect, bool flat);
void drawEllipsisButton(QPainter &painter, const QRect &square);

// In-place painters of the progress, password, hyperlink and button columns.
void paintProgressCell(QPainter &painter, const TListGridColumn &column, const QRect &rect,
                       const QColor &background, int value);
void paintPasswordCell(QPainter &painter, const TListGridColumn &column, const QRect &rect,
                       const QColor &background, const QString &text, bool rightToLeft);
void paintHyperlinkCell(QPainter &painter, const TListGridColumn &column, const QRect &rect,
                        const QColor &background, const QString &text, bool rightToLeft);
void paintButtonCell(QPainter &painter, const TListGridColumn &column, const QRect &rect, const QString &text,
                     bool flat, bool hover, bool rightToLeft);

// The progress bar's length: the cell width times (value - min) / (max - min), capped, none for an empty
// range.
int progressBarLength(int width, int value, int minimum, int maximum);

inline int Max(int a, int b)
{
    return a > b ? a : b;
}
inline int Min(int a, int b)
{
    return a < b ? a : b;
}

} // namespace controls
