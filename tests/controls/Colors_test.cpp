// The one colour model of the controls and the grid: plain, system and missing colours.
#include "controls/Colors.h"

#include <gtest/gtest.h>

using namespace controls;

TEST(Colors, ResolvesPlainSystemAndNone)
{
    EXPECT_EQ(toQColor(0x00FF8040), QColor(0x40, 0x80, 0xFF));
    EXPECT_EQ(toQColor(clWindow), QColor(255, 255, 255));
    EXPECT_EQ(toQColor(clBtnFace), QColor(240, 240, 240));
    EXPECT_FALSE(toQColor(clNone).isValid());
    EXPECT_EQ(resolveRgb(clWindow), 0x00FFFFFFu);
}

TEST(Colors, ResolvedValues)
{
    const struct
    {
        TColor color;
        TColor rgb;
    } cases[] = {
        {clBtnShadow, 0xA0A0A0},
        {clBtnHighlight, 0xFFFFFF},
        {clWindowFrame, 0x646464},
        {clHighlight, rgbColor(0x00, 0x78, 0xD7)}, // the table's 0xRRGGBB turned to 0x00BBGGRR
        {clInfoBk, rgbColor(0xFF, 0xFF, 0xE1)},
        {0xFF00001F, clBlack},  // an index past the desktop's table
        {0x02112233, 0x112233}, // a palette-relative colour keeps its RGB
        {clDefault, clBlack},   // only a transparency key, black when drawn
        {clNone, clNone},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(resolveRgb(c.color), c.rgb) << std::hex << c.color;
        if (c.color != clNone)
            EXPECT_EQ(fromQColor(toQColor(c.color)), c.rgb) << std::hex << c.color;
    }
    EXPECT_EQ(fromQColor(QColor()), clNone);
}
