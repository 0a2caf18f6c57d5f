// Gradient panel: band geometry and colours, and the colours at the edges of rendered panels.
#include "ControlsTestSupport.h"
#include "controls/GradientBands.h"
#include "controls/TGradientPanel.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace controls;
using controls_test::pixelColor;
using controls_test::renderAndSave;

TEST(GradientBands, MulDivRoundsHalvesAwayFromZero)
{
    // 1 * 255 / 2 is 127.5 and goes to 128, its negative goes to -128, and 200 / 3 goes to 67. The
    // last check divides without remainder: band 63 of 64 lands exactly on the end colour.
    EXPECT_EQ(mulDiv(1, 255, 2), 128);
    EXPECT_EQ(mulDiv(1, -255, 2), -128);
    EXPECT_EQ(mulDiv(2, 100, 3), 67);
    EXPECT_EQ(mulDiv(63, -255, 63), -255);
}

TEST(GradientBands, TopToBottomHundredPixelsSixtyFourBands)
{
    // 64 bands come back as 65 shapes, because a closing band in the end colour follows them. In
    // the middle, 32 * -255 / 63 is -129.52, which rounds to -130 and leaves 125 in each channel.
    const auto shapes = gradientShapes(TDirection::TopToBottom, 50, 100, 64, clWhite, clBlack);
    ASSERT_EQ(shapes.size(), 65u);
    EXPECT_EQ(shapes[0].top, -1);
    EXPECT_EQ(shapes[0].bottom, 1);
    EXPECT_EQ(shapes[0].color, clWhite);
    EXPECT_EQ(shapes[63].color, clBlack); // the last band already has the end colour
    EXPECT_EQ(shapes[64].top, 97);        // closing band 97 .. 100
    EXPECT_EQ(shapes[64].bottom, 100);
    EXPECT_EQ(shapes[64].color, clBlack);
    EXPECT_EQ(shapes[32].color, rgbColor(255 - 130, 255 - 130, 255 - 130)); // MulDiv(32, -255, 63)
}

TEST(GradientBands, SingleBandThenClosingBand)
{
    // With one band there are no steps between colours, so the band keeps the start colour and the
    // closing band brings the end colour. The two overlap by one pixel: the first ends at 50, the
    // second starts at 49.
    const auto shapes = gradientShapes(TDirection::LeftToRight, 100, 10, 1, clWhite, clBlack);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0].color, clWhite);
    EXPECT_EQ(shapes[0].left, -1);
    EXPECT_EQ(shapes[0].right, 50);
    EXPECT_EQ(shapes[1].color, clBlack);
    EXPECT_EQ(shapes[1].left, 49);
    EXPECT_EQ(shapes[1].right, 100);
}

TEST(TGradientPanel, Defaults)
{
    TGradientPanel panel;
    EXPECT_EQ(panel.width(), 100);
    EXPECT_EQ(panel.height(), 100);
    EXPECT_EQ(panel.ColorFrom(), clBlue);
    EXPECT_EQ(panel.ColorTo(), clBlack);
    EXPECT_EQ(panel.ColorCount(), 64);
    EXPECT_EQ(panel.Direction(), TDirection::TopToBottom);
}

namespace {

// Colour of band i of n between two plain colours, channel by channel, halves away from zero.
TColor bandColor(TColor begin, TColor end, int i, int n)
{
    // Needs n of at least 2, since the step divides by n - 1. Band 0 gives begin and band n - 1
    // gives end exactly.
    TColor c = 0;
    // Red sits in the lowest byte, then green and blue, the same layout that pixelColor returns;
    // the top byte stays 0.
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = int((begin >> shift) & 0xFF), b = int((end >> shift) & 0xFF);
        // The signed difference is rounded, not the finished channel: a fall of 0.5 from 255 gives
        // 254, while rounding 254.5 would give 255. For white to blueGrey, band 2 of 64 changes
        // red by 2 * -83 / 63 = -2.63, so red becomes 252.
        c |= TColor(a + std::lround(double(i) * (b - a) / (n - 1))) << shift;
    }
    return c;
}

} // namespace

