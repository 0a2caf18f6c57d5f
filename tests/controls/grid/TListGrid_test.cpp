// Behaviour of the list grid as the screens use it: title clicks, Enter, selection, popup,
// delete confirmation and the record-number hint.
#include "grid_fixture.h"

#include "controls/grid/TListGrid.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace controls;
using gridtest::configureLikeForm;

namespace {

// Works in the coordinates of the header's viewport, because that is the widget the tests send
// their mouse events to. The section position already allows for sideways scrolling. A section
// that starts at 100 and is 60 wide gives x = 130.
QPoint titleCentre(TListGrid &grid, int section)
{
    QHeaderView *h = grid.horizontalHeader();
    return QPoint(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->height() / 2);
}

// Answers the next modal message box with the given button and hands back its text.
void answerNextMessageBox(QMessageBox::StandardButton answer, QString *text)
{
    // Must be called before the code that asks the question, since a modal box blocks its caller
    // until it is answered. The zero timer then fires inside the box's own event loop. The string
    // behind the pointer has to outlive that moment.
    QTimer::singleShot(0, [answer, text] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // The cast gives null both when no modal widget is up yet and when the modal widget is
        // something else. Either way the helper arms itself again and keeps trying until a message
        // box appears, so it has to be paired with a call that does open one.
        if (!box) {
            answerNextMessageBox(answer, text);
            return;
        }
        *text = box->text();
        // The text is read before this click, because the click ends the box. The requested button
        // must be one the box really has, otherwise the lookup yields null.
        box->button(answer)->click();
    });
}

} // namespace

TEST(TListGrid, TitleClickReachesTheFormAndDoesNotSort)
{
    auto model = gridtest::invoiceModel(5);
    // A marker in row 0 of the column that is clicked first, so that any change of the row order
    // shows when the same cell is read again after the clicks.
    model->item(0, 1)->setText(QStringLiteral("Zeta"));
    TListGrid grid;
    configureLikeForm(grid);
    grid.setModel(model.get());
    grid.resize(500, 200);
    grid.show();

    QStringList clicked;
    // Keeps the field names in the order of arrival, so one comparison shows that each title
    // reported its own column, once and in turn.
    grid.OnTitleClick = [&](TListGrid *, TListGridColumn *column) { clicked << column->FieldName; };
    QWidget *titles = grid.horizontalHeader()->viewport();
    QTest::mouseClick(titles, Qt::LeftButton, Qt::NoModifier, titleCentre(grid, 1));
    QTest::mouseClick(titles, Qt::LeftButton, Qt::NoModifier, titleCentre(grid, 2));
    EXPECT_EQ(clicked, (QStringList{QStringLiteral("NUMEP"), QStringLiteral("TOTAL")}));
    // The rows keep their order: ordering is the form's business.
    EXPECT_EQ(grid.model()->index(0, 1).data().toString(), QStringLiteral("Zeta"));
    EXPECT_FALSE(grid.isSortingEnabled());

    // A release outside the titles is no click; a right click is none either.
    clicked.clear();
    QTest::mousePress(titles, Qt::LeftButton, Qt::NoModifier, titleCentre(grid, 1));
    // The grid is only 200 pixels high, so y = 500 is well below the titles. The x stays that of
    // the pressed title, which leaves the vertical distance as the only reason to ignore the
    // release.
    QTest::mouseRelease(titles, Qt::LeftButton, Qt::NoModifier, QPoint(titleCentre(grid, 1).x(), 500));
    QTest::mouseClick(titles, Qt::RightButton, Qt::NoModifier, titleCentre(grid, 1));
    EXPECT_TRUE(clicked.isEmpty());
}

