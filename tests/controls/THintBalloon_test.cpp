// Balloon hint: the description round trip, the room and corner rules, layout and timed close.
#include "ControlsTestSupport.h"
#include "SteppedTicker.h"
#include "controls/BalloonLayout.h"
#include "controls/THintBalloon.h"
#include "controls/THintBalloonControl.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

using namespace controls;
using controls_test::saveRendered;
using controls_test::SteppedTicker;

TEST(BalloonLayout, DescriptionRoundTrip)
{
    // The values contain the characters the format itself uses: quotes, a semicolon and an equals
    // sign. Items are quoted and joined by semicolons, and inner quotes are doubled. Since
    // "Text=Seria facturii = gresita" must read back whole, the name ends at the first equals
    // sign.
    const BalloonItems items = {{QStringLiteral("IconeResName"), QStringLiteral("ERROR")},
                                {QStringLiteral("Title"), QStringLiteral("Problema 'grava' ; da")},
                                {QStringLiteral("Text"), QStringLiteral("Seria facturii = gresita")},
                                {QStringLiteral("MainPanelBestWidth"), QStringLiteral("300")}};
    const QString text = encodeBalloonItems(items);
    EXPECT_EQ(text, QStringLiteral("'IconeResName=ERROR';'Title=Problema ''grava'' ; da';"
                                   "'Text=Seria facturii = gresita';'MainPanelBestWidth=300'"));
    EXPECT_EQ(parseBalloonItems(text), items);
    EXPECT_EQ(balloonItem(items, QStringLiteral("Title")), QStringLiteral("Problema 'grava' ; da"));
    // An item with nothing after the equals sign reads as an empty value. Qt compares null and
    // empty strings as equal, so the check accepts either.
    EXPECT_EQ(balloonItem(parseBalloonItems(QStringLiteral("'Title='")), QStringLiteral("Title")), QString());
}

TEST(BalloonLayout, RoomAndLargestQuadrant)
{
    // A 100 x 20 control centred at (400, 300) on an 800 x 600 screen.
    const BalloonRoom room = balloonRoom(QPoint(400, 300), QSize(50, 10), QSize(800, 600));
    // The second argument of balloonRoom is half the control's size, so the sums start from its
    // edges. They come to 360 on the left and right and 260 above and below. The 20 added sideways
    // matches the pointer, which stands 20 pixels in from the balloon's side.
    EXPECT_EQ(room.left, 400 - 50 + 20 - 10);
    EXPECT_EQ(room.right, 800 - 400 - 50 + 20 - 10);
    EXPECT_EQ(room.above, 300 - 10 - 20 - 10);
    EXPECT_EQ(room.below, 600 - 300 - 10 - 20 - 10);
    EXPECT_EQ(largestQuadrantCorner(room), 0); // equal areas: the first in order wins
    // The room is listed as left, right, above, below. Corner 0 is above left, 1 above right, 2
    // below left and 3 below right. Here right times below is 100 * 100, the largest of the four
    // areas, so 3 wins.
    EXPECT_EQ(largestQuadrantCorner({10, 100, 10, 100}), 3);
    EXPECT_EQ(largestQuadrantCorner({100, 10, 10, 100}), 2);
    EXPECT_EQ(largestQuadrantCorner({10, 100, 100, 10}), 1);
}

TEST(BalloonLayout, CornerChoice)
{
    struct Case
    {
        BalloonRoom room;
        QSize panel;
        int preferred, corner;
    };
    // A corner fits when its two sides have room for the panel. The search starts at the preferred
    // corner and wraps from 3 to 0. In the last case nothing fits 200 x 100, so the areas decide:
    // 150 * 90 = 13500 for corner 0 beats 12000 for corner 2, although 2 was preferred.
    const Case cases[] = {
        {{300, 300, 300, 300}, QSize(200, 100), 0, 0}, {{300, 300, 300, 300}, QSize(200, 100), 3, 3},
        {{10, 500, 500, 500}, QSize(200, 100), 0, 1}, // no room on the left
        {{10, 500, 10, 500}, QSize(200, 100), 0, 3},  // near the top-left corner
        {{500, 10, 500, 10}, QSize(200, 100), 3, 0},  // near the bottom-right: above and left
        {{500, 500, 10, 500}, QSize(200, 100), 1, 2}, // cyclic order goes on from the preferred
        {{150, 100, 90, 80}, QSize(200, 100), 2, 0},  // nothing fits: largest quadrant
    };
    for (const Case &c : cases)
        EXPECT_EQ(chooseBalloonCorner(c.room, c.panel, c.preferred), c.corner) << c.preferred;
}

