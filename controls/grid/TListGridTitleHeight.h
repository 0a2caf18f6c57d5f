// How the grid's title row height is found: the tallest caption, a number of lines or fixed pixels.
#pragma once

#include "controls/grid/ListGridTypes.h"

namespace controls {

class TListGrid;

class TListGridTitleHeight
{
public:
    explicit TListGridTitleHeight(TListGrid *grid, int pixelCount = 0) : grid_(grid), pixelCount_(pixelCount)
    {
    }

    TListGridTitleHeightKind Kind() const { return kind_; }
    void SetKind(TListGridTitleHeightKind value);
    int LineCount() const { return lineCount_; }
    void SetLineCount(int value);
    int PixelCount() const { return pixelCount_; }
    void SetPixelCount(int value);

    void Assign(const TListGridTitleHeight &source);

private:
    void changed();

    TListGrid *grid_;
    TListGridTitleHeightKind kind_ = TListGridTitleHeightKind::hkAuto;
    int lineCount_ = 1;
    int pixelCount_ = 0;
};

} // namespace controls
