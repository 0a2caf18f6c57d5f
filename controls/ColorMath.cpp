// Integer HLS arithmetic after the well-known 0..240 conversion used by the desktop colour dialog.
#include "controls/ColorMath.h"

#include <algorithm>
#include <cmath>

namespace controls {

namespace {

// Converts colours between RGB and integer hue, lightness and saturation, and builds gradients and
// cylinder shading on top of that. cylinderShade converts the base colour once, replaces or shifts
// its lightness along a profile curve and converts each step back; invertLightness makes the same
// round trip on a finished column. Greys have no hue, so rgbToHls gives them this fixed one, which
// hlsToRgb ignores when the saturation is zero.
constexpr int kUndefinedHue = kHlsMax * 2 / 3;

// Rises from n1 to n2 over the first sixth of the circle, stays at n2 up to the half, falls back
// by two thirds and then stays at n1. The wrap is needed because hlsToRgb passes hues shifted by a
// third either way. The added twelfth rounds to nearest: n1 0, n2 240 and hue 20 on a scale of 240
// give 120.
int hueToRgb(int n1, int n2, int hue)
{
    if (hue < 0)
        hue += kHlsMax;
    if (hue > kHlsMax)
        hue -= kHlsMax;
    if (hue < kHlsMax / 6)
        return n1 + (((n2 - n1) * hue + kHlsMax / 12) / (kHlsMax / 6));
    if (hue < kHlsMax / 2)
        return n2;
    if (hue < kHlsMax * 2 / 3)
        return n1 + (((n2 - n1) * (kHlsMax * 2 / 3 - hue) + kHlsMax / 12) / (kHlsMax / 6));
    return n1;
}

int channel(TColor c, int shift)
{
    return int((c >> shift) & 0xFF);
}

} // namespace

Hls rgbToHls(TColor rgb)
{
    const int r = channel(rgb, 0), g = channel(rgb, 8), b = channel(rgb, 16);
    const int cMax = std::max({r, g, b});
    const int cMin = std::min({r, g, b});
    Hls out;
    out.lum = ((cMax + cMin) * kHlsMax + kRgbMax) / (2 * kRgbMax);
    // Greys must leave here, since span is a divisor below. Black and white leave too, which keeps
    // both saturation divisors above zero.
    if (cMax == cMin) {
        out.sat = 0;
        out.hue = kUndefinedHue;
        return out;
    }
    const int span = cMax - cMin;
    if (out.lum <= kHlsMax / 2)
        out.sat = (span * kHlsMax + (cMax + cMin) / 2) / (cMax + cMin);
    else
        out.sat = (span * kHlsMax + (2 * kRgbMax - cMax - cMin) / 2) / (2 * kRgbMax - cMax - cMin);
    const int rDelta = ((cMax - r) * (kHlsMax / 6) + span / 2) / span;
    const int gDelta = ((cMax - g) * (kHlsMax / 6) + span / 2) / span;
    const int bDelta = ((cMax - b) * (kHlsMax / 6) + span / 2) / span;
    // Each branch starts from the position of the strongest channel on the circle: red 0, green
    // one third, blue two thirds. Red with more blue than green comes out negative and is wrapped
    // below.
    if (r == cMax)
        out.hue = bDelta - gDelta;
    else if (g == cMax)
        out.hue = kHlsMax / 3 + rDelta - bDelta;
    else
        out.hue = 2 * kHlsMax / 3 + gDelta - rDelta;
    if (out.hue < 0)
        out.hue += kHlsMax;
    if (out.hue > kHlsMax)
        out.hue -= kHlsMax;
    return out;
}

TColor hlsToRgb(const Hls &hls)
{
    int r, g, b;
    if (hls.sat == 0) {
        r = g = b = hls.lum * kRgbMax / kHlsMax;
    } else {
        int magic2;
        if (hls.lum <= kHlsMax / 2)
            magic2 = (hls.lum * (kHlsMax + hls.sat) + kHlsMax / 2) / kHlsMax;
        else
            magic2 = hls.lum + hls.sat - (hls.lum * hls.sat + kHlsMax / 2) / kHlsMax;
        // magic1 and magic2 are the lowest and highest channel levels. Pure red, with lightness
        // 120 and saturation 240 on a scale of 240, gives 0 and 240.
        const int magic1 = 2 * hls.lum - magic2;
        r = (hueToRgb(magic1, magic2, hls.hue + kHlsMax / 3) * kRgbMax + kHlsMax / 2) / kHlsMax;
        g = (hueToRgb(magic1, magic2, hls.hue) * kRgbMax + kHlsMax / 2) / kHlsMax;
        b = (hueToRgb(magic1, magic2, hls.hue - kHlsMax / 3) * kRgbMax + kHlsMax / 2) / kHlsMax;
    }
    // Out-of-range lightness (the inverted shading can reach the ends) must not wrap a byte.
    return rgbColor(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
}

TColor gradientColor(TColor from, TColor to, int p, int low, int high)
{
    // These tests also cover low equal to high, so the division below never has a zero divisor.
    if (p <= low)
        return from;
    if (p >= high)
        return to;
    const double f = double(p - low) / double(high - low);
    int out[3];
    for (int i = 0; i < 3; ++i) {
        const int a = channel(from, 8 * i), b = channel(to, 8 * i);
        // Truncation works on the positive difference, so both directions round towards the
        // starting colour: a quarter of the way, 10 to 21 gives 12 and 21 to 10 gives 19.
        if (a < b)
            out[i] = a + int(std::trunc((b - a) * f));
        else if (a > b)
            out[i] = a - int(std::trunc((a - b) * f));
        else
            out[i] = a;
    }
    return rgbColor(out[0], out[1], out[2]);
}

// Fitted for x from 0 to 1: the curve starts at 164.6 and ends near 177.9.
double cylinderProfile(double x)
{
    return -4342.9 * std::pow(x, 5) + 10543 * std::pow(x, 4) - 8216 * std::pow(x, 3) + 2018.1 * x * x +
           11.096 * x + 164.6;
}

std::vector<TColor> cylinderShade(TColor c, int n, bool glass)
{
    std::vector<TColor> column;
    if (n <= 0)
        return column;
    column.reserve(size_t(n));
    const Hls base = rgbToHls(c);
    for (int i = 0; i < n; ++i) {
        // x starts at 0 and stays below 1, because i stops at n - 1.
        const double p = cylinderProfile(double(i) / double(n));
        Hls shaded = base;
        // Glass takes its lightness from the profile alone, so the base colour adds just hue and
        // saturation. Otherwise the profile shifts the base lightness: 120 becomes 120 - 212 + 164
        // = 72 at the first step.
        if (glass)
            shaded.lum = int(std::nearbyint(p)); // halves to even, as the rest of the bar rounds
        else
            shaded.lum = std::clamp(base.lum - 212 + int(std::trunc(p)), 0, kHlsMax);
        column.push_back(hlsToRgb(shaded));
    }
    return column;
}

void invertLightness(std::vector<TColor> &column)
{
    for (TColor &c : column) {
        Hls hls = rgbToHls(c);
        // Mirrors the lightness in place and keeps hue and saturation: 72 becomes 168 on a scale
        // of 240.
        hls.lum = kHlsMax - hls.lum;
        c = hlsToRgb(hls);
    }
}

} // namespace controls
