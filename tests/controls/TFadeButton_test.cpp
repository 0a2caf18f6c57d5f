// Fading button: the fade sequence, groups, popup click, colour styles, glyph frames and looks.
#include "ControlsTestSupport.h"
#include "SteppedTicker.h"
#include "controls/TFadeButton.h"

#include <QCursor>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

using namespace controls;
using controls_test::pixelColor;
using controls_test::renderAndSave;
using controls_test::SteppedTicker;

namespace {

// Drives a fading button through its states and reads the result from its getters and from
// rendered pixels. Mouse entry and exit are sent as made-up events, and in the exact fade tests a
// hand-stepped ticker takes the place of the timer, so that the test decides when time passes. An
// event filter counts repaints, which ties each tick to one paint. Other tests use the real timer
// and check that it ends the fade and stops with the button. The rest covers groups, popup menu,
// styles, glyph frames and caption fitting.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False lets the event go on to the widget. True would swallow the paint and change what
        // is being counted.
        return false;
    }
};

// The event is handled before sendEvent returns, so callers can read the button's state on the
// next line. It also means the event may live on the stack.
void enter(QWidget &w)
{
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), w.mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(&w, &event);
}

void leave(QWidget &w)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(&w, &event);
}

// Shows the button away from the pointer, so that no real enter or leave interferes with the test's own.
void showAwayFromPointer(QWidget &w)
{
    // A window shown under the pointer would get an enter event from the system and start at the
    // hot colour.
    QCursor::setPos(0, 0);
    w.move(400, 400);
    w.show();
}

constexpr TColor kNormal = 12032648, kHot = 14141115;

} // namespace

// Steps run from 0, the normal colour, to 8, the hot one, and each channel is weighted by step /
// 8. At step 4 a channel between 0 and 255 is 127.5 and is cut to 127 in either direction.
TEST(TFadeButton, FaceColourBlend)
{
    EXPECT_EQ(fadeFaceColor(kNormal, kHot, 0), kNormal);
    EXPECT_EQ(fadeFaceColor(kNormal, kHot, 8), kHot);
    // 0x88 and 0xBB at step 4: trunc(136 * 0.5 + 187 * 0.5) = 161
    EXPECT_EQ(fadeFaceColor(rgbColor(0x88, 0, 255), rgbColor(0xBB, 255, 0), 4), rgbColor(161, 127, 127));
}

TEST(TFadeButton, Defaults)
{
    TFadeButton button;
    EXPECT_EQ(button.width(), 100);
    EXPECT_EQ(button.height(), 23);
    EXPECT_EQ(button.ColorWhenDown(), clNone);
    // No colour set means the mouse has no effect on the face, which a later test checks.
    EXPECT_EQ(button.HotTrackColor(), clNone);
    EXPECT_EQ(button.LightColor(), clWhite);
    EXPECT_EQ(button.ShadowColor(), clBlack);
    EXPECT_EQ(button.Style(), TFadeButtonStyle::bsNormal);
    EXPECT_FALSE(button.SlowDecease());
    // A click on the button leaves the keyboard focus where it was.
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
}