TEST(BalloonLayout, WindowGeometry)
{
    const QSize panel(200, 60);
    // The window is one pixel wider than the panel, and 19 pixels taller when it sits above the
    // tip or 23 when below.
    EXPECT_EQ(balloonWindowSize(0, panel), QSize(201, 79));
    EXPECT_EQ(balloonWindowSize(2, panel), QSize(201, 83));
    // The same additions would give 11 x 20 for this tiny panel; the result of 41 x 22 shows that
    // the window has a minimum size.
    EXPECT_EQ(balloonWindowSize(1, QSize(10, 1)), QSize(41, 22));
    const QPoint tip(500, 400);
    // For corners 0 and 2 the tip is 181 pixels from the left of a window 201 wide; for 1 and 3 it
    // is 20 from the left. Windows above the tip end at its y, while those below start 2 pixels
    // higher than it.
    EXPECT_EQ(balloonWindowPos(0, tip, QSize(201, 79)), QPoint(500 - 181, 400 - 79));
    EXPECT_EQ(balloonWindowPos(1, tip, QSize(201, 79)), QPoint(480, 321));
    EXPECT_EQ(balloonWindowPos(2, tip, QSize(201, 83)), QPoint(319, 398));
    EXPECT_EQ(balloonWindowPos(3, tip, QSize(201, 83)), QPoint(480, 398));
    const QRect control(100, 100, 80, 20);
    // The tip goes to the control's corner of the same number. For corner 3 that is 100 + 80 and
    // 100 + 20, one pixel past what QRect::bottomRight() would return. An empty control rectangle
    // makes the given point count instead.
    EXPECT_EQ(balloonTip(0, QPoint(), control), QPoint(100, 100));
    EXPECT_EQ(balloonTip(3, QPoint(), control), QPoint(180, 120));
    EXPECT_EQ(balloonTip(1, QPoint(7, 8), QRect()), QPoint(7, 8));
    // The tip of the pointer belongs to the shape, the far corner of the pointer side does not.
    const QRegion shape = balloonShape(0, QSize(201, 79));
    EXPECT_TRUE(shape.contains(QPoint(180, 77)));
    EXPECT_FALSE(shape.contains(QPoint(5, 75)));
}

namespace {

std::unique_ptr<QWidget> controlAt(QPoint pos)
{
    // A frameless top-level window has no title bar to shift it, so its geometry can be compared
    // with global positions. The caller owns the widget; the tests declare it before the hint
    // control, so it is destroyed after it.
    auto w = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    w->setGeometry(QRect(pos, QSize(80, 20)));
    w->show();
    return w;
}

} // namespace

TEST(THintBalloon, ErrorBalloonOnAControl)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    auto control = controlAt(screen.center());
    THintBalloonControl hint;
    // The duration is far longer than the test needs, so that the click further down is what
    // closes the balloon.
    hint.SetDuration(5000);
    hint.SetAnimationSpeed(50);
    THintBalloon *balloon = hint.ShowTextHintBalloon(
        1, QStringLiteral("Problema !"), QStringLiteral("Numarul facturii exista deja in baza de date."), 300,
        10, 10, control.get(), 0);
    ASSERT_EQ(hint.LastBalloon(), balloon);
    EXPECT_TRUE(balloon->isVisible());
    EXPECT_EQ(balloon->corner(), 0);
    ASSERT_NE(balloon->iconLabel(), nullptr);
    ASSERT_NE(balloon->titleLabel(), nullptr);
    // The margin is 10 pixels. The title starts at 34 = 10 + 16 for the icon + 8 for the gap, and
    // the text gets 300 - 2 * 10 = 280.
    EXPECT_EQ(balloon->iconLabel()->geometry(), QRect(10, 10, 16, 16));
    EXPECT_EQ(balloon->titleLabel()->pos(), QPoint(34, 12));
    EXPECT_EQ(balloon->textLabel()->width(), 280);
    // The pointer's tip sits on the control's top-left corner.
    const QPoint tip = balloon->pos() + QPoint(balloon->width() - 20, balloon->height());
    EXPECT_EQ(tip, control->mapToGlobal(QPoint(0, 0)));
    // Lets the opening animation run before the picture is taken.
    QTest::qWait(80);
    saveRendered(balloon->grab().toImage(), QStringLiteral("balloon_error"));
    QTest::mouseClick(balloon->textLabel(), Qt::LeftButton);
    // The closing needs the event loop, so the result is polled rather than read straight after
    // the click.
    QTRY_VERIFY(hint.LastBalloon() == nullptr);
}

