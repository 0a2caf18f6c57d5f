// Progress bar: colour arithmetic, the position rules and the bar geometry read back from renders.
#include "ControlsTestSupport.h"
#include "controls/ColorMath.h"
#include "controls/TBlockProgressBar.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace controls;
using controls_test::pixelColor;
using controls_test::renderAndSave;

// Checks the colour functions first with plain numbers, then the progress bar in two ways: by its
// getters, and by single pixels of a rendered image. Each bar test builds its own bar, sets
// properties, and reads back what they led to, so no test depends on another. Several tests rest
// on one rule of geometry: the bar length is also the last pixel position the bar covers, counted
// from the start of the widget. A 64-pixel bar with length 30 therefore ends at column 30.
TEST(ColorMath, HlsConversionOnThe240Scale)
{
    struct Case
    {
        // The first four rows after the primaries' own hues show the colourless case: white, black
        // and grey have saturation 0 and share hue 160.
        TColor rgb;
        Hls hls;
        bool roundTrip; // the integer scale loses a little on the way back for some colours
    };
    const Case cases[] = {
        {rgbColor(255, 0, 0), {0, 120, 240}, true},
        {rgbColor(0, 255, 0), {80, 120, 240}, true},
        {rgbColor(0, 0, 255), {160, 120, 240}, true},
        {clWhite, {160, 240, 0}, true},
        {clBlack, {160, 0, 0}, true},
        {clGray, {160, 120, 0}, false},
        {rgbColor(0, 60, 116), {139, 55, 240}, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(rgbToHls(c.rgb), c.hls) << std::hex << c.rgb;
        // The way back is checked exactly where the scale allows it. The two lossy colours have
        // their own expected values after the loop.
        if (c.roundTrip)
            EXPECT_EQ(hlsToRgb(c.hls), c.rgb) << std::hex << c.rgb;
    }
    // Lightness 120 of 240 is 127.5 of 255, cut to 127. Grey starts at 128, so a trip through the
    // scale darkens it by one.
    EXPECT_EQ(hlsToRgb({160, 120, 0}), rgbColor(127, 127, 127));
    EXPECT_EQ(hlsToRgb({139, 55, 240}), rgbColor(0, 62, 117));
    // Lightness beyond the scale (inverted shading) clamps instead of wrapping a byte.
    EXPECT_EQ(hlsToRgb({0, 300, 0}), clWhite);
}

// The last three arguments are a step and the two ends of its range. Step 1 in 0 .. 3 moves each
// channel by a third of the distance, 255 / 3 = 85, whether the channel rises or falls.
TEST(ColorMath, GradientTruncatesEachChannelTowardTheStart)
{
    EXPECT_EQ(gradientColor(clBlack, clWhite, 1, 0, 3), rgbColor(85, 85, 85));
    EXPECT_EQ(gradientColor(clWhite, clBlack, 1, 0, 3), rgbColor(170, 170, 170));
    // Channels move independently: 10 + 10 / 4 = 12.5 is cut to 12, 200 - 100 / 4 is exactly 175,
    // and the equal channel stays 7.
    EXPECT_EQ(gradientColor(rgbColor(10, 200, 7), rgbColor(20, 100, 7), 1, 0, 4), rgbColor(12, 175, 7));
    // Both ends of the range must give the given colours exactly, with no rounding loss on the
    // last step.
    EXPECT_EQ(gradientColor(clBlack, clWhite, 0, 0, 3), clBlack);
    EXPECT_EQ(gradientColor(clBlack, clWhite, 3, 0, 3), clWhite);
}

TEST(ColorMath, CylinderShadeKeepsHueAndFollowsTheProfile)
{
    const auto glass = cylinderShade(clLime, 13, true);
    // Stops the test here on a wrong size, because the next line reads the first element.
    ASSERT_EQ(glass.size(), 13u);
    EXPECT_EQ(rgbToHls(glass[0]).lum, 165); // P(0) = 164.6
    for (TColor c : glass)
        EXPECT_EQ(rgbToHls(c).hue, 80);
    const auto metal = cylinderShade(clLime, 13, false);
    // Without glass the base colour's own lightness counts as well: lime has 120, so the first
    // line gets 120 - 212 + 164 = 72. With glass the same line takes its lightness from the
    // profile.
    EXPECT_EQ(rgbToHls(metal[0]).lum, 120 - 212 + 164);
}

TEST(TBlockProgressBar, Defaults)
{
    TBlockProgressBar bar;
    EXPECT_EQ(bar.width(), 64);
    EXPECT_EQ(bar.height(), 16);
    EXPECT_EQ(bar.maximum(), 100);
    EXPECT_EQ(bar.position(), 0);
    EXPECT_EQ(bar.startColor(), clLime);
    EXPECT_EQ(bar.shapeColor(), 7617536u);
    EXPECT_TRUE(bar.roundCorner());
    EXPECT_TRUE(bar.shaped());
    EXPECT_EQ(bar.border(), 2);
    // The border is taken off at both ends: 64 - 2 * 2 = 60.
    EXPECT_EQ(bar.usableLength(), 60);
}

TEST(TBlockProgressBar, PositionGivesPercentageBarLengthAndHint)
{
    struct Case
    {
        int maximum, position;
        double percentage;
        // The percentage of the 60 usable pixels, rounded, but at least 5 for a position above
        // zero. Position 1 of 1000 would be 0.06 pixels and is drawn as 5.
        int barLength;
        // The number carries up to 15 significant digits, which is why a third ends after thirteen
        // decimals. The hint puts a space before the percent sign; the caption does not.
        const char *hint;
    };
    // A 64-pixel bar has 60 usable pixels and a minimum visible bar of 5.
    const Case cases[] = {
        {100, 50, 50.0, 30, "50 %"},
        {100, 150, 100.0, 60, "100 %"},
        {3, 1, 100.0 / 3.0, 20, "33.3333333333333 %"},
        {1000, 1, 0.1, 5, "0.1 %"},
        {8, 1, 12.5, 8, "12.5 %"},  // 7.5 rounds to even
        {8, 3, 37.5, 22, "37.5 %"}, // 22.5 rounds to even
    };
    for (const Case &c : cases) {
        TBlockProgressBar bar;
        bar.SetAutoHint(true);
        bar.SetShowPosAsPct(true);
        // The maximum goes in before the position, so that the position is measured against the
        // range of the case and not against the default 100.
        bar.SetMaximum(c.maximum);
        bar.SetPosition(c.position);
        // A position beyond the maximum is kept as given: 150 of 100 reads back as 150, while the
        // percentage and the bar length stop at their full values.
        EXPECT_EQ(bar.position(), c.position);
        EXPECT_DOUBLE_EQ(bar.percentage(), c.percentage) << c.maximum << "/" << c.position;
        EXPECT_EQ(bar.barLength(), c.barLength) << c.maximum << "/" << c.position;
        EXPECT_EQ(bar.toolTip().toStdString(), c.hint);
    }
}

TEST(TBlockProgressBar, ZeroAndNegativeValues)
{
    TBlockProgressBar bar;
    bar.SetAutoHint(true);
    bar.SetPosition(40);
    // Without the percentage switch the hint is the bare position, with no sign after it.
    EXPECT_EQ(bar.toolTip(), QStringLiteral("40"));
    bar.SetPosition(0); // an empty bar, the hint of the run stays
    EXPECT_EQ(bar.barLength(), 0);
    EXPECT_EQ(bar.toolTip(), QStringLiteral("40"));
    // Position 0 empties the bar but leaves the percentage of the last step in place, just as it
    // leaves the hint. Code that needs to know whether the bar is empty must look at the position
    // or the bar length.
    EXPECT_DOUBLE_EQ(bar.percentage(), 40.0);

    // A negative maximum is stored as 0, which leads to the special case below.
    bar.SetMaximum(-5);
    EXPECT_EQ(bar.maximum(), 0);
    bar.SetPosition(70); // stored, but nothing else moves with a zero maximum
    EXPECT_EQ(bar.position(), 70);
    EXPECT_EQ(bar.barLength(), 0);
    EXPECT_EQ(bar.toolTip(), QStringLiteral("40"));
}

TEST(TBlockProgressBar, AutoCaptionShowsThePercentage)
{
    TBlockProgressBar bar;
    bar.resize(200, 20);
    bar.SetAutoCaption(true);
    bar.SetShowPosAsPct(true);
    bar.SetMaximum(3);
    bar.SetPosition(1);
    // The caption is read after a render in both halves of this test; the picture itself is not
    // examined.
    renderAndSave(bar, QStringLiteral("progress_caption"));
    EXPECT_EQ(bar.caption(), QStringLiteral("33.3333333333333%"));
    bar.SetShowPosAsPct(false);
    renderAndSave(bar, QStringLiteral("progress_caption_position"));
    // The position was not set again, so the new text shows that the caption follows the
    // percentage switch on its own.
    EXPECT_EQ(bar.caption(), QStringLiteral("1"));
}

TEST(TBlockProgressBar, RenderedHalfBarCoversItsColumns)
{
    TBlockProgressBar bar;
    bar.SetPosition(50);
    // Colours and size are the defaults, so the bar is plain lime and half of the 60 usable pixels
    // gives bar length 30.
    const QImage image = renderAndSave(bar, QStringLiteral("progress_half"));
    // Columns 3 .. 30 carry the bar on rows 3 .. 12; the rest of the inside is background.
    for (int x = 3; x <= 30; ++x) {
        EXPECT_EQ(pixelColor(image, x, 3), clLime) << x;
        EXPECT_EQ(pixelColor(image, x, 12), clLime) << x;
    }
    // These four points lie one pixel outside the bar on each side, so a bar that is one pixel too
    // long or too thick fails here.
    EXPECT_EQ(pixelColor(image, 2, 8), clWhite);
    EXPECT_EQ(pixelColor(image, 31, 8), clWhite);
    EXPECT_EQ(pixelColor(image, 10, 2), clWhite);
    EXPECT_EQ(pixelColor(image, 10, 13), clWhite);
    EXPECT_EQ(pixelColor(image, 32, 0), 7617536u); // the frame
}

TEST(TBlockProgressBar, BlocksOfFourWithGapsOfOne)
{
    TBlockProgressBar bar;
    bar.SetBlockSize(4);
    bar.SetSpaceSize(1);
    bar.SetPosition(100);
    const QImage image = renderAndSave(bar, QStringLiteral("progress_blocks"));
    std::string row;
    // Blocks repeat every 4 + 1 = 5 pixels from column 3, so the twelfth starts at 3 + 11 * 5 =
    // 58. It would reach column 61 and keeps 58 .. 60.
    for (int x = 0; x <= 62; ++x)
        row += pixelColor(image, x, 8) == clLime ? '#' : '.';
    // The last block is cut at the end of the usable length (position 60).
    EXPECT_EQ(row, "...####.####.####.####.####.####.####.####.####.####.####.###..");

    bar.SetBlockSize(500); // longer than the bar: ignored
    EXPECT_EQ(bar.blockSize(), 4);
    bar.SetSpaceSize(-2); // stored as its absolute value
    EXPECT_EQ(bar.spaceSize(), 2);
}

TEST(TBlockProgressBar, FullBlocksOnlyAndInactivePositions)
{
    TBlockProgressBar bar;
    bar.SetBlockSize(4);
    bar.SetSpaceSize(1);
    bar.SetShowFullBlock(true);
    bar.SetShowInactivePos(true);
    // With the maximum equal to the usable length, one position is one pixel and the expected row
    // can be counted off directly.
    bar.SetMaximum(60);
    bar.SetPosition(10); // bar length 10: block 8..11 is not complete yet
    const QImage image = renderAndSave(bar, QStringLiteral("progress_fullblocks"));
    std::string row;
    for (int x = 0; x <= 20; ++x) {
        const unsigned c = pixelColor(image, x, 8);
        // Lit blocks print as '#', inactive ones as 'o'. Gaps, frame and background all print as
        // '.', so the row shows where blocks lie and not what is between them.
        row += c == clLime ? '#' : c == clGray ? 'o' : '.';
    }
    EXPECT_EQ(row, "...####.oooo.oooo.ooo");
}

TEST(TBlockProgressBar, ThinBarUsesOnePixelBorder)
{
    TBlockProgressBar bar;
    bar.resize(64, 9);
    bar.SetPosition(100);
    // The border depends on the bar's thickness: 2 at the default height of 16, 1 at a height of
    // 9. The usable length grows to 64 - 2 * 1 = 62.
    EXPECT_EQ(bar.border(), 1);
    EXPECT_EQ(bar.usableLength(), 62);
    const QImage image = renderAndSave(bar, QStringLiteral("progress_thin"));
    // The two opposite corners of the full bar: it reaches to within one pixel of the widget's
    // edge on every side.
    EXPECT_EQ(pixelColor(image, 1, 1), clLime);
    EXPECT_EQ(pixelColor(image, 62, 7), clLime);
}

TEST(TBlockProgressBar, VerticalBarGrowsUpward)
{
    TBlockProgressBar bar;
    // Turning the bar swaps its width and height, so 64 x 16 becomes 16 x 64.
    bar.SetOrientation(TBlockBarOrientation::boVertical);
    EXPECT_EQ(bar.width(), 16);
    EXPECT_EQ(bar.height(), 64);
    bar.SetPosition(50);
    const QImage image = renderAndSave(bar, QStringLiteral("progress_vertical"));
    EXPECT_EQ(pixelColor(image, 8, 59), clLime);
    // Length 30 is counted from the bottom: 64 - 30 = 34 is the topmost lit row, and row 33 is
    // background again.
    EXPECT_EQ(pixelColor(image, 8, 34), clLime);
    EXPECT_EQ(pixelColor(image, 8, 33), clWhite);
    EXPECT_EQ(pixelColor(image, 8, 10), clWhite);
}

TEST(TBlockProgressBar, GradientAndCylinderRender)
{
    TBlockProgressBar bar;
    bar.resize(200, 24);
    bar.SetStartColor(clBlue);
    bar.SetFinalColor(rgbColor(255, 0, 0));
    bar.SetPosition(100);
    QImage image = renderAndSave(bar, QStringLiteral("progress_gradient"));
    // The blend step is the column itself, not its distance from the bar's first pixel. Column 3
    // is therefore already 3 of 196 steps away from blue.
    EXPECT_EQ(pixelColor(image, 3, 12), gradientColor(clBlue, rgbColor(255, 0, 0), 3, 0, 196));
    // The last column, 200 - 2 * 2 = 196, carries the final colour exactly.
    EXPECT_EQ(pixelColor(image, 196, 12), rgbColor(255, 0, 0));

    bar.SetBarKind(TBlockBarKind::bkCylinder);
    bar.SetBarLook(TBlockBarLook::blGlass);
    image = renderAndSave(bar, QStringLiteral("progress_cylinder"));
    // A cylinder is shaded across its thickness, so two rows of one column must differ.
    EXPECT_NE(pixelColor(image, 100, 3), pixelColor(image, 100, 9));
    // Row 3 is the first of the 21 shaded lines. Only the lightness is compared, because column
    // 100 holds a blend of two colours while the expected shade is made from white; the glass
    // profile gives both the same lightness.
    EXPECT_EQ(rgbToHls(pixelColor(image, 100, 3)).lum, rgbToHls(cylinderShade(clWhite, 21, true)[0]).lum);
}

TEST(TBlockProgressBar, HidesItselfAtTheEndOfARun)
{
    // A run ends when the maximum is reached exactly and also when it is passed.
    for (int finalPosition : {10, 15}) {
        TBlockProgressBar bar;
        bar.SetHideOnTerminate(true);
        bar.SetMaximum(10);
        bar.show();
        bar.SetPosition(9);
        EXPECT_TRUE(bar.isVisible());
        QElapsedTimer clock;
        clock.start();
        bar.SetPosition(finalPosition);
        // The call that ends the run does not return for at least 100 ms, so the full bar can be
        // seen before it goes. Callers are held up for that time. Just a lower limit is checked,
        // so a slow machine does not fail the test.
        EXPECT_GE(clock.elapsed(), 100);
        EXPECT_FALSE(bar.isVisible());
    }
}