TEST(TFadeButton, FadeSequenceAfterTheMouseLeaves)
{
    TFadeButton button;
    // Handed to the button; the test keeps the pointer just to step it and does not delete it. It
    // must be in place before the mouse leaves, when the fade starts.
    auto *ticker = new SteppedTicker;
    button.SetFadeTicker(ticker);
    button.SetColor(kNormal);
    button.SetHotTrackColor(kHot);
    button.SetSlowDecease(true);
    showAwayFromPointer(button);
    enter(button);
    // Entering jumps straight to the full hot colour. The fade runs one way, on leaving, so the
    // ticker is still idle.
    EXPECT_EQ(button.fadeStep(), 8);
    EXPECT_FALSE(ticker->isActive());
    EXPECT_EQ(pixelColor(renderAndSave(button, QStringLiteral("fade_hot")), 50, 11), kHot);

    // Declared after the button, so it is destroyed first; Qt then drops it from the button's
    // filters by itself.
    PaintCounter counter;
    leave(button);
    QCoreApplication::processEvents(); // the leave's own repaint is not a tick
    button.installEventFilter(&counter);
    EXPECT_TRUE(button.isFading());
    EXPECT_EQ(ticker->interval(), TFadeButton::kFadeIntervalMs);
    // The ticker repeats, so the button has to stop it at the end of the fade.
    EXPECT_FALSE(ticker->singleShot());
    // Each tick lowers the step by one and repaints once; the eighth ends the fade.
    for (int step = 7; step >= 0; --step) {
        SCOPED_TRACE(step);
        counter.paints = 0;
        // True means that a tick was delivered. The assertion ends the test at the first missing
        // tick instead of failing on every later step.
        ASSERT_TRUE(ticker->step());
        // A repaint request is merely queued until events are processed, so the count would still
        // be 0 without this line.
        QCoreApplication::processEvents();
        EXPECT_EQ(button.fadeStep(), step);
        EXPECT_EQ(counter.paints, 1);
    }
    EXPECT_FALSE(button.isFading());
    // The fade has stopped the ticker, so a ninth tick is refused and the step cannot fall below
    // 0.
    EXPECT_FALSE(ticker->step());
    EXPECT_EQ(pixelColor(renderAndSave(button, QStringLiteral("fade_end")), 50, 11), kNormal);
}

TEST(TFadeButton, ReenteringRestartsTheFade)
{
    TFadeButton button;
    auto *ticker = new SteppedTicker;
    button.SetFadeTicker(ticker);
    button.SetColor(kNormal);
    button.SetHotTrackColor(kHot);
    button.SetSlowDecease(true);
    showAwayFromPointer(button);
    enter(button);
    leave(button);
    ticker->step();
    ticker->step();
    // Two of the eight steps are gone when the mouse comes back in the middle of the fade.
    EXPECT_EQ(button.fadeStep(), 6);
    enter(button);
    EXPECT_EQ(button.fadeStep(), 8);
    EXPECT_FALSE(ticker->step()) << "the hot colour holds while the mouse is inside";
    EXPECT_EQ(button.faceColor(), kHot);
    // A second exit needs the full eight ticks again and not the six that were left.
    leave(button);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(ticker->step());
    EXPECT_FALSE(button.isFading());
    EXPECT_EQ(button.fadeStep(), 0);
}

// Runs on the button's own timer, to show that the fade works without the ticker put in by the
// other tests. Nothing is said about its duration, as that depends on the machine.
TEST(TFadeButton, TheGuiThreadsTimerRunsTheFadeToItsEnd)
{
    TFadeButton button;
    button.SetColor(kNormal);
    button.SetHotTrackColor(kHot);
    button.SetSlowDecease(true);
    showAwayFromPointer(button);
    enter(button);
    leave(button);
    EXPECT_TRUE(button.isFading());
    // However slow the machine, the fade ends; the limit only stops a fade that never does.
    QTRY_VERIFY_WITH_TIMEOUT(!button.isFading(), 30000);
    EXPECT_EQ(button.fadeStep(), 0);
    EXPECT_EQ(button.faceColor(), kNormal);
}

TEST(TFadeButton, WithoutSlowDeceaseTheColourDropsAtOnce)
{
    TFadeButton button;
    button.SetColor(kNormal);
    button.SetHotTrackColor(kHot);
    showAwayFromPointer(button);
    enter(button);
    EXPECT_EQ(button.faceColor(), kHot);
    // With slow fading off, as it is by default, leaving takes the step from 8 to 0 in one go and
    // no ticker is started.
    leave(button);
    EXPECT_EQ(button.fadeStep(), 0);
    EXPECT_FALSE(button.isFading());

    TFadeButton plain; // no hot colour: nothing changes under the mouse
    plain.SetColor(kNormal);
    showAwayFromPointer(plain);
    enter(plain);
    EXPECT_EQ(plain.faceColor(), kNormal);
}

TEST(TFadeButton, DestroyedWhileFading)
{
    auto *button = new TFadeButton;
    button->SetHotTrackColor(kHot);
    button->SetSlowDecease(true);
    showAwayFromPointer(*button);
    enter(*button);
    leave(*button);
    // Waiting runs the event loop, so the timer is really in use when the button is deleted.
    QTest::qWait(40);
    delete button;
    QTest::qWait(60); // no tick may reach the destroyed button
    // There is nothing to compare: the test passes by getting here.
    SUCCEED();
}

