// Style presets, gradient fill geometry, title height and column copying.
#include "controls/Colors.h"
#include "controls/grid/GridPaint.h"
#include "controls/grid/TListGridColumns.h"
#include "controls/grid/TListGridStyle.h"
#include "controls/grid/TListGridTitleHeight.h"

#include <gtest/gtest.h>

using namespace controls;

// One style object runs through the whole test, so each step starts from the colours the step
// before it left behind.
TEST(TListGridStyle, PresetsAndCustomColours)
{
    TListGridStyle style(nullptr);
    EXPECT_EQ(style.Style(), TListGridStyleKind::gsNormal);
    style.SetStyle(TListGridStyleKind::gsAquaBlue);
    // TColor keeps blue in the high byte and red in the low one: 16774361 is 0xFFF4D9, so red 217,
    // green 244, blue 255.
    EXPECT_EQ(style.OddColor(), 16774361u);
    EXPECT_EQ(style.EvenColor(), 16768959u);
    // Setting one colour by hand changes the kind but must leave the other alone, so the even
    // colour is still that of gsAquaBlue.
    style.SetOddColor(0x123456);
    EXPECT_EQ(style.Style(), TListGridStyleKind::gsCustom) << "a hand-set colour makes the style custom";
    EXPECT_EQ(style.EvenColor(), 16768959u);

    struct Case
    {
        TListGridStyleKind kind;
        TColor odd;
        TColor even;
    } cases[] = {{TListGridStyleKind::gsPriceList, cl3DLight, clWindow},
                 {TListGridStyleKind::gsBrick, 13623263, 10534847},
                 {TListGridStyleKind::gsSoftGray, 15000804, 16119285},
                 {TListGridStyleKind::gsNormal, clWindow, clWindow}};
    // A named kind overwrites both colours. The loop starts from the hand-set 0x123456, which the
    // first case must already replace.
    for (const Case &c : cases) {
        style.SetStyle(c.kind);
        EXPECT_EQ(style.OddColor(), c.odd);
        EXPECT_EQ(style.EvenColor(), c.even);
    }
    // gsCustom keeps what is there.
    style.SetStyle(TListGridStyleKind::gsMaple);
    // Had the switch to gsCustom reset the colours, the odd colour of gsMaple, 11065579, would be
    // gone here.
    style.SetStyle(TListGridStyleKind::gsCustom);
    EXPECT_EQ(style.OddColor(), 11065579u);
    EXPECT_FALSE(TListGridStyle(nullptr).PaintsRows());
}

TEST(GridPaint, PaletteRgbMarksThePaletteRelativeForm)
{
    // The high byte becomes 0x02, while the three colour bytes 11, 22 and 33 pass through
    // unchanged.
    EXPECT_EQ(PaletteRGB(0x00112233), 0x02112233u);
}

TEST(GradientFill, BandsFollowTheColourCountAndExtent)
{
    // 10 pixels high, 64 colours: 10 bands of one pixel.
    auto bands =
        gradientBands(QRect(0, 0, 20, 10), 0x000000, 64, TListGridGradientDirection::fdTopToBottom, 0xFFFFFF);
    // With fewer pixels than colours there is one band for each pixel, and the colour steps are
    // spread over those 10 bands so that the last still reaches the end colour.
    ASSERT_EQ(bands.size(), 10u);
    EXPECT_EQ(bands.front().color, QColor(0, 0, 0));
    EXPECT_EQ(bands.back().color, QColor(255, 255, 255));
    EXPECT_EQ(bands[3].rect, QRect(0, 3, 20, 1));

    // 100 pixels, 64 colours: 64 one-pixel bands, then the last 36 pixels in the final colour.
    bands = gradientBands(QRect(0, 0, 20, 100), 0x0000FF, 64, TListGridGradientDirection::fdTopToBottom,
                          0xFF0000);
    // The band thickness is a whole number, 100 / 64 = 1, so 64 bands cover 64 pixels. The
    // remaining 36 need a 65th rectangle, or the bottom would stay unpainted.
    ASSERT_EQ(bands.size(), 65u);
    EXPECT_EQ(bands[63].rect, QRect(0, 63, 20, 1));
    EXPECT_EQ(bands[64].rect, QRect(0, 64, 20, 36));
    EXPECT_EQ(bands[64].color, QColor(0, 0, 255));
    EXPECT_EQ(bands[0].color, QColor(255, 0, 0));

    // Bottom to top runs from the end colour, so the rest takes the start colour.
    bands = gradientBands(QRect(0, 0, 20, 100), 0x0000FF, 64, TListGridGradientDirection::fdBottomToTop,
                          0xFF0000);
    EXPECT_EQ(bands[0].color, QColor(0, 0, 255));
    EXPECT_EQ(bands.back().color, QColor(255, 0, 0));

    // Horizontal, the middle band halfway between the ends.
    bands =
        gradientBands(QRect(5, 0, 3, 4), 0x000000, 3, TListGridGradientDirection::fdLeftToRight, 0x00C8C8C8);
    // Three pixels and three colours give one-pixel bands from x = 5, so the middle one stands at
    // x = 6 over the full height of 4.
    ASSERT_EQ(bands.size(), 3u);
    EXPECT_EQ(bands[1].rect, QRect(6, 0, 1, 4));
    // 0xC8 is 200, and the middle of three bands lies one of two steps along: 200 * 1 / 2 = 100.
    // Dividing by the band count instead would give 66 and miss the end colour.
    EXPECT_EQ(bands[1].color, QColor(100, 100, 100));

    // fdNone draws nothing at all, also no solid fill; one colour is a solid fill.
    EXPECT_TRUE(gradientBands(QRect(0, 0, 20, 10), 0, 64, TListGridGradientDirection::fdNone, 0).empty());
    // An empty rectangle gives an empty list, so a caller can loop over the result without a check
    // of its own.
    EXPECT_TRUE(gradientBands(QRect(), 0, 64, TListGridGradientDirection::fdTopToBottom, 0).empty());
    // The start colour is a system colour, which must be resolved to real RGB before it goes into
    // the band. The end colour plays no part here.
    bands = gradientBands(QRect(0, 0, 20, 10), clBtnFace, 1, TListGridGradientDirection::fdTopToBottom, 0);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].color, QColor(240, 240, 240));
}