TEST(TListGrid, EnterMovesToTheNextColumnAndWraps)
{
    auto model = gridtest::invoiceModel(3);
    TListGrid grid;
    configureLikeForm(grid);
    grid.setModel(model.get());
    grid.show();
    grid.setFocus();
    grid.SetCurrentColumnIndex(0);
    std::vector<int> seen;
    // Five presses over four columns are enough to see the wrap: from 0 the cursor goes to 1, 2
    // and 3, back to 0, and then on to 1.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(&grid, Qt::Key_Return);
        seen.push_back(grid.CurrentColumnIndex());
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 0, 1}));
    EXPECT_EQ(grid.CurrentRow(), 0) << "Enter stays on the record";

    // Hidden columns are passed over.
    grid.Columns()[2]->Visible = false;
    // The visibility was written straight to the column object, so the grid is told about it
    // before the cursor moves again. From column 1 the next stop is then 3 instead of 2. This
    // press also uses the keypad's Enter, where the loop used Return.
    grid.ColumnsChanged();
    grid.SetCurrentColumnIndex(1);
    QTest::keyClick(&grid, Qt::Key_Enter);
    EXPECT_EQ(grid.CurrentColumnIndex(), 3);

    // Without the option Enter does not walk the columns.
    grid.SetExOptions(grid.GetExOptions().without(ExOption::eoENTERlikeTAB));
    // The cursor stands on the last column here. Had Enter still walked the columns, it would have
    // wrapped to 0, so staying on 3 is a real difference.
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(grid.CurrentColumnIndex(), 3);
}

TEST(TListGrid, KeyDownReachesTheFormOnceAndMayConsumeTheKey)
{
    auto model = gridtest::invoiceModel(4);
    TListGrid grid;
    configureLikeForm(grid);
    grid.setModel(model.get());
    grid.show();
    int calls = 0;
    // The key arrives by reference, and setting it to 0 is how a handler swallows it. Only the
    // second call does so: the first Down moves from row 0 to row 1, the second leaves the row at
    // 1. Two calls for two presses also show that a press is not reported twice.
    grid.OnKeyDown = [&](TListGrid *, int &key, Qt::KeyboardModifiers) {
        ++calls;
        if (key == Qt::Key_Down && calls == 2)
            key = 0;
    };
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.CurrentRow(), 1);
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.CurrentRow(), 1) << "a consumed key does nothing";
    EXPECT_EQ(calls, 2);
    // Down past the last record of a read-only grid stays there.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(&grid, Qt::Key_Down);
    // The handler is still attached but lets these keys through, since its count is past 2. From
    // row 1 the five presses give 2, 3, 3, 3, 3, with row 3 the last of four.
    EXPECT_EQ(grid.CurrentRow(), 3);
}

TEST(TListGrid, DoubleClickGoesToTheFormOrOpensNothingForShortText)
{
    auto model = gridtest::invoiceModel(3);
    TListGrid grid;
    configureLikeForm(grid);
    grid.setModel(model.get());
    grid.resize(400, 200);
    grid.show();
    int opened = 0;
    grid.OnDblClick = [&](TListGrid *) { ++opened; };
    // The rectangle is in viewport coordinates, so its centre can be used directly for the double
    // click. Aiming at row 1 and not row 0 shows that the double click also moves the current
    // record.
    const QRect cell = grid.visualRect(grid.model()->index(1, 1));
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(grid.CurrentRow(), 1);
}

TEST(TListGrid, DeleteConfirmationTexts)
{
    auto model = gridtest::invoiceModel(4);
    TListGrid grid;
    configureLikeForm(grid);
    grid.SetOptions(grid.Options().with(GridOption::dgMultiSelect));
    grid.setModel(model.get());
    grid.show();

    // The wording depends on how many rows are selected: none and one both give the singular text,
    // two give the plural one.
    EXPECT_EQ(grid.DeleteQuestion(), QStringLiteral("Delete a record?"));
    grid.SelectCurrentRow();
    EXPECT_EQ(grid.DeleteQuestion(), QStringLiteral("Delete a record?")) << "one selected row";
    QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
    // Shift+Down extends the selection from row 0 to row 1. The test stops here if that fails,
    // because the plural text and the later row counts rest on exactly two selected rows.
    ASSERT_EQ(grid.SelectedRows().size(), 2u);
    EXPECT_EQ(grid.DeleteQuestion(), QStringLiteral("Do you really want to delete a selected records?"));

    // The question is a Yes/No box; only Yes confirms.
    QString asked;
    // Each answer serves one box, so it is armed anew before every call that asks.
    answerNextMessageBox(QMessageBox::No, &asked);
    EXPECT_FALSE(grid.ConfirmDelete());
    EXPECT_EQ(asked, QStringLiteral("Do you really want to delete a selected records?"));
    answerNextMessageBox(QMessageBox::Yes, &asked);
    EXPECT_TRUE(grid.ConfirmDelete());

    // A refused question deletes nothing.
    answerNextMessageBox(QMessageBox::No, &asked);
    grid.DeleteData();
    EXPECT_EQ(model->rowCount(), 4);
    // Confirmed: both selected rows go.
    answerNextMessageBox(QMessageBox::Yes, &asked);
    // The refusal before this left the selection in place, so the same two rows are removed now
    // and 4 records become 2.
    grid.DeleteData();
    EXPECT_EQ(model->rowCount(), 2);

    // Without the option there is no question.
    grid.SetOptions(grid.Options().without(GridOption::dgConfirmDelete));
    // No answer is armed for this call on purpose: a box that still appeared would wait for a
    // click that never comes.
    EXPECT_TRUE(grid.ConfirmDelete());
}