TEST(TFadeButton, GroupActsAsRadioButtons)
{
    QWidget parent;
    // The parent owns its buttons and deletes them. Buttons of one group have to share a parent to
    // find each other.
    auto *a = new TFadeButton(&parent);
    auto *b = new TFadeButton(&parent);
    b->move(0, 30);
    a->SetGroupIndex(1);
    b->SetGroupIndex(1);
    parent.show();
    QTest::mouseClick(a, Qt::LeftButton);
    EXPECT_TRUE(a->Down());
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(b->Down());
    // Pressing one releases the other, although nothing was done to the first button itself.
    EXPECT_FALSE(a->Down());
    QTest::mouseClick(b, Qt::LeftButton); // stays down without AllowAllUp
    EXPECT_TRUE(b->Down());
    // Set on the pressed button alone, this is enough to let its next click release it and leave
    // the group with none down.
    b->SetAllowAllUp(true);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_FALSE(b->Down());

    auto *single = new TFadeButton(&parent); // outside a group the button springs back
    QSignalSpy clicks(single, &QAbstractButton::clicked);
    QTest::mouseClick(single, Qt::LeftButton);
    EXPECT_FALSE(single->Down());
    EXPECT_EQ(clicks.count(), 1);
}

TEST(TFadeButton, ClickPopsTheMenuUpFirst)
{
    QWidget parent;
    auto *button = new TFadeButton(&parent);
    // Moved off the corner, so that the button's position in its parent counts in the menu
    // position checked below.
    button->move(20, 10);
    QMenu menu;
    menu.addAction(QStringLiteral("Instiintare de plata"));
    button->SetPopupMenu(&menu);
    parent.show();
    bool menuUpAtClick = false;
    // The handler notes whether the menu is up at that moment. A check after the click could not
    // tell which of the two came first.
    QObject::connect(button, &QAbstractButton::clicked, [&]() { menuUpAtClick = menu.isVisible(); });
    button->Click();
    EXPECT_TRUE(menuUpAtClick);
    // Click returns while the menu is still open, so its place can be read: the top-left corner
    // lies at the button's bottom-left corner, in screen coordinates.
    EXPECT_EQ(menu.pos(), button->mapToGlobal(QPoint(0, button->height())));
    renderAndSave(*button, QStringLiteral("fade_popup_arrow"));
    menu.close();
}

TEST(TFadeButton, ColourStyles)
{
    TFadeButton button;
    // One call sets font colour, style, face and hot colour together, and so replaces values set
    // before it. Own colours have to be set afterwards.
    button.SetColorStyle(TFadeColorStyle::lcsLedger);
    EXPECT_EQ(button.FontColor(), clWhite);
    EXPECT_EQ(button.Style(), TFadeButtonStyle::bsLedger);
    EXPECT_EQ(button.Color(), 6303744u);
    EXPECT_EQ(button.HotTrackColor(), 13545116u);
    button.SetCaption(QStringLiteral("Salveaza"));
    renderAndSave(button, QStringLiteral("fade_ledger"));

    button.SetColorStyle(TFadeColorStyle::lcsUltraFlat1);
    EXPECT_TRUE(button.Flat());
    EXPECT_EQ(button.Color(), clBtnFace);
    // The ledger look is undone by the new colour style and does not linger from the previous one.
    EXPECT_EQ(button.Style(), TFadeButtonStyle::bsNormal);
    button.SetColorStyle(TFadeColorStyle::lcsCustom); // changes nothing
    EXPECT_TRUE(button.Flat());
}

