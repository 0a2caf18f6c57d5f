// The bands of the gradient panel: which shapes it fills, in which colour and order, for each of
// its sixteen directions.
#pragma once

#include "controls/Colors.h"

#include <vector>

namespace controls {

enum class TDirection {
    TopToBottom,
    BottomToTop,
    LeftToRight,
    RightToLeft,
    EdgesToCenter, // nested rectangles shrinking toward the centre
    CenterToEdges,
    HCenterToEdges, // bands from the horizontal centre line out to the top and bottom edges
    EdgesToHCenter,
    VCenterToEdges, // bands from the vertical centre line out to the left and right edges
    EdgesToVCenter,
    TopLeft, // nested rectangles shrinking toward the named corner
    BottomLeft,
    TopRight,
    BottomRight,
    EllipticIn, // nested ellipses over a background in the first colour
    EllipticOut,
};

struct GradientShape
{
    // Corners as the drawing calls take them: the right and bottom edges are not covered, and a
    // shape given with its corners swapped covers the same area as the ordered one.
    int left = 0, top = 0, right = 0, bottom = 0;
    TColor color = 0; // plain 0x00BBGGRR
    bool ellipse = false;
};

// MulDiv of the desktop: a x b / c rounded to the nearest integer, halves away from zero.
int mulDiv(int a, int b, int c);

// Shapes in painting order for a panel of w x h with `count` bands between the plain colours from and to.
std::vector<GradientShape> gradientShapes(TDirection direction, int w, int h, int count, TColor from,
                                          TColor to);

} // namespace controls
