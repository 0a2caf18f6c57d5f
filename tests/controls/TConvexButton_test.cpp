// Convex button: glyph frames per state, the embossed disabled glyph, the pressed look, the
// shared glyph lists and the glyph layout arithmetic.
#include "ControlsTestSupport.h"
#include "controls/GlyphCache.h"
#include "controls/TConvexButton.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace controls;
using controls_test::pixelColor;
using controls_test::renderAndSave;

namespace {

// Frames of 16 x 16 in solid colours, with an olive bottom-left pixel as the transparent colour.
QImage framesGlyph(std::initializer_list<QColor> colors)
{
    // One frame per colour, side by side: two colours give a 32 x 16 strip. The format has no
    // alpha channel, so a see-through area can only be marked by a colour.
    QImage glyph(16 * int(colors.size()), 16, QImage::Format_RGB32);
    int i = 0;
    for (const QColor &c : colors)
        QPainter(&glyph).fillRect(16 * i++, 0, 16, 16, c);
    // Set after the fills, which would paint over it. Each temporary painter has ended with its
    // own statement, so the image is free to be written directly. The pixel belongs to the first
    // frame.
    glyph.setPixel(0, 15, qRgb(128, 128, 0));
    return glyph;
}

} // namespace

TEST(ButtonGlyph, LayoutArithmetic)
{
    struct Case
    {
        TButtonLayout layout;
        // A margin of -1 centres glyph and caption as one group: 16 + 4 + 40 = 60 leaves 40, so
        // the glyph starts at 20. A spacing of -1 as well splits the free 44 pixels into three
        // gaps of 14. With margin 5 and spacing -1 the caption is centred in what is left beside
        // the glyph.
        int margin, spacing;
        // Top-left corners. In the last case glyph, gap and caption need 16 + 4 + 14 = 34 pixels
        // of a height of 30, so the glyph starts above the client at -1; the result is not
        // clamped.
        QPoint glyph, text;
    };
    // A 100 x 30 client, a 16 x 16 glyph and a 40 x 14 caption.
    const Case cases[] = {
        {TButtonLayout::blGlyphLeft, -1, 4, QPoint(20, 7), QPoint(40, 8)},
        {TButtonLayout::blGlyphLeft, -1, -1, QPoint(14, 7), QPoint(44, 8)},
        {TButtonLayout::blGlyphLeft, 5, 4, QPoint(5, 7), QPoint(25, 8)},
        {TButtonLayout::blGlyphLeft, 5, -1, QPoint(5, 7), QPoint(40, 8)},
        {TButtonLayout::blGlyphRight, -1, 4, QPoint(64, 7), QPoint(20, 8)},
        {TButtonLayout::blGlyphTop, -1, 4, QPoint(42, -1), QPoint(30, 19)},
    };
    for (const Case &c : cases) {
        QPoint g, t;
        ButtonGlyph::layout(QRect(0, 0, 100, 30), QSize(16, 16), QSize(40, 14), c.layout, c.margin, c.spacing,
                            &g, &t);
        EXPECT_EQ(g, c.glyph) << int(c.layout) << " " << c.margin << " " << c.spacing;
        EXPECT_EQ(t, c.text) << int(c.layout) << " " << c.margin << " " << c.spacing;
    }
}

TEST(TConvexButton, StatesOfATwoFrameGlyph)
{
    TConvexButton button;
    button.resize(25, 25);
    button.SetColor(clWhite);
    button.SetTransparent(true);
    button.SetGlyph(framesGlyph({Qt::red, Qt::green}));
    // The count was never set: it comes from the picture's shape, 32 / 16 = 2.
    EXPECT_EQ(button.NumGlyphs(), 2);
    button.setToolTip(QStringLiteral("Alege calea salvarilor automate."));
    // Centred 16 x 16 glyph at (5, 5) in a 25 x 25 button.
    QImage image = renderAndSave(button, QStringLiteral("convex_up"));
    EXPECT_EQ(pixelColor(image, 12, 12), rgbColor(255, 0, 0));
    EXPECT_EQ(pixelColor(image, 5, 20), clWhite); // the olive corner pixel is not painted
    // From the edge inward: the frame on the outermost pixel, then on row 2 a light line at the
    // top and on row 22 a dark one at the bottom.
    EXPECT_EQ(pixelColor(image, 0, 12), resolveRgb(clWindowFrame));
    EXPECT_EQ(pixelColor(image, 12, 2), resolveRgb(clBtnHighlight));
    EXPECT_EQ(pixelColor(image, 12, 22), resolveRgb(clBtnShadow));

    button.setDown(true); // pressed: dark top line, contents one pixel right and down
    image = renderAndSave(button, QStringLiteral("convex_down"));
    EXPECT_EQ(pixelColor(image, 12, 2), resolveRgb(clBtnShadow));
    // Column 5 was the glyph's first column and is now background, and column 6 has taken its
    // place. Together the two lines fix the shift at exactly one pixel.
    EXPECT_EQ(pixelColor(image, 5, 12), clWhite);
    EXPECT_EQ(pixelColor(image, 6, 12), rgbColor(255, 0, 0));
    // Released before the next state, so that the disabled picture is checked without the shift.
    button.setDown(false);

    button.setEnabled(false); // the second frame
    image = renderAndSave(button, QStringLiteral("convex_disabled"));
    EXPECT_EQ(pixelColor(image, 12, 12), rgbColor(0, 255, 0));
}