TEST(GridPaint, ProgressBarLength)
{
    // The arguments are the full length, the value, then the lower and upper bound. Values outside
    // the bounds are clamped, so the bar stays between 0 and the full length.
    EXPECT_EQ(progressBarLength(100, 50, 0, 100), 50);
    EXPECT_EQ(progressBarLength(100, 150, 0, 100), 100);
    EXPECT_EQ(progressBarLength(100, -5, 0, 100), 0);
    EXPECT_EQ(progressBarLength(100, 5, 5, 5), 0) << "an empty range draws no bar";
    // The lower bound counts: 80 * (15 - 10) / (20 - 10) = 40.
    EXPECT_EQ(progressBarLength(80, 15, 10, 20), 40);
}

TEST(TListGridTitleHeight, AssignCopiesAllThree)
{
    TListGridTitleHeight a(nullptr);
    EXPECT_EQ(a.Kind(), TListGridTitleHeightKind::hkAuto);
    EXPECT_EQ(a.LineCount(), 1);
    TListGridTitleHeight b(nullptr);
    b.SetKind(TListGridTitleHeightKind::hkPixelCount);
    b.SetPixelCount(24);
    // The line count is set although the kind is hkPixelCount, to prove that Assign also copies
    // the value the current kind does not use.
    b.SetLineCount(3);
    a.Assign(b);
    EXPECT_EQ(a.Kind(), TListGridTitleHeightKind::hkPixelCount);
    EXPECT_EQ(a.PixelCount(), 24);
    EXPECT_EQ(a.LineCount(), 3);
}

TEST(TListGridColumn, DefaultsAndAssign)
{
    TListGridColumns columns(nullptr);
    TListGridColumn *a = columns.Add();
    // Band indexes count from 0, so -1 stands for a column without a band.
    EXPECT_EQ(a->BandIndex(), -1);
    EXPECT_EQ(a->SortType(), TListGridSortType::stNone);
    EXPECT_EQ(a->InplaceEditor(), TListGridInplaceEditorType::ieStandard);
    EXPECT_EQ(a->FooterType(), TListGridFooterType::ftCustom);
    EXPECT_EQ(a->TextEllipsis, TListGridTextEllipsis::teNone);
    EXPECT_FALSE(a->FooterValue().isValid());
    EXPECT_EQ(columnTextEllipsis(nullptr), TListGridTextEllipsis::teNone);

    a->SetSortCaption(QStringLiteral("2"));
    a->SetSortType(TListGridSortType::stDescending);
    a->SetBandIndex(1);
    a->Tag = 7;
    a->TextEllipsis = TListGridTextEllipsis::teMiddle;
    EXPECT_TRUE(a->Changed());
    // The pointer from the first Add is still used after this second one, so adding a column must
    // not move the existing ones in memory.
    TListGridColumn *b = columns.Add();
    b->Assign(*a);
    EXPECT_EQ(b->SortCaption(), QStringLiteral("2"));
    EXPECT_EQ(b->SortType(), TListGridSortType::stDescending);
    EXPECT_EQ(b->BandIndex(), 1);
    EXPECT_EQ(b->Tag, 7);
    EXPECT_EQ(b->TextEllipsis, TListGridTextEllipsis::teMiddle);
    EXPECT_EQ(columns.IndexOf(b), 1);
    // Move takes the old and the new position. The column object itself stays the same, so the
    // pointer still finds it at its new index.
    columns.Move(1, 0);
    EXPECT_EQ(columns.IndexOf(b), 0);
}