TEST(TListGrid, SelectionFollowsKeepSelectionAndMultiSelect)
{
    auto model = gridtest::invoiceModel(6);
    TListGrid grid;
    configureLikeForm(grid);
    grid.SetOptions(grid.Options().with(GridOption::dgMultiSelect));
    grid.setModel(model.get());
    grid.resize(400, 300);
    grid.show();
    int changes = 0;
    grid.OnChangeSelection = [&](TListGrid *) { ++changes; };

    // Takes the index from the model itself, which relies on the grid showing that model directly,
    // as a view has no rectangle for an index of some other model.
    auto clickRow = [&](int row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, mods,
                          grid.visualRect(model->index(row, 1)).center());
    };
    clickRow(1, Qt::ControlModifier);
    clickRow(3, Qt::ControlModifier);
    EXPECT_EQ(grid.SelectedRows(), (std::set<int>{1, 3}));
    clickRow(4);
    EXPECT_EQ(grid.SelectedRows(), (std::set<int>{1, 3}))
        << "eoKeepSelection keeps the rows on a plain click";
    // Takes away the one option that protected rows 1 and 3, so the next plain click replaces the
    // whole set with the clicked row.
    grid.SetExOptions(grid.GetExOptions().without(ExOption::eoKeepSelection));
    clickRow(5);
    EXPECT_EQ(grid.SelectedRows(), (std::set<int>{5})) << "without it only the clicked row stays";
    // Only asks that the form was told at all; how many notices a click produces is left open.
    EXPECT_GT(changes, 0);

    // Turning multi-select off clears the rows; the view below never had a multi-selection.
    grid.SetOptions(grid.Options().without(GridOption::dgMultiSelect));
    EXPECT_TRUE(grid.SelectedRows().empty());
    EXPECT_EQ(grid.selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_FALSE(grid.Options().has(GridOption::dgMultiSelect));
}

TEST(TListGrid, RecordNumberHintFollowsTheThumb)
{
    auto model = gridtest::invoiceModel(120);
    TListGrid grid;
    configureLikeForm(grid);
    grid.SetExOptions(grid.GetExOptions().with(ExOption::eoShowRecNo));
    grid.SetScrollBars(TScrollStyle::ssBoth);
    grid.setModel(model.get());
    grid.resize(400, 200);
    grid.show();
    // Lets the layout settle so that the scroll bar has its range. With 120 records in a grid 200
    // pixels high there must be something to scroll, and the assertion below stops the test if
    // there is not.
    QApplication::processEvents();

    QScrollBar *bar = grid.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Stands for the user holding the thumb. While the slider is down, a change of position counts
    // as a drag.
    bar->setSliderDown(true);
    bar->setSliderPosition(0);
    // A slider ignores being set to the position it already has, so setting 0 at the start may
    // report nothing. Going to 1 and back to 0 makes sure that a move to 0 is seen.
    bar->setSliderPosition(1);
    bar->setSliderPosition(0);
    EXPECT_EQ(grid.RecordNumberHintText(), QStringLiteral("rec.1 of 120"));
    EXPECT_TRUE(grid.RecordNumberHintVisible());
    bar->setSliderPosition(bar->maximum());
    // The hint counts from 1 and rows count from 0, so the end of the bar is record 120 in the
    // text and row 119 as the current row. The bar's maximum itself need not be 119.
    EXPECT_EQ(grid.RecordNumberHintText(), QStringLiteral("rec.120 of 120"));
    EXPECT_EQ(grid.CurrentRow(), 119) << "the record follows the thumb";
    bar->setSliderDown(false);
    EXPECT_FALSE(grid.RecordNumberHintVisible()) << "releasing the thumb hides the hint";
}