TEST(TFadeButton, GlyphFrames)
{
    // Four 16 x 16 frames: red, green, blue, yellow; the bottom-left pixel (magenta) is transparent.
    QImage glyph(64, 16, QImage::Format_RGB32);
    // The frames stand for up, disabled, pressed and mouse-over, in that order; each colour below
    // names the frame that was picked.
    const QColor frames[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int i = 0; i < 4; ++i)
        QPainter(&glyph).fillRect(16 * i, 0, 16, 16, frames[i]);
    glyph.setPixel(0, 15, qRgb(255, 0, 255));

    TFadeButton button;
    button.resize(100, 30);
    button.SetGlyph(glyph);
    // Worked out from the shape: 64 / 16 = 4.
    EXPECT_EQ(button.NumGlyphs(), 4);
    showAwayFromPointer(button);
    // Left layout: the glyph 4 pixels from the left edge, centred vertically.
    EXPECT_EQ(pixelColor(renderAndSave(button, QStringLiteral("fade_glyph_up")), 10, 15),
              rgbColor(255, 0, 0));
    // No hot colour is set, yet the fourth frame appears: the glyph follows the mouse on its own.
    enter(button);
    EXPECT_EQ(pixelColor(renderAndSave(button, QStringLiteral("fade_glyph_hot")), 10, 15),
              rgbColor(255, 255, 0));
    // The mouse leaves first, so that the pressed frame is checked without the mouse-over state
    // mixed in.
    leave(button);
    button.SetDown(true);
    EXPECT_EQ(pixelColor(renderAndSave(button, QStringLiteral("fade_glyph_down")), 10, 15),
              rgbColor(0, 0, 255));
    button.SetDown(false);
    button.setEnabled(false);
    EXPECT_EQ(pixelColor(renderAndSave(button, QStringLiteral("fade_glyph_disabled")), 10, 15),
              rgbColor(0, 255, 0));
    // A null image takes the glyph away and brings the frame count back to 0.
    button.SetGlyph(QImage());
    EXPECT_EQ(button.NumGlyphs(), 0);
}

TEST(TFadeButton, FormLooks)
{
    // The two colour sets of the forms, in the modern look with a centred caption.
    struct Set
    {
        const char *name;
        // One colour per role, as plain numbers with red in the lowest byte, green above it and
        // blue on top.
        TColor color, down, hot, light, shadow, font;
    };
    // The navy buttons carry white captions on the forms; black would not read on navy.
    const Set sets[] = {{"fade_modern_green", 12032648, 8479054, 14141115, 13819870, 4601131, clBlack},
                        {"fade_modern_navy", 4194304, 0, 16737380, 16711680, 4194304, clWhite}};
    for (const Set &s : sets) {
        TFadeButton button;
        button.resize(120, 28);
        button.SetStyle(TFadeButtonStyle::bsModern);
        button.SetSlowDecease(true);
        button.SetAlignment(Qt::AlignHCenter);
        button.SetColor(s.color);
        button.SetColorWhenDown(s.down);
        button.SetHotTrackColor(s.hot);
        button.SetLightColor(s.light);
        button.SetShadowColor(s.shadow);
        button.SetFontColor(s.font);
        button.SetCaption(QStringLiteral("&Renunt"));
        const QImage image = renderAndSave(button, QString::fromLatin1(s.name));
        // The upper gradient spans rows 2 .. 6: its bands 0 .. 6 all start on row 2, so row 2
        // shows band 6 of 31 steps from the light colour toward the face colour.
        TColor band6 = 0;
        // Goes through red, green and blue by shifting 0, 8 and 16 bits, and puts each blended
        // channel back in its place.
        for (int shift = 0; shift < 24; shift += 8) {
            const int light = int((s.light >> shift) & 0xFF), face = int((s.color >> shift) & 0xFF);
            // For the lowest channel of the green set, light 222 and face 136 give 222 - 6 * 86 /
            // 31 = 205.4, cut to 205. The 6.0 matters: whole-number division would drop the
            // fraction too early and give 206.
            band6 |= TColor(int(std::trunc(light + 6.0 * (face - light) / 31))) << shift;
        }
        // Column 60 is the middle of the button, and row 2 lies above the caption, so no letter
        // can cover the point.
        EXPECT_EQ(pixelColor(image, 60, 2), band6);
        button.SetDown(true);
        const QImage down = renderAndSave(button, QString::fromLatin1(s.name) + QStringLiteral("_down"));
        // The pressed outline is still the dark edge, seen against the form around it.
        const unsigned edge = pixelColor(down, 60, 0);
        // Compares brightness and no exact colour: the pressed top edge must be darker than the
        // light colour, whatever the set.
        EXPECT_LT(qGray(int(edge & 0xFF), int((edge >> 8) & 0xFF), int((edge >> 16) & 0xFF)),
                  qGray(int(s.light & 0xFF), int((s.light >> 8) & 0xFF), int((s.light >> 16) & 0xFF)));
    }
    // The remaining looks are drawn and saved for viewing; no pixel of them is compared.
    for (auto style : {TFadeButtonStyle::bsAtlas, TFadeButtonStyle::bsOld, TFadeButtonStyle::bsShape}) {
        TFadeButton button;
        button.SetCaption(QStringLiteral("Iesire"));
        button.SetStyle(style);
        renderAndSave(button, QStringLiteral("fade_style_%1").arg(int(style)));
    }
}

