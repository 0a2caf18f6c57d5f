// A grouping row rule: rows whose expression the form accepts are drawn as a band in this font and colour.
#pragma once

#include "controls/grid/GridFont.h"

#include <QString>

namespace controls {

class TListGridGroupings;

class TListGridGrouping
{
public:
    explicit TListGridGrouping(TListGridGroupings *collection);

    QString Expression;
    GridFont Font;
    TColor Color = clBtnFace;

    void Assign(const TListGridGrouping &source);
    TListGridGroupings *Collection() const { return collection_; }

private:
    TListGridGroupings *collection_;
};

} // namespace controls