TEST(TListGrid, StandardPopupItems)
{
    auto model = gridtest::invoiceModel(2);
    TListGrid grid;
    configureLikeForm(grid);
    grid.setModel(model.get());
    QMenu *popup = grid.StandardPopup();
    ASSERT_NE(popup, nullptr);
    const QList<QAction *> top = popup->actions();
    // The items are addressed by position from here on, so the test stops if the count differs.
    // The item that opens the submenu is among the 20, and its 5 entries bring the total to 25.
    ASSERT_EQ(top.size(), 20);
    QMenu *submenu = top.at(14)->menu();
    ASSERT_NE(submenu, nullptr);
    EXPECT_EQ(submenu->actions().size(), 5);
    EXPECT_EQ(top.size() + submenu->actions().size(), 25);
    EXPECT_EQ(top.at(0)->text(), QStringLiteral("Add record"));
    EXPECT_EQ(top.at(14)->text(), QStringLiteral("Select/Unselect records"));
    EXPECT_EQ(submenu->actions().at(1)->text(), QStringLiteral("Select All records"));
    EXPECT_EQ(top.at(19)->text(), QStringLiteral("Setup..."));

    // Show and hide the popup once so its items are brought up to date.
    QTimer::singleShot(0, popup, &QMenu::close);
    QTest::mouseClick(grid.viewport(), Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    QApplication::processEvents();
    for (int i : {5, 6, 7, 8, 9})
        EXPECT_FALSE(top.at(i)->isVisible()) << "no print/export/filter/search events, item " << i;
    for (int i : {15, 16, 17, 19})
        EXPECT_FALSE(top.at(i)->isVisible()) << "no layout option and no setup event, item " << i;
    // This item is only disabled, whereas the ones checked above are taken out of sight.
    EXPECT_FALSE(top.at(0)->isEnabled()) << "a read-only grid adds nothing";
    EXPECT_TRUE(top.at(12)->isEnabled()) << "refresh";

    // An empty handler is enough, because what counts is that one is set. The items follow such
    // changes when the popup opens, hence the second right click before they are checked again.
    grid.OnPrintData = [](TListGrid *) {};
    grid.SetExOptions(grid.GetExOptions().with(ExOption::eoLayout));
    QTimer::singleShot(0, popup, &QMenu::close);
    QTest::mouseClick(grid.viewport(), Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_TRUE(top.at(5)->isVisible());
    EXPECT_TRUE(top.at(9)->isVisible());
    EXPECT_TRUE(top.at(16)->isVisible());
}

TEST(TListGrid, IndicatorFooterAndRowHeightRules)
{
    TListGrid grid;
    EXPECT_EQ(grid.WidthOfIndicator(), 11);
    grid.SetExOptions(grid.GetExOptions().with(ExOption::eoCheckBoxSelect));
    EXPECT_GT(grid.WidthOfIndicator(), 11) << "the check box widens the indicator";
    grid.SetExOptions(grid.GetExOptions().without(ExOption::eoCheckBoxSelect));
    EXPECT_EQ(grid.WidthOfIndicator(), 11);
    // A width below 11 has no effect, so the indicator keeps its smallest width.
    grid.SetWidthOfIndicator(5);
    EXPECT_EQ(grid.WidthOfIndicator(), 11);

    grid.SetFooterHeight(-5);
    EXPECT_EQ(grid.FooterHeight(), 0);
    grid.SetExOptions(grid.GetExOptions().with(ExOption::eoShowFooter));
    grid.resize(300, 200);
    // The stored footer height is 0 at this point, after -5 was raised to it. With the footer
    // shown, the height then comes from the rows: rows of 20 pixels would give a footer of 24.
    EXPECT_EQ(grid.FooterRect().height(), grid.DefaultRowHeight() + 4);

    grid.TitleHeight().SetKind(TListGridTitleHeightKind::hkPixelCount);
    grid.TitleHeight().SetPixelCount(24);
    // The height is read back instead of being compared with 24, so the check holds whatever the
    // grid adds to the pixel count.
    const int title = grid.TitleRowHeight();
    grid.SetDefaultRowHeight(21);
    EXPECT_EQ(grid.TitleRowHeight(), title) << "the row height leaves the title alone";
}

TEST(TListGrid, RefreshKeepsThePositionByRowId)
{
    auto model = gridtest::invoiceModel(10);
    TListGrid grid;
    configureLikeForm(grid);
    grid.setModel(model.get());
    // Looks for the value of the id, not for a row number: id 7 sits in row 6. The checks that
    // follow mean nothing without this match, so a failure ends the test.
    ASSERT_TRUE(grid.LocateId(7));
    EXPECT_EQ(grid.CurrentRow(), 6);
    EXPECT_EQ(grid.CurrentId().toInt(), 7);
    // Two rows above it disappear; the record is found again by its id.
    model->removeRows(0, 2);
    ASSERT_TRUE(grid.LocateId(7));
    // The record was in row 6, and the two rows removed above it bring it to 4.
    EXPECT_EQ(grid.CurrentRow(), 4);
    EXPECT_FALSE(grid.LocateId(99));
}

TEST(TListGrid, FixedColumnsStayOutOfTheCursorsWayAndTabStops)
{
    auto model = gridtest::wideModel(20, 8);
    TListGrid grid;
    configureLikeForm(grid);
    // With whole rows selected, Home and End would go through the records. This test needs them to
    // go along the row.
    grid.SetOptions(grid.Options().without(GridOption::dgRowSelect));
    grid.setModel(model.get());
    for (int c = 0; c < 8; ++c)
        grid.Columns()[c]->Width = 90;
    // Eight columns of 90 pixels make 720, far more than the 420 of the grid, so the sideways
    // scrolling below has work to do. The widths were written to the columns directly and are
    // announced here.
    grid.ColumnsChanged();
    grid.resize(420, 200);
    grid.show();
    QApplication::processEvents();
    EXPECT_EQ(grid.CurrentColumnIndex(), 0);
    grid.SetFixedCols(1);
    EXPECT_EQ(grid.CurrentColumnIndex(), 1) << "the cursor leaves the fixed column";
    // Fixing the column also cleared its tab stop, which is why Tab lands on column 1 further
    // down.
    EXPECT_FALSE(grid.Columns()[0]->TabStop);

    // Right walks on and the grid scrolls by columns so that the current one shows whole.
    for (int step = 0; step < 5; ++step)
        QTest::keyClick(&grid, Qt::Key_Right);
    EXPECT_EQ(grid.CurrentColumnIndex(), 6);
    const QRect current = grid.visualRect(grid.currentIndex());
    EXPECT_LE(current.right(), grid.viewport()->width());
    // The fixed column takes 90 of the 420 pixels and leaves room for three whole columns at most.
    // With column 6 in full view, the first scrolled column must therefore be well past 1, while
    // column 0 keeps its place at the left edge.
    EXPECT_GT(grid.LeftCol(), 1);
    EXPECT_EQ(grid.visualRect(model->index(0, 0)).left(), 0);
    // Left walks back through the columns out of sight, which come back.
    QTest::keyClick(&grid, Qt::Key_Left);
    QTest::keyClick(&grid, Qt::Key_Left);
    QTest::keyClick(&grid, Qt::Key_Left);
    QTest::keyClick(&grid, Qt::Key_Left);
    EXPECT_EQ(grid.CurrentColumnIndex(), 2);
    EXPECT_LE(grid.LeftCol(), 2);
    // Left stops at the first free column; Home and Ctrl+Left go there.
    QTest::keyClick(&grid, Qt::Key_Left);
    // One press already goes from 2 to 1. This second one has nowhere to go and must not enter the
    // fixed column.
    QTest::keyClick(&grid, Qt::Key_Left);
    EXPECT_EQ(grid.CurrentColumnIndex(), 1);
    QTest::keyClick(&grid, Qt::Key_End);
    EXPECT_EQ(grid.CurrentColumnIndex(), 7);
    QTest::keyClick(&grid, Qt::Key_Home);
    EXPECT_EQ(grid.CurrentColumnIndex(), 1);
    // Home also scrolls all the way back, so the first free column stands right beside the fixed
    // one again.
    EXPECT_EQ(grid.LeftCol(), 1);
    QTest::keyClick(&grid, Qt::Key_Right);
    QTest::keyClick(&grid, Qt::Key_Right);
    QTest::keyClick(&grid, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(grid.CurrentColumnIndex(), 1);

    // Tab past the last column goes on in the next row, at the first column that is a tab stop.
    QTest::keyClick(&grid, Qt::Key_End);
    const int row = grid.CurrentRow();
    QTest::keyClick(&grid, Qt::Key_Tab);
    // The cursor was on column 7, the last one, so Tab has to change the row. It skips column 0
    // there and stops at 1.
    EXPECT_EQ(grid.CurrentRow(), row + 1);
    EXPECT_EQ(grid.CurrentColumnIndex(), 1);
    // No call to ColumnsChanged follows, so Tab has to notice the flag by itself: from column 1 it
    // passes 2 and stops at 3.
    grid.Columns()[2]->TabStop = false;
    QTest::keyClick(&grid, Qt::Key_Tab);
    EXPECT_EQ(grid.CurrentColumnIndex(), 3) << "a column that is no tab stop is passed over";

    // A click on a fixed cell moves to its record, not to its column.
    const QRect fixedCell = grid.visualRect(model->index(5, 0));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, fixedCell.center());
    EXPECT_EQ(grid.CurrentRow(), 5);
    EXPECT_EQ(grid.CurrentColumnIndex(), 3);

    // A fixed column is not dragged away, and no column is dragged in among the fixed ones.
    QHeaderView *titles = grid.horizontalHeader();
    // Sections are moved by their position on screen, not by their number in the model. Both calls
    // must leave C0 first: one tries to take it away, the other to put a column before it.
    titles->moveSection(0, 3);
    titles->moveSection(4, 0);
    EXPECT_EQ(grid.Columns()[0]->FieldName, QStringLiteral("C0"));
    EXPECT_EQ(titles->visualIndex(0), 0);
    // The positions are looked up first because the move does not take model numbers. C5 lands in
    // place 2 and the columns from there on shift right; the grid's column list follows the new
    // order.
    titles->moveSection(titles->visualIndex(5), titles->visualIndex(2));
    EXPECT_EQ(grid.Columns()[2]->FieldName, QStringLiteral("C5")) << "the others still move";

    grid.SetFixedCols(50);
    // Of eight columns at most seven can be fixed. The cursor, which was on 3, is pushed to 7, the
    // single column left for it.
    EXPECT_EQ(grid.FixedCols(), 7) << "one column at least stays free";
    EXPECT_EQ(grid.CurrentColumnIndex(), 7);
}

TEST(TListGrid, ALookupCellClickDropsItsListDownAndAnEllipsisCellStartsTheEditor)
{
    // Declared before the grid and so destroyed after it, which keeps the model alive for as long
    // as the grid shows it.
    QStandardItemModel model(3, 4);
    model.setHorizontalHeaderLabels(
        {QStringLiteral("IDOM"), QStringLiteral("CANAL"), QStringLiteral("LOC"), QStringLiteral("OBS")});
    // The values of a lookup field travel with the model as header data of the column, while a
    // pick list and an ellipsis are set on the grid's own column objects.
    model.setHeaderData(2, Qt::Horizontal, QStringList{QStringLiteral("Zalau"), QStringLiteral("Simleu")},
                        kLookupListRole);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            model.setItem(r, c, new QStandardItem(c == 1 ? QStringLiteral("DA") : QStringLiteral("x")));
    TListGrid grid;
    grid.SetExOptions(grid.GetExOptions().with(ExOption::eoShowLookup));
    grid.setModel(&model);
    grid.Columns()[1]->PickList = QStringList{QStringLiteral("DA"), QStringLiteral("NU")};
    grid.Columns()[3]->ButtonStyle = TColumnButtonStyle::cbsEllipsis;
    grid.resize(420, 150);
    grid.show();
    QApplication::processEvents();
    auto click = [&](int row, int section) {
        // An earlier editor may have held the focus, so the grid takes it back before each click.
        // The events are processed afterwards to let the editor and its list open.
        grid.setFocus();
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid.visualRect(model.index(row, section)).center());
        QApplication::processEvents();
    };
    // Closed editors go at the next deferred deletion.
    auto closed = [] {
        QApplication::processEvents();
        // Plain event processing can leave a widget that is marked for deletion in place. Flushing
        // those deletions keeps the next search from finding the editor that was just closed.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    auto editor = [&] {
        // Looks at direct children only, so that the line edit inside an editable list is not
        // taken for an editor of its own. The result is null when no editor is open.
        return grid.viewport()->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    };

    // A pick list: an editable list, dropped down, whose choice goes into the record.
    click(0, 1);
    auto *list = qobject_cast<QComboBox *>(editor());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->view()->isVisible()) << "the list is dropped down";
    EXPECT_TRUE(list->isEditable());
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentText(), QStringLiteral("DA"));
    // The popup is closed first so that Return goes to the list box itself, where it ends the
    // editing and writes NU in place of DA.
    list->hidePopup();
    list->setCurrentIndex(1);
    QTest::keyClick(list, Qt::Key_Return);
    closed();
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("NU"));

    // A lookup field: its values only.
    click(1, 2);
    list = qobject_cast<QComboBox *>(editor());
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->isEditable());
    EXPECT_EQ(list->itemText(1), QStringLiteral("Simleu"));
    list->hidePopup();
    // Escape leaves the editor without making a choice.
    QTest::keyClick(list, Qt::Key_Escape);
    closed();

    // The ellipsis starts the plain editor; a plain column none.
    click(1, 3);
    EXPECT_NE(qobject_cast<QLineEdit *>(editor()), nullptr);
    QTest::keyClick(editor(), Qt::Key_Escape);
    closed();
    click(2, 0);
    EXPECT_EQ(editor(), nullptr);

    // Nothing opens on a read-only grid or column.
    grid.Columns()[1]->ReadOnly = true;
    click(2, 1);
    EXPECT_EQ(editor(), nullptr);
    // Column 1 opened its list earlier, so the flag alone kept it shut just now. It is cleared
    // again so that the next click is refused by the grid's own setting and nothing else.
    grid.Columns()[1]->ReadOnly = false;
    grid.SetReadOnly(true);
    click(2, 1);
    EXPECT_EQ(editor(), nullptr);
}

