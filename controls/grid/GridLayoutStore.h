// Saves and restores a grid's columns as text values in a settings store, one group per grid.
#pragma once

#include "controls/grid/GridFont.h"

#include <QString>

class QSettings;

namespace controls {

class TListGrid;

void SaveGridLayout(TListGrid &grid, QSettings &settings, const QString &key, const QString &section);
void LoadGridLayout(TListGrid &grid, QSettings &settings, const QString &key, const QString &section);

// A text field as written in a value: inside double quotes when it holds a comma (or opens with a
// quote, which the reader would otherwise take for an opening one), else as it is.
QString quoteLayoutField(const QString &text);
// Takes the first field (and its comma) off the text; a quoted field keeps its commas.
QString readLayoutField(QString &text);

// "name,charset,font colour,size,style,colour,alignment".
QString fontLayoutText(const GridFont &font, TColor color, TAlignment alignment);
// Parses a font text over the current values; empty or unreadable items keep them.
void parseFontLayoutText(const QString &text, GridFont &font, TColor &color, TAlignment &alignment);

// The settings group of a registry-style key and section ("Software\Maker" + "ListGrid").
QString layoutGroup(const QString &key, const QString &section);

} // namespace controls
