// A font as the grid stores it: the face and size with its colour and character set.
#pragma once

#include "controls/grid/ListGridTypes.h"

#include <QFont>

namespace controls {

struct GridFont
{
    QFont font;
    TColor color = 0xFF000008; // window text
    int charset = 1;           // the default character set
    bool operator==(const GridFont &) const = default;
};

// The font of every grid until a form sets another: the desktop's 8-point face.
GridFont defaultGridFont();

// Style bits as the layout store writes them: bold 1, italic 2, underline 4, strike-out 8.
int fontStyleBits(const QFont &font);
void setFontStyleBits(QFont &font, int bits);

} // namespace controls