TEST(THintBalloon, NoTitleTextBelowTheIcon)
{
    THintBalloonControl hint;
    hint.SetAnimationType(THintBalloonAnimationType::batNone);
    // The balloon is deleted after it closes. QPointer then turns null, where a raw pointer would
    // dangle.
    QPointer<THintBalloon> balloon =
        hint.ShowTextHintBalloon(0, QString(), QStringLiteral("Salvare reusita."), 300, 300, 300, nullptr, 3);
    EXPECT_EQ(balloon->titleLabel(), nullptr);
    // Without a title the text moves under the icon: the icon ends at 10 + 16 = 26 and the gap
    // adds 8.
    EXPECT_EQ(balloon->textLabel()->y(), 26 + 8);
    EXPECT_EQ(balloon->corner(), 3);
    EXPECT_EQ(balloon->pos(), QPoint(300 - 20, 300 - 2));
    saveRendered(balloon->grab().toImage(), QStringLiteral("balloon_info_no_title"));
    // Duration 0: the balloon stays until it is clicked.
    QTest::qWait(150);
    ASSERT_FALSE(balloon.isNull());
    EXPECT_TRUE(balloon->isVisible());
    balloon->close();
    QTRY_VERIFY(balloon.isNull());

    // Icon number 7 gives no icon, so with no title either the text moves up to the margin at (10,
    // 10).
    QPointer<THintBalloon> plain =
        hint.ShowTextHintBalloon(7, QString(), QStringLiteral("x"), 300, 300, 300, nullptr, 0);
    EXPECT_EQ(plain->iconLabel(), nullptr);
    EXPECT_EQ(plain->textLabel()->pos(), QPoint(10, 10));
    plain->close();
}

TEST(THintBalloon, ControlNearTheBottomRightCorner)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The control ends about 10 pixels from the screen's right and bottom edges. The preferred
    // corner 3 therefore has no room, and the cyclic search goes on to corner 0, above and to the
    // left.
    auto control = controlAt(screen.bottomRight() - QPoint(90, 30));
    THintBalloonControl hint;
    hint.SetAnimationType(THintBalloonAnimationType::batWipeLeftToRight);
    hint.SetAnimationSpeed(30);
    QPointer<THintBalloon> balloon = hint.ShowTextHintBalloon(
        2, QStringLiteral("Atentie !"), QStringLiteral("Data documentului"), 300, 0, 0, control.get(), 3);
    EXPECT_EQ(balloon->corner(), 0);
    EXPECT_LT(balloon->geometry().bottom(), control->geometry().top());
    EXPECT_LT(balloon->geometry().left(), control->geometry().left());
    QTest::qWait(60);
    saveRendered(balloon->grab().toImage(), QStringLiteral("balloon_warning_corner"));
    balloon->close();
}

