// The grid's colour scheme: alternating row colours from a preset or set by hand, a background
// picture and the five gradient areas.
#pragma once

#include "controls/grid/TListGridGradientDraw.h"

#include <QImage>

#include <array>

namespace controls {

class TListGridStyle
{
public:
    enum GradientArea { Bands = 0, Title = 1, Footer = 2, Wallpaper = 3, Grouping = 4 };

    explicit TListGridStyle(TListGrid *owner);

    TListGridStyleKind Style() const { return style_; }
    void SetStyle(TListGridStyleKind value);
    TColor OddColor() const { return oddColor_; }
    void SetOddColor(TColor value);
    TColor EvenColor() const { return evenColor_; }
    void SetEvenColor(TColor value);
    const QImage &Background() const { return background_; }
    void SetBackground(const QImage &picture);

    TListGridGradientDraw &Gradient(GradientArea area) { return gradients_[area]; }
    const TListGridGradientDraw &Gradient(GradientArea area) const { return gradients_[area]; }

    // True when rows are painted by the style, so that a scroll must repaint every moved row.
    bool PaintsRows() const;

    void Assign(const TListGridStyle &source);

private:
    void changed();

    TListGrid *owner_;
    TListGridStyleKind style_ = TListGridStyleKind::gsNormal;
    TColor oddColor_;
    TColor evenColor_;
    QImage background_;
    std::array<TListGridGradientDraw, 5> gradients_;
};

// The odd and even colours of a preset; gsNormal answers the grid colour, gsCustom nothing.
bool stylePresetColors(TListGridStyleKind style, TColor gridColor, TColor &odd, TColor &even);

} // namespace controls
