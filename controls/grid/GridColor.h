// Resolves the program's 32-bit colours (plain, system, none) to RGB for painting.
#pragma once

#include "controls/grid/ListGridTypes.h"

#include <QColor>

namespace controls {

// The RGB value of a colour: system colours take the desktop's classic values so that
// renders do not depend on the platform theme; clNone gives an invalid QColor.
QColor resolveColor(TColor color);

// The 0x00BBGGRR form of an RGB colour.
TColor toTColor(const QColor &color);

// The colour with its system colour resolved, as 0x00BBGGRR (clNone stays clNone).
TColor resolveToRgb(TColor color);

} // namespace controls