// A word-wrapped caption keeps its four-pixel margins: a word too wide for the room takes a
// smaller font, never the button's edge, and the caption stays centred.
TEST(TFadeButton, AWordTooWideForTheRoomTakesASmallerFont)
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(11);
    // Measured at run time, because the width of the word depends on the font of the machine. The
    // limits in the table are built from it.
    const int word = QFontMetrics(font).horizontalAdvance(QStringLiteral("Administrare"));
    struct Case
    {
        const char *caption;
        // The width each single word may take, not the whole caption: "Registru de casa" keeps its
        // font in a room that just holds "Administrare". One pixel less than the longest word
        // needs is enough to shrink the font. A room of 0 or an empty caption leaves it alone.
        int room;
        bool smaller;
    } cases[] = {
        {"Administrare", word, false},     {"Administrare", word - 1, true},
        {"Registru de casa", word, false}, {"Facturi. Consumuri.", 1000, false},
        {"Administrare", 0, false},        {"", 10, false},
    };
    for (const Case &c : cases) {
        const QFont fitted = fittedCaptionFont(font, QString::fromLatin1(c.caption), c.room);
        EXPECT_EQ(fitted.pointSizeF() < font.pointSizeF(), c.smaller) << c.caption << " in " << c.room;
        if (c.smaller)
            EXPECT_LE(QFontMetrics(fitted).horizontalAdvance(QString::fromLatin1(c.caption)), c.room);
    }
    // Three pixels cannot hold the word at any readable size, so the search ends at 6 points and
    // the word stays too wide.
    EXPECT_EQ(fittedCaptionFont(font, QStringLiteral("Administrare"), 3).pointSizeF(), 6.0); // the floor

    // The main menu's button: 80 x 73, picture above, caption word-wrapped and centred.
    TFadeButton button;
    button.setFont(font);
    button.resize(80, 73);
    button.SetStyle(TFadeButtonStyle::bsModern);
    button.SetLayout(TFadeButtonLayout::blGlyphTop);
    button.SetWordWrap(true);
    button.SetAlignment(Qt::AlignHCenter);
    button.SetColor(12032648);
    button.SetShadowColor(4601131);
    button.SetCaption(QStringLiteral("Administrare"));
    // The word has to be wider than the 80 - 2 * 4 = 72 pixels of room, or the checks below would
    // pass without any shrinking.
    ASSERT_GT(word, 80 - 8);
    const QImage image = renderAndSave(button, QStringLiteral("fade_menu_caption"));
    // Both start outside the range that is searched. If no dark pixel is found, right stays at -1
    // and the assertion below reports it.
    int left = 80, right = -1;
    for (int y = 4; y < 69; ++y)
        for (int x = 2; x < 78; ++x) {
            const QRgb p = image.pixel(x, y);
            // Counts as caption ink. The face colour has a grey value of about 152, well above the
            // limit, while the black letters are far below it. The scan leaves out the outer rows
            // and columns, where the dark outline would be taken for text.
            if (qGray(p) < 100) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    ASSERT_GE(right, 0) << "no caption drawn";
    EXPECT_GE(left, 4);
    // The last column is 79, so a margin of four pixels ends the text at 75.
    EXPECT_LE(right, 75);
    // For text centred in columns 0 .. 79 the first and last dark columns add up to 79, for
    // example 10 and 69. A difference of 3 in the sum is a shift of one and a half pixels, which
    // leaves room for the uneven edges of letters.
    EXPECT_LE(std::abs((left + right) - 79), 3) << "centred";
}
