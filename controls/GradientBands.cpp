// Band geometry of the gradient panel, with its off-by-one overlaps kept: each band starts one pixel
// above (or left of) its step so that no seam is left between bands.
#include "controls/GradientBands.h"

#include <cmath>
#include <cstdlib>

namespace controls {

// Gives a * b / c rounded to the nearest whole number, halves away from zero: 1 * -255 / 2 gives
// -128. The product is taken in 64 bits so that it cannot overflow; a zero divisor gives -1.
int mulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const long long num = static_cast<long long>(a) * b;
    const long long q = (std::llabs(num) + std::llabs(c) / 2) / std::llabs(c);
    return int((num < 0) != (c < 0) ? -q : q);
}

// Returns the shapes in painting order: later ones cover parts of earlier ones, so they must be
// drawn from first to last.
std::vector<GradientShape> gradientShapes(TDirection d, int w, int h, int count, TColor from, TColor to)
{
    using D = TDirection;
    std::vector<GradientShape> out;
    const int n = std::max(1, count);
    // The loop below always runs from the top, the left or the outside inwards; opposite
    // directions share its geometry and only swap the colours.
    const bool reversed = d == D::BottomToTop || d == D::RightToLeft || d == D::CenterToEdges ||
                          d == D::HCenterToEdges || d == D::VCenterToEdges || d == D::TopLeft ||
                          d == D::BottomLeft || d == D::TopRight || d == D::BottomRight ||
                          d == D::EllipticOut;
    // The mask would reduce a system colour to its bare index, so colours have to be resolved
    // before they come here.
    const TColor begin = (reversed ? to : from) & 0xFFFFFF;
    const TColor end = (reversed ? from : to) & 0xFFFFFF;

    double sx = 0, sy = 0;
    int hx = 0, hy = 0;
    switch (d) {
    case D::TopToBottom:
    case D::BottomToTop:
        // One step more than n leaves room for the closing band added after the loop. With h = 100
        // and n = 4 the step is 20 and that band starts at 79.
        sy = double(h) / (n + 1);
        break;
    case D::LeftToRight:
    case D::RightToLeft:
        sx = double(w) / (n + 1);
        break;
    case D::EdgesToCenter:
    case D::CenterToEdges:
    case D::EllipticIn:
    case D::EllipticOut:
        // Both sides move inwards, hence twice the steps: w = 100 and n = 4 gives 10 pixels a
        // side.
        sx = double(w) / (2 * n + 2);
        sy = double(h) / (2 * n + 2);
        break;
    case D::HCenterToEdges:
    case D::EdgesToHCenter:
        sy = double(h) / (2 * n + 2);
        hy = h / 2;
        break;
    case D::VCenterToEdges:
    case D::EdgesToVCenter:
        sx = double(w) / (2 * n + 2);
        hx = w / 2;
        break;
    case D::TopLeft:
    case D::BottomLeft:
    case D::TopRight:
    case D::BottomRight:
        sx = double(w) / (n + 1);
        sy = double(h) / (n + 1);
        break;
    }
    // Each edge is computed from the fractional step, so rounding does not add up: a step of 2.5
    // gives 0, 2, 5, 7.
    auto tx = [sx](int i) { return int(std::trunc(i * sx)); };
    auto ty = [sy](int i) { return int(std::trunc(i * sy)); };
    auto add = [&out](int l, int t, int r, int b, TColor c, bool ellipse = false) {
        out.push_back({l, t, r, b, c, ellipse});
    };

    // Ellipses leave the corners bare, so the whole area is filled first.
    if (d == D::EllipticIn || d == D::EllipticOut)
        add(0, 0, w, h, begin);

    for (int i = 0; i < n; ++i) {
        TColor c = begin;
        // A single band keeps the begin colour, as n - 1 would be a zero divisor.
        if (n > 1) {
            c = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const int a = int((begin >> shift) & 0xFF), b = int((end >> shift) & 0xFF);
                // Channels are blended separately because their differences may be negative. From
                // 0 to 255 in 4 bands gives 0, 85, 170, 255, so no channel spills into its
                // neighbour.
                c |= TColor(a + mulDiv(i, b - a, n - 1)) << shift;
            }
        }
        switch (d) {
        case D::TopToBottom:
        case D::BottomToTop:
            add(0, ty(i) - 1, w, ty(i + 1), c);
            break;
        case D::LeftToRight:
        case D::RightToLeft:
            add(tx(i) - 1, 0, tx(i + 1), h, c);
            break;
        case D::EdgesToCenter:
        case D::CenterToEdges:
            add(tx(i) - 1, ty(i) - 1, w - tx(i), h - ty(i), c);
            break;
        case D::EllipticIn:
        case D::EllipticOut:
            add(tx(i) - 1, ty(i) - 1, w - tx(i), h - ty(i), c, true);
            break;
        case D::HCenterToEdges:
        case D::EdgesToHCenter:
            add(0, ty(i) - 1, w, ty(i + 1), c);
            // The mirrored band is measured from the bottom edge upwards, so its first edge is the
            // larger: 101 and 90 for h = 100, n = 4, i = 0.
            add(0, h - ty(i) + 1, w, h - ty(i + 1), c);
            break;
        case D::VCenterToEdges:
        case D::EdgesToVCenter:
            add(tx(i) - 1, 0, tx(i + 1), h, c);
            add(w - tx(i) + 1, 0, w - tx(i + 1), h, c);
            break;
        case D::TopLeft:
            // One corner stays fixed while the opposite sides draw in, and each smaller rectangle
            // covers part of the one before.
            add(0, 0, w - tx(i) + 1, h - ty(i) + 1, c);
            break;
        case D::BottomLeft:
            add(0, ty(i) - 1, w - tx(i) + 1, h, c);
            break;
        case D::TopRight:
            add(tx(i) - 1, 0, w, h - ty(i) + 1, c);
            break;
        case D::BottomRight:
            add(tx(i) - 1, ty(i) - 1, w, h, c);
            break;
        }
    }

    switch (d) {
    case D::TopToBottom:
    case D::BottomToTop:
        add(0, ty(n) - 1, w, h, end);
        break;
    case D::LeftToRight:
    case D::RightToLeft:
        add(tx(n) - 1, 0, w, h, end);
        break;
    case D::HCenterToEdges:
    case D::EdgesToHCenter:
        add(0, ty(n) - 1, w, hy, end);
        // The two closing bands overlap around the middle; this one reaches down to h - ty(n - 1),
        // over the last mirrored band, which has the same colour when n > 1.
        add(0, hy - 1, w, h - ty(n - 1), end);
        break;
    case D::VCenterToEdges:
    case D::EdgesToVCenter:
        add(tx(n) - 1, 0, hx, h, end);
        add(hx - 1, 0, w - tx(n - 1), h, end);
        break;
    default:
        break; // the innermost band already has the end colour
    }
    return out;
}

} // namespace controls
