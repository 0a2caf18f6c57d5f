// Gradient setters repaint the owner grid only on a real change.
#include "controls/grid/TListGridGradientDraw.h"

#include "controls/grid/TListGrid.h"

namespace controls {

// Stores gradient settings and funnels their changes into changed(), which invalidates the owner
// grid, or does nothing when the owner is null.
void TListGridGradientDraw::changed()
{
    if (owner_)
        owner_->Invalidate();
}

void TListGridGradientDraw::SetDirection(TListGridGradientDirection value)
{
    if (direction_ == value)
        return;
    direction_ = value;
    changed();
}

void TListGridGradientDraw::SetStartColor(TColor value)
{
    if (startColor_ == value)
        return;
    startColor_ = value;
    changed();
}

void TListGridGradientDraw::SetEndColor(TColor value)
{
    if (endColor_ == value)
        return;
    endColor_ = value;
    changed();
}

void TListGridGradientDraw::Assign(const TListGridGradientDraw &source)
{
    direction_ = source.direction_;
    startColor_ = source.startColor_;
    endColor_ = source.endColor_;
    // Nothing is compared here, so copying equal values repaints too; the fields are written
    // directly so that one repaint covers all three.
    changed();
}

} // namespace controls
