// Conversions between Qt fonts and the grid's stored font values.
#include "controls/grid/GridFont.h"

#include <QGuiApplication>

namespace controls {

GridFont defaultGridFont()
{
    GridFont f;
    f.font = QGuiApplication::font();
    f.font.setPointSize(8);
    return f;
}

int fontStyleBits(const QFont &font)
{
    return (font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0) |
           (font.strikeOut() ? 8 : 0);
}

void setFontStyleBits(QFont &font, int bits)
{
    font.setBold(bits & 1);
    font.setItalic(bits & 2);
    font.setUnderline(bits & 4);
    font.setStrikeOut(bits & 8);
}

} // namespace controls
