// One gradient area of the grid's style (bands, title, footer, wallpaper, grouping rows).
#pragma once

#include "controls/grid/ListGridTypes.h"

namespace controls {

class TListGrid;

class TListGridGradientDraw
{
public:
    explicit TListGridGradientDraw(TListGrid *owner) : owner_(owner) {}

    TListGridGradientDirection Direction() const { return direction_; }
    void SetDirection(TListGridGradientDirection value);
    TColor StartColor() const { return startColor_; }
    void SetStartColor(TColor value);
    TColor EndColor() const { return endColor_; }
    void SetEndColor(TColor value);
    // fdNone switches the area's gradient off.
    bool Active() const { return direction_ != TListGridGradientDirection::fdNone; }

    void Assign(const TListGridGradientDraw &source);

private:
    void changed();

    TListGrid *owner_;
    TListGridGradientDirection direction_ = TListGridGradientDirection::fdNone;
    TColor startColor_ = 16777215;
    TColor endColor_ = 14540253;
};

} // namespace controls
