// Colour arithmetic of the progress bar: the integer hue-luminance-saturation scale (0..240),
// the linear gradient between two colours and the cylinder shading profile.
#pragma once

#include "controls/Colors.h"

#include <vector>

namespace controls {

inline constexpr int kHlsMax = 240;
inline constexpr int kRgbMax = 255;

struct Hls
{
    int hue = 0;
    int lum = 0;
    int sat = 0;
    bool operator==(const Hls &) const = default;
};

// Integer conversions of the classic 0..240 scale; greys get hue 160.
Hls rgbToHls(TColor rgb);
TColor hlsToRgb(const Hls &hls);

// Colour at position p between low and high (plain RGB values); each channel moves by the truncated
// share of its distance, so the channel never overshoots the end colour.
TColor gradientColor(TColor from, TColor to, int p, int low, int high);

// The cylinder profile P(x) on 0..1 that gives the lightness across the bar.
double cylinderProfile(double x);

// Shading of colour c over n pixels. Glass takes the profile as the lightness itself; metal adds
// it to the colour's own lightness shifted down by 212, clamped to 0..240.
std::vector<TColor> cylinderShade(TColor c, int n, bool glass);

// Replaces every entry's lightness by 240 - lightness (hue and saturation kept).
void invertLightness(std::vector<TColor> &column);

} // namespace controls