TEST(TConvexButton, DisabledSingleFrameIsEmbossed)
{
    TConvexButton button;
    button.resize(25, 25);
    button.SetColor(clWhite);
    button.SetTransparent(true);
    QImage glyph(16, 16, QImage::Format_RGB32);
    glyph.fill(qRgb(128, 128, 0));
    // A black square on pixels 4 .. 11 of an olive ground. The bottom-left pixel is olive too, so
    // the whole ground counts as transparent.
    QPainter(&glyph).fillRect(4, 4, 8, 8, Qt::black);
    button.SetGlyph(glyph);
    // A square picture is one frame, so there is no second one for the disabled state and the look
    // has to be made from the first.
    EXPECT_EQ(button.NumGlyphs(), 1);
    button.setEnabled(false);
    const QImage image = renderAndSave(button, QStringLiteral("convex_embossed"));
    const QPalette pal = button.palette();
    EXPECT_EQ(pixelColor(image, 5 + 6, 5 + 6), resolveRgb(clBtnShadow));      // ink in shadow
    // Glyph pixel 12 is just outside the square, which ends at 11. It is light because a highlight
    // copy lies one pixel further right and down, and the shadow copy does not cover it.
    EXPECT_EQ(pixelColor(image, 5 + 12, 5 + 12), resolveRgb(clBtnHighlight)); // offset highlight
    EXPECT_EQ(pixelColor(image, 5 + 2, 5 + 2), clWhite);                      // transparent
}

TEST(TConvexButton, ClickAndFocus)
{
    TConvexButton button;
    button.SetColor(clWhite);
    button.setText(QStringLiteral("OK"));
    button.show();
    // The spy has to exist before the click, as it records signals from its creation on.
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    button.setFocus();
    // Draws the caption and focus state for the saved picture; no pixel of it is compared.
    renderAndSave(button, QStringLiteral("convex_focused_caption"));
}

TEST(TConvexButton, SameSizedGlyphsShareOneListUntilBothAreGone)
{
    // Needs a clean start: a button with a glyph still alive from elsewhere would keep the cache
    // in being.
    EXPECT_EQ(GlyphCache::current(), nullptr);
    // Both are made with new so that the test can choose when each one goes, which is what the
    // counts below depend on.
    auto *a = new TConvexButton;
    auto *b = new TConvexButton;
    a->SetGlyph(framesGlyph({Qt::red, Qt::green}));
    b->SetGlyph(framesGlyph({Qt::blue}));
    renderAndSave(*a, QStringLiteral("convex_shared_a"));
    renderAndSave(*b, QStringLiteral("convex_shared_b"));
    // Stops the test before the lines below follow a null pointer.
    ASSERT_NE(GlyphCache::current(), nullptr);
    EXPECT_EQ(a->buttonGlyph().glyphList(), b->buttonGlyph().glyphList());
    EXPECT_EQ(GlyphCache::current()->listCount(), 1);
    // The glyphs bring three frames, yet the list holds two: each button has been drawn in one
    // state so far.
    EXPECT_EQ(a->buttonGlyph().glyphList()->count(), 2);
    delete a;
    // The second button still uses the list, so it has to outlive the first button.
    EXPECT_EQ(GlyphCache::current()->listCount(), 1);
    delete b;
    // With the last user gone the cache itself goes, and the pointer is reset so that a later
    // button can start afresh.
    EXPECT_EQ(GlyphCache::current(), nullptr);
}