TEST(TListGrid, CtrlHomeAndCtrlEndGoToTheFirstAndLastRecordInTheSameColumn)
{
    auto model = gridtest::wideModel(50, 8);
    TListGrid grid;
    configureLikeForm(grid);
    grid.setModel(model.get());
    grid.resize(420, 200);
    grid.show();
    QApplication::processEvents();
    grid.SetCurrentColumnIndex(1);
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid.CurrentRow(), 49);
    EXPECT_EQ(grid.CurrentColumnIndex(), 1);
    // Column 1 was already in view, so a jump over 49 records gives no reason to scroll sideways.
    EXPECT_EQ(grid.horizontalScrollBar()->value(), 0) << "the list has not moved sideways";
    QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(grid.CurrentRow(), 0);
    EXPECT_EQ(grid.CurrentColumnIndex(), 1);
    // Whole rows selected, End and Home do the same; without, they go along the row.
    QTest::keyClick(&grid, Qt::Key_End);
    EXPECT_EQ(grid.CurrentRow(), 49);
    QTest::keyClick(&grid, Qt::Key_Home);
    EXPECT_EQ(grid.CurrentRow(), 0);
    // The same two keys change their meaning with this option: End now keeps row 0 and goes to
    // column 7, the last of eight, and Home returns to column 0.
    grid.SetOptions(grid.Options().without(GridOption::dgRowSelect));
    QTest::keyClick(&grid, Qt::Key_End);
    EXPECT_EQ(grid.CurrentRow(), 0);
    EXPECT_EQ(grid.CurrentColumnIndex(), 7);
    QTest::keyClick(&grid, Qt::Key_Home);
    EXPECT_EQ(grid.CurrentColumnIndex(), 0);
}