TEST(TGradientPanel, EdgeColoursOfRenderedPanels)
{
    struct Probe
    {
        int x, y;
        TColor color;
    };
    // Where a direction runs towards the top or from the centre outwards, the probes may swap the
    // two colours. BottomToTop from orange to white expects bandColor(white, orange, 1, 64) at y =
    // 0, counting bands from the white end.
    struct Case
    {
        const char *name;
        TDirection direction;
        TColor from, to;
        int count;
        Probe probes[3];
    };
    const TColor white = clWhite, blueGrey = 13416620, orange = 4832996;
    // Each band starts one pixel before its step, so the edge pixel often shows the second or third
    // band rather than the first; the far edge always shows the end colour.
    const Case cases[] = {
        {"gradient_top_to_bottom",
         TDirection::TopToBottom,
         white,
         blueGrey,
         64,
         {{50, 0, bandColor(white, blueGrey, 1, 64)}, {50, 99, blueGrey}, {0, 98, blueGrey}}},
        {"gradient_bottom_to_top",
         TDirection::BottomToTop,
         orange,
         white,
         64,
         {{50, 99, orange},
          {50, 0, bandColor(white, orange, 1, 64)},
          {99, 1, bandColor(white, orange, 1, 64)}}},
        {"gradient_edges_to_hcenter",
         TDirection::EdgesToHCenter,
         white,
         blueGrey,
         64,
         {{50, 0, bandColor(white, blueGrey, 2, 64)},
          {50, 99, bandColor(white, blueGrey, 2, 64)},
          {50, 50, blueGrey}}},
        {"gradient_hcenter_to_edges",
         TDirection::HCenterToEdges,
         white,
         blueGrey,
         32,
         {{50, 0, bandColor(blueGrey, white, 1, 32)},
          {50, 99, bandColor(blueGrey, white, 1, 32)},
          {50, 50, white}}},
        {"gradient_right_to_left",
         TDirection::RightToLeft,
         white,
         blueGrey,
         16,
         {{99, 50, white}, {0, 50, blueGrey}, {1, 0, blueGrey}}},
        {"gradient_elliptic_out",
         TDirection::EllipticOut,
         white,
         blueGrey,
         64,
         {{0, 0, blueGrey}, {50, 50, white}, {99, 99, blueGrey}}},
        {"gradient_top_left",
         TDirection::TopLeft,
         white,
         blueGrey,
         64,
         {{0, 0, white},
          {99, 99, bandColor(blueGrey, white, 1, 64)},
          {99, 0, bandColor(blueGrey, white, 1, 64)}}},
        {"gradient_edges_to_center",
         TDirection::EdgesToCenter,
         white,
         blueGrey,
         64,
         {{0, 0, bandColor(white, blueGrey, 2, 64)},
          {99, 50, bandColor(white, blueGrey, 1, 64)},
          {50, 50, blueGrey}}},
    };
    for (const Case &c : cases) {
        // A new panel per case keeps settings from leaking between cases. Its size stays at the
        // default 100 x 100, which is why the far probes use 99.
        TGradientPanel panel;
        panel.SetDirection(c.direction);
        panel.SetColorFrom(c.from);
        panel.SetColorTo(c.to);
        panel.SetColorCount(c.count);
        // The case name becomes the file name of the saved picture, so two cases with the same
        // name would overwrite each other's image.
        const QImage image = renderAndSave(panel, QString::fromLatin1(c.name));
        for (const Probe &p : c.probes)
            EXPECT_EQ(pixelColor(image, p.x, p.y), p.color) << c.name << " at " << p.x << "," << p.y;
    }
}

TEST(TGradientPanel, SystemColoursBlendAsTheirRgb)
{
    TGradientPanel panel;
    // With the same colour at both ends the steps are zero, so the band under the probe does not
    // matter. What remains under test is that the system colour is resolved to RGB before it is
    // split into channels.
    panel.SetColorFrom(clBtnFace);
    panel.SetColorTo(clBtnFace);
    const QImage image = renderAndSave(panel, QStringLiteral("gradient_system_colour"));
    EXPECT_EQ(pixelColor(image, 50, 50), resolveRgb(clBtnFace));
}
