// Every change asks the grid to measure its title row again.
#include "controls/grid/TListGridTitleHeight.h"

#include "controls/grid/TListGrid.h"

namespace controls {

// Works without a grid: the settings are then just stored.
void TListGridTitleHeight::changed()
{
    if (grid_)
        grid_->UpdateTitleHeight();
}

void TListGridTitleHeight::SetKind(TListGridTitleHeightKind value)
{
    if (kind_ == value)
        return;
    kind_ = value;
    changed();
}

void TListGridTitleHeight::SetLineCount(int value)
{
    if (lineCount_ == value)
        return;
    lineCount_ = value;
    changed();
}

void TListGridTitleHeight::SetPixelCount(int value)
{
    if (pixelCount_ == value)
        return;
    pixelCount_ = value;
    changed();
}

// Goes through the setters, so the grid measures again once for each value that differs, up to
// three times, and not at all when the settings are equal. The grid pointer stays as it was.
void TListGridTitleHeight::Assign(const TListGridTitleHeight &source)
{
    SetKind(source.kind_);
    SetLineCount(source.lineCount_);
    SetPixelCount(source.pixelCount_);
}

} // namespace controls