TEST(THintBalloon, TimedClose)
{
    THintBalloonControl hint;
    hint.SetAnimationSpeed(0);
    std::vector<SteppedTicker *> tickers;
    // The hint control calls this for a ticker when it shows a balloon. The vector only observes
    // the tickers, and the test uses them while their balloon still exists.
    hint.SetCloseTickers([&tickers]() {
        tickers.push_back(new SteppedTicker);
        return tickers.back();
    });

    hint.SetDuration(120);
    QPointer<THintBalloon> balloon = hint.ShowTextHintBalloon(
        0, QStringLiteral("Informatie !"), QStringLiteral("Gata."), 300, 200, 200, nullptr, 0);
    ASSERT_EQ(tickers.size(), 1u);
    EXPECT_TRUE(tickers[0]->isActive());
    EXPECT_EQ(tickers[0]->interval(), 120);
    EXPECT_TRUE(tickers[0]->singleShot());
    // Gives events a chance to run before the ticker is stepped: a balloon closed by some other
    // timer or event could fail the checks below.
    QCoreApplication::processEvents();
    ASSERT_FALSE(balloon.isNull()) << "nothing but its ticker closes it";
    EXPECT_TRUE(balloon->isVisible());
    EXPECT_TRUE(tickers[0]->step());
    EXPECT_FALSE(balloon->isVisible());
    // processEvents does not reliably carry out a deleteLater made outside a running event loop,
    // so the deferred deletions are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(balloon.isNull());
    EXPECT_EQ(hint.LastBalloon(), nullptr);

    // Duration 0: the ticker never starts, the balloon stays until something closes it.
    hint.SetDuration(0);
    QPointer<THintBalloon> staying = hint.ShowTextHintBalloon(
        0, QStringLiteral("Informatie !"), QStringLiteral("Gata."), 300, 200, 200, nullptr, 0);
    ASSERT_EQ(tickers.size(), 2u);
    // Stepping a ticker that was not started reports false and leaves the balloon open.
    EXPECT_FALSE(tickers[1]->step());
    EXPECT_TRUE(staying->isVisible());
    staying->close();
}

TEST(THintBalloon, LongTextEndsInAScrollBox)
{
    THintBalloonControl hint;
    hint.SetAnimationType(THintBalloonAnimationType::batNone);
    // 400 sentences of 37 characters make 14800 characters, far too tall for a screen at a width
    // of 300.
    QString text;
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("Consumatorul are facturi neachitate. ");
    QPointer<THintBalloon> balloon =
        hint.ShowTextHintBalloon(1, QStringLiteral("Problema !"), text, 300, 400, 300, nullptr, 0);
    ASSERT_NE(balloon->scrollBox(), nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_LE(balloon->height(), screen.height());
    EXPECT_TRUE(screen.contains(balloon->geometry()));
    QScrollArea *box = balloon->scrollBox();
    // Content taller than its box is what gives the scroll bar a range to move in.
    EXPECT_GT(box->widget()->height(), box->height());
    EXPECT_LE(box->widget()->width(), box->viewport()->width()) << "no horizontal bar over the last line";
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 before the margin of 10.
    EXPECT_GE(box->widget()->height(), balloon->textLabel()->geometry().bottom() + 1 + 10)
        << "the last line keeps its margin when scrolled to the end";
    QTest::qWait(20);
    const QImage top = balloon->grab().toImage();
    saveRendered(top, QStringLiteral("balloon_scroll"));
    // The outline shows along the bottom edge (the tail is above: the balloon sits below the point).
    EXPECT_EQ(top.pixelColor(top.width() / 2, top.height() - 1), QColor(Qt::black));
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
    saveRendered(balloon->grab().toImage(), QStringLiteral("balloon_scroll_end"));
    balloon->close();
}

TEST(THintBalloon, ClosesWhenItsFormLosesTheFocus)
{
    QWidget form;
    form.resize(300, 200);
    auto *edit = new QWidget(&form);
    edit->setGeometry(20, 20, 100, 24);
    form.show();
    THintBalloonControl hint;
    hint.SetDuration(0); // stays until something closes it
    hint.SetAnimationSpeed(0);
    QPointer<THintBalloon> balloon = hint.ShowTextHintBalloon(
        1, QStringLiteral("Problema !"), QStringLiteral("Codul nu este valid."), 300, 0, 0, edit, 0);
    ASSERT_FALSE(balloon.isNull());
    QTest::qWait(20);
    EXPECT_TRUE(balloon->isVisible());
    QEvent deactivate(QEvent::WindowDeactivate);
    // The event goes to the form, not to the edit the balloon points at, so the balloon has to
    // follow the window its control belongs to. Sending it directly avoids depending on the
    // platform to change the active window.
    QApplication::sendEvent(&form, &deactivate);
    QTRY_VERIFY_WITH_TIMEOUT(balloon.isNull(), 1000);
}
