// Dialogs open in the middle of the screen, also when they belong to the main menu's strip at
// the top of it.
#include "frame/forms/DialogCentring.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QWidget>

using namespace frame;

TEST(DialogCentring, TheMiddleOfTheFreeArea)
{
    struct Case
    {
        QRect free;
        QSize window;
        QPoint at;
    } cases[] = {
        {{0, 0, 1280, 1024}, {400, 300}, {440, 362}},
        {{0, 30, 1280, 994}, {400, 301}, {440, 376}},
        {{1280, 0, 1024, 768}, {1024, 768}, {1280, 0}},
        // Larger than the screen: the title bar stays on it.
        {{0, 0, 800, 600}, {1240, 860}, {0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CentredTopLeft(c.free, c.window), c.at) << c.window.width() << "x" << c.window.height();
}

TEST(DialogCentring, ADialogOfTheMenuStripOpensInTheMiddleOfTheScreen)
{
    DialogCentring centring;
    qApp->installEventFilter(&centring);
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget strip;
    strip.setGeometry(free.left(), free.top(), free.width(), 110);
    strip.show();
    QDialog dialog(&strip);
    dialog.resize(300, 200);
    for (int shown = 0; shown < 2; ++shown) {
        dialog.show();
        EXPECT_EQ(dialog.pos(),
                  CentredTopLeft(free, dialog.frameGeometry().size().expandedTo(dialog.size())));
        EXPECT_GT(dialog.pos().y(), strip.geometry().bottom()) << "over the strip";
        dialog.hide();
        // Moved meanwhile, it comes back to the middle when shown again.
        dialog.move(free.topLeft());
    }
    QWidget plain(&strip, Qt::Window);
    plain.move(free.topLeft());
    plain.show();
    EXPECT_EQ(plain.pos(), free.topLeft()); // windows other than dialogs stay where they are put
}

TEST(DialogCentring, AFormLargerThanTheScreenTakesItsFreeArea)
{
    struct Case
    {
        QRect free;
        QMargins frame;
        QSize wanted, minimum, fitted;
    } cases[] = {
        // The records screen as designed, at 1366x768 and 1024x768 with a title bar.
        {{0, 0, 1366, 768}, {4, 30, 4, 4}, {1240, 860}, {700, 500}, {1240, 734}},
        {{0, 0, 1024, 768}, {4, 30, 4, 4}, {1240, 860}, {700, 500}, {1016, 734}},
        // Held by the screen: the designed size.
        {{0, 0, 1366, 768}, {4, 30, 4, 4}, {768, 580}, {600, 400}, {768, 580}},
        // No frame: the whole free area.
        {{0, 40, 1024, 728}, {}, {1100, 700}, {400, 300}, {1024, 700}},
        // A minimum above the area wins; nothing smaller would show the form's controls.
        {{0, 0, 800, 600}, {}, {1240, 860}, {900, 500}, {900, 600}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FittedSize(c.free, c.frame, c.wanted, c.minimum), c.fitted)
            << c.free.width() << "x" << c.free.height() << " " << c.wanted.width() << "x" << c.wanted.height();
}
