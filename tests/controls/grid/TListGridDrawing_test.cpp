// What the list grid puts on the screen: row colours by screen position, two-level titles and
// picture cells. Each render is saved under rendered/ to be looked at.
#include "ControlsTestSupport.h"
#include "grid_fixture.h"

#include "controls/Colors.h"
#include "controls/grid/GridPaint.h"
#include "controls/grid/JpegCodec.h"
#include "controls/grid/ListGridHeader.h"
#include "controls/grid/TListGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>

using namespace controls;

namespace {

// The forms' options with gradient titles and wallpaper, so that fills show in the renders.
void configureForDrawing(TListGrid &grid)
{
    // The shared form settings come first and the gradients on top. Tests that compare plain cell
    // backgrounds set the wallpaper back to fdNone afterwards.
    gridtest::configureLikeForm(grid);
    grid.GridStyle().Gradient(TListGridStyle::Title).SetDirection(TListGridGradientDirection::fdTopToBottom);
    grid.GridStyle()
        .Gradient(TListGridStyle::Wallpaper)
        .SetDirection(TListGridGradientDirection::fdTopToBottom);
}

QRgb rgbOf(TColor color)
{
    // toQColor also resolves system colours such as clHighlight, and the result is opaque, so it
    // can be compared directly with a sampled pixel.
    return toQColor(color).rgb();
}

// Pixels of a rectangle darker than mid-grey: text, marks and lines.
int darkPixels(const QImage &image, const QRect &rect)
{
    int dark = 0;
    // QRect's right and bottom are the last pixels inside it, so both loops include them. The
    // rectangle has to lie within the image.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
    return dark;
}

// A pixel of a data cell away from its text: the right part of the cell, two pixels from the top.
QRgb cellBackground(TListGrid &grid, const QImage &viewport, int row, int section)
{
    // The section is the model column, so the right cell is found even when columns have been
    // moved. Coordinates are those of the viewport, so the image must be a grab of the viewport.
    const QRect cell = grid.visualRect(grid.model()->index(row, section));
    // The alpha byte is forced to 0xFF to match the opaque values of rgbOf.
    return viewport.pixel(cell.right() - 4, cell.top() + 2) | 0xFF000000u;
}

} // namespace

TEST(TListGridDrawing, TopVisibleRowTakesTheOddColourAfterScrolling)
{
    auto model = gridtest::invoiceModel(60);
    TListGrid grid;
    configureForDrawing(grid);
    grid.setModel(model.get());
    grid.resize(420, 220);
    grid.show();
    // A highlighted row would hide its own odd or even colour. Row 50 stays below the window for
    // each scroll position used here.
    grid.setCurrentIndex(model->index(50, 0)); // the highlighted row is out of sight
    const QRgb odd = rgbOf(grid.GridStyle().OddColor());
    const QRgb even = rgbOf(grid.GridStyle().EvenColor());
    // With equal colours the checks below would pass without proving anything.
    ASSERT_NE(odd, even);

    // Both even and odd positions are tried. Colours tied to the record number would pass for 0
    // and 2 but come out swapped for 1 and 7.
    for (int top : {0, 1, 2, 7}) {
        // The scroll bar counts whole rows, so its value is the number of the top row.
        grid.verticalScrollBar()->setValue(top);
        QApplication::processEvents();
        ASSERT_EQ(grid.TopRow(), top);
        const QImage shot = grid.viewport()->grab().toImage();
        if (top == 1)
            controls_test::saveRendered(grid.grab().toImage(), QStringLiteral("grid_rows_scrolled"));
        EXPECT_EQ(cellBackground(grid, shot, top, 1), odd) << "top row at record " << top + 1;
        EXPECT_EQ(cellBackground(grid, shot, top + 1, 1), even) << "second row at record " << top + 2;
        EXPECT_EQ(cellBackground(grid, shot, top + 2, 1), odd);
    }

    // gsNormal paints no alternating rows even when the colours differ.
    grid.GridStyle().SetStyle(TListGridStyleKind::gsNormal);
    // The wallpaper is switched off because its gradient would give neighbouring rows different
    // shades by itself.
    grid.GridStyle().Gradient(TListGridStyle::Wallpaper).SetDirection(TListGridGradientDirection::fdNone);
    QApplication::processEvents();
    const QImage plain = grid.viewport()->grab().toImage();
    EXPECT_EQ(cellBackground(grid, plain, grid.TopRow(), 1),
              cellBackground(grid, plain, grid.TopRow() + 1, 1));
}

TEST(TListGridDrawing, OwnColumnColourAndHighlightWinOverRowColours)
{
    auto model = gridtest::invoiceModel(10);
    TListGrid grid;
    configureForDrawing(grid);
    // The highlight must show even when the test window does not have the focus.
    grid.SetOptions(grid.Options().with(GridOption::dgAlwaysShowSelection));
    grid.setModel(model.get());
    // Red is the low byte and green the next, so 0x0000FFFF is full red and green without blue.
    grid.Columns()[2]->Color = 0x0000FFFF; // yellow
    grid.resize(420, 220);
    grid.show();
    grid.setCurrentIndex(model->index(3, 0));
    QApplication::processEvents();
    const QImage shot = grid.viewport()->grab().toImage();
    controls_test::saveRendered(grid.grab().toImage(), QStringLiteral("grid_highlight"));
    // The three rows cover both the odd and the even row colour, and the column's own colour has
    // to replace either.
    for (int row : {0, 1, 2})
        EXPECT_EQ(cellBackground(grid, shot, row, 2), qRgb(255, 255, 0)) << "row " << row;
    // Whole-row selection: every cell of the current row is highlighted, its own colour or not.
    for (int section = 0; section < 4; ++section)
        EXPECT_EQ(cellBackground(grid, shot, 3, section), rgbOf(clHighlight)) << "column " << section;
    // Without it only the current cell is.
    grid.SetOptions(grid.Options().without(GridOption::dgRowSelect));
    grid.setCurrentIndex(model->index(3, 1));
    QApplication::processEvents();
    const QImage cellOnly = grid.viewport()->grab().toImage();
    EXPECT_EQ(cellBackground(grid, cellOnly, 3, 1), rgbOf(clHighlight));
    EXPECT_NE(cellBackground(grid, cellOnly, 3, 3), rgbOf(clHighlight));
}

TEST(TListGridDrawing, TheTopRowShowsWholeAtTheEndOfTheList)
{
    auto model = gridtest::invoiceModel(100);
    TListGrid grid;
    configureForDrawing(grid);
    grid.setModel(model.get());
    grid.resize(420, 207);
    grid.show();
    QApplication::processEvents();
    // If the rows filled the viewport exactly, the top row would be whole at the end in any case,
    // and the test would show nothing. A change of font or row height can make another window
    // height necessary.
    ASSERT_NE(grid.viewport()->height() % grid.rowHeight(0), 0) << "the rows do not fill the list exactly";
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Ctrl+End" : "the thumb at the bottom");
        // Each way to the end starts from the first row, so the second run does not find the list
        // already scrolled by the first.
        QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
        if (byKey)
            QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
        else
            grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
        QApplication::processEvents();
        // rowAt(0) asks the view which row is at the top edge, and the result is then compared
        // with the grid's own TopRow.
        const int top = grid.rowAt(0);
        EXPECT_EQ(grid.rowViewportPosition(top), 0) << "the top row starts right under the titles";
        // Row 99 is the last of 100. With the top row aligned, the space left over lies below the
        // last row and cuts neither of them.
        EXPECT_LE(grid.rowViewportPosition(99) + grid.rowHeight(99), grid.viewport()->height())
            << "and the last row shows whole";
        EXPECT_EQ(grid.TopRow(), top);
    }
    const QImage shot = controls_test::renderAndSave(grid, QStringLiteral("grid_scrolled_to_the_end"));
    // The top row's text stands whole in its row: as much ink in its upper half as in another row's.
    const QPoint origin = grid.viewport()->mapTo(&grid, QPoint(0, 0));
    // The rectangle leaves out two pixels at the edges to keep clear of lines, and stops at half
    // the height, where a row pushed up under the titles would lose ink.
    auto inkInUpperHalf = [&](int row) {
        const QRect cell = grid.visualRect(model->index(row, 1)).translated(origin);
        return darkPixels(shot,
                          QRect(cell.left() + 2, cell.top() + 2, cell.width() - 4, cell.height() / 2 - 2));
    };
    EXPECT_GT(inkInUpperHalf(grid.TopRow()), 0);
    // The row two below has the same row colour, so the backgrounds do not add a difference to the
    // pixel counts.
    EXPECT_EQ(inkInUpperHalf(grid.TopRow()), inkInUpperHalf(grid.TopRow() + 2))
        << "records 9x differ in one digit at most, drawn from the same top";
}

TEST(TListGridDrawing, AFixedColumnStaysInPlaceWhileTheOthersScrollSideways)
{
    auto model = gridtest::wideModel(20, 8);
    TListGrid grid;
    configureForDrawing(grid);
    grid.GridStyle().Gradient(TListGridStyle::Wallpaper).SetDirection(TListGridGradientDirection::fdNone);
    grid.setModel(model.get());
    // Eight columns of 90 need at least 720 pixels, more than the first window width of 420 and
    // the later 620, so there is something to scroll in both.
    for (int c = 0; c < 8; ++c)
        grid.Columns()[c]->Width = 90;
    grid.ColumnsChanged();
    grid.SetFixedCols(1);
    grid.resize(420, 200);
    grid.show();
    QApplication::processEvents();
    const int extent = 90 + grid.GridLineWidth();
    // LeftCol is the first scrolling column. With column 0 fixed it starts at 1, not 0.
    EXPECT_EQ(grid.LeftCol(), 1);
    const QRect fixedBefore = grid.visualRect(model->index(2, 0));
    EXPECT_EQ(fixedBefore.left(), 0);
    const QImage before = grid.viewport()->grab().toImage();
    // The titles are drawn in the header's own viewport, so they need a picture of their own.
    const QImage titlesBefore = grid.horizontalHeader()->viewport()->grab().toImage();
    // The fixed column has the fixed colour, the others the row colours.
    EXPECT_EQ(cellBackground(grid, before, 2, 0), rgbOf(grid.FixedColor()));
    EXPECT_NE(cellBackground(grid, before, 2, 1), rgbOf(grid.FixedColor()));
    EXPECT_EQ(cellBackground(grid, before, 0, 0), rgbOf(grid.FixedColor()))
        << "the current row's fixed cell too";

    QScrollBar *bar = grid.horizontalScrollBar();
    // Without a scroll range the next step would move nothing, and the comparisons of the fixed
    // column would pass for the wrong reason.
    ASSERT_GT(bar->maximum(), 0);
    // The bar counts scrolling columns: one fixed column and three scrolled away give a left
    // column of 1 + 3 = 4.
    bar->setValue(3);
    QApplication::processEvents();
    EXPECT_EQ(grid.LeftCol(), 4);
    EXPECT_EQ(grid.visualRect(model->index(2, 0)), fixedBefore) << "the fixed column has not moved";
    // Columns scrolled away are hidden sections, which take no width, so column 4 starts where the
    // fixed column ends.
    EXPECT_EQ(grid.visualRect(model->index(2, 4)).left(), extent) << "column 4 comes right after it";
    for (int c : {1, 2, 3})
        EXPECT_TRUE(grid.horizontalHeader()->isSectionHidden(c)) << "column " << c << " is out of sight";
    const QImage after = grid.viewport()->grab().toImage();
    const QImage titlesAfter = grid.horizontalHeader()->viewport()->grab().toImage();
    controls_test::saveRendered(grid.grab().toImage(), QStringLiteral("grid_fixed_column_scrolled"));
    EXPECT_EQ(after.copy(0, 0, extent, after.height()), before.copy(0, 0, extent, before.height()))
        << "the fixed column's cells are drawn where they were";
    EXPECT_EQ(titlesAfter.copy(0, 0, extent, titlesAfter.height()),
              titlesBefore.copy(0, 0, extent, titlesBefore.height()));
    // The strip next to the fixed column must differ, which proves that the view was really
    // redrawn and the equal strips are not just an old picture.
    EXPECT_NE(after.copy(extent, 0, extent, after.height()), before.copy(extent, 0, extent, before.height()));

    // The bar stops when the last column shows whole; a wider list brings columns back from the left.
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    const QRect last = grid.visualRect(model->index(2, 7));
    EXPECT_LE(last.right(), grid.viewport()->width());
    // The left column is shown and its neighbour on the left is hidden, so no column stands half
    // cut beside the fixed one.
    EXPECT_FALSE(grid.horizontalHeader()->isSectionHidden(grid.LeftCol()));
    EXPECT_TRUE(grid.horizontalHeader()->isSectionHidden(grid.LeftCol() - 1));
    const int leftWhenNarrow = grid.LeftCol();
    // 200 more pixels have room for further columns of 90, so the left column has to go back,
    // while the fixed column stays at 0.
    grid.resize(620, 200);
    QApplication::processEvents();
    EXPECT_LT(grid.LeftCol(), leftWhenNarrow);
    EXPECT_EQ(grid.visualRect(model->index(2, 0)).left(), 0);

    // Painted like the others, the fixed column takes the row colours.
    grid.SetExOptions(grid.GetExOptions().with(ExOption::eoFixedLikeColumn));
    QApplication::processEvents();
    const QImage likeOthers = grid.viewport()->grab().toImage();
    // Column 7 is in sight because the list is scrolled to its right end. Both cells are in the
    // same row, so they must have the same background.
    EXPECT_EQ(cellBackground(grid, likeOthers, 2, 0), cellBackground(grid, likeOthers, 2, 7));
}

TEST(TListGridDrawing, LookupPickListAndEllipsisColumnsShowTheirButtons)
{
    QStandardItemModel model(4, 4);
    model.setHorizontalHeaderLabels(
        {QStringLiteral("IDOM"), QStringLiteral("CANAL"), QStringLiteral("LOC"), QStringLiteral("OBS")});
    // The list is set on the header of section 2 under kLookupListRole, which makes the whole
    // column a lookup field without a setting on the grid column.
    model.setHeaderData(2, Qt::Horizontal, QStringList{QStringLiteral("Zalau"), QStringLiteral("Simleu")},
                        kLookupListRole);
    for (int r = 0; r < 4; ++r) {
        model.setItem(r, 0, new QStandardItem(QString::number(r + 1)));
        model.setItem(r, 1, new QStandardItem(r % 2 ? QStringLiteral("NU") : QStringLiteral("DA")));
        model.setItem(r, 2, new QStandardItem(QStringLiteral("Zalau")));
        model.setItem(r, 3, new QStandardItem(QStringLiteral("obs")));
    }
    TListGrid grid;
    configureForDrawing(grid);
    grid.GridStyle().Gradient(TListGridStyle::Wallpaper).SetDirection(TListGridGradientDirection::fdNone);
    grid.setModel(&model);
    // Unlike the lookup, the pick list and the ellipsis style belong to the grid's columns, so
    // they can be set once the model has created these.
    grid.Columns()[1]->PickList = QStringList{QStringLiteral("DA"), QStringLiteral("NU")};
    grid.Columns()[3]->ButtonStyle = TColumnButtonStyle::cbsEllipsis;
    for (int c = 0; c < 4; ++c)
        grid.Columns()[c]->Width = 90;
    grid.ColumnsChanged();
    grid.resize(420, 150);
    grid.show();

    // The square at a cell's right end, as high as the cell, and what is drawn in it: inside its
    // edges the arrow is a triangle over several pixel rows, the dots are squares on one line.
    enum class Button { None, DropDown, Ellipsis };
    auto buttonIn = [&](const QImage &shot, int section) {
        QRect cell = grid.visualRect(model.index(1, section));
        // visualRect includes the grid lines at the right and bottom. They are taken off so that
        // the square lines up with the area the button is drawn in.
        cell.adjust(0, 0, -grid.GridLineWidth(), -grid.GridLineWidth());
        // right() is the last pixel inside, hence the + 1: a cell 17 high that ends at pixel 89
        // has its square from 73 to 89.
        const QRect square(cell.right() - cell.height() + 1, cell.top(), cell.height(), cell.height());
        // Sampled two pixels in from the corner, past the edge of the button. Another colour than
        // the button face means that the cell has no button.
        if ((shot.pixel(square.left() + 2, square.top() + 2) | 0xFF000000u) != rgbOf(clBtnFace))
            return Button::None;
        const QRect inside = square.adjusted(2, 2, -2, -2);
        // Counts pixel rows with ink, not pixels. The dots fill the same one or two rows however
        // many there are, while the arrow needs at least three.
        int inkRows = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            inkRows += darkPixels(shot, QRect(inside.left(), y, inside.width(), 1)) > 0 ? 1 : 0;
        if (inkRows == 0)
            return Button::None;
        return inkRows >= 3 ? Button::DropDown : Button::Ellipsis;
    };
    QApplication::processEvents();
    // The same cells are examined before the option is set, so the buttons found later come from
    // eoShowLookup and not from the column settings.
    const QImage plain = grid.viewport()->grab().toImage();
    for (int section = 0; section < 4; ++section)
        EXPECT_EQ(buttonIn(plain, section), Button::None) << "no buttons without eoShowLookup: " << section;

    grid.SetExOptions(grid.GetExOptions().with(ExOption::eoShowLookup));
    QApplication::processEvents();
    const QImage shot = grid.viewport()->grab().toImage();
    controls_test::saveRendered(grid.grab().toImage(), QStringLiteral("grid_lookup_buttons"));
    EXPECT_EQ(buttonIn(shot, 0), Button::None);
    EXPECT_EQ(buttonIn(shot, 1), Button::DropDown) << "a pick list";
    EXPECT_EQ(buttonIn(shot, 2), Button::DropDown) << "a lookup field";
    EXPECT_EQ(buttonIn(shot, 3), Button::Ellipsis);
    // The text stays left of the button.
    const QRect lookupCell = grid.visualRect(model.index(1, 2));
    // The 30 pixels at the left lie well before the button of a 90-pixel column, so ink found
    // there belongs to the text.
    EXPECT_GT(
        darkPixels(shot, QRect(lookupCell.left() + 2, lookupCell.top() + 2, 30, lookupCell.height() - 5)), 0);
}

TEST(TListGridDrawing, RowsFitTheirTallestCellText)
{
    QStandardItemModel model(4, 3);
    model.setHorizontalHeaderLabels({QStringLiteral("IDOM"), QStringLiteral("NUMEP"), QStringLiteral("OBS")});
    // The rows stand for one line, a line break in the text, no text at all, and a text that has
    // to wrap at the column width.
    const char *const cells[4][3] = {{"1", "Ana", ""},
                                     {"2", "Ionescu", "prima linie\na doua linie"},
                                     {"", "", ""},
                                     {"4", "Pop", "un text lung care nu incape pe un rand"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            model.setItem(r, c, new QStandardItem(QString::fromLatin1(cells[r][c])));
    TListGrid grid;
    configureForDrawing(grid);
    grid.GridStyle().Gradient(TListGridStyle::Wallpaper).SetDirection(TListGridGradientDirection::fdNone);
    grid.setModel(&model);
    // Narrow enough to make the last text wrap. The width is set before the option, since the
    // fitted height depends on it.
    grid.Columns()[2]->Width = 110;
    grid.ColumnsChanged();
    grid.resize(420, 200);
    grid.show();
    QApplication::processEvents();
    const int standard = grid.DefaultRowHeight() + grid.GridLineWidth();
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(grid.rowHeight(r), standard) << "rows keep the default height without the option";

    grid.SetExOptions(grid.GetExOptions().with(ExOption::eoRowHeightAutofit));
    QApplication::processEvents();
    const QFontMetrics fm(grid.Columns()[2]->Font.font);
    // Measures a text as the fitted row is expected to: 109 is the column width of 110 less one
    // pixel, and the height of 1000 leaves room for as many lines as it needs.
    auto needed = [&](const char *text) {
        return fm
            .boundingRect(QRect(0, 0, 109, 1000), Qt::TextExpandTabs | Qt::TextWordWrap,
                          QString::fromLatin1(text))
            .height();
    };
    const int line = needed("Ana");
    // Makes sure that the sample text really takes two lines with the font in use. The pixel less
    // allows for spacing that is not counted below the last line.
    ASSERT_GE(needed(cells[1][2]), 2 * fm.lineSpacing() - 1);
    ASSERT_GE(needed(cells[3][2]), 2 * fm.lineSpacing() - 1) << "the long text breaks at words";
    // The tallest text, 5 pixels with row lines, and the grid line.
    EXPECT_EQ(grid.rowHeight(0), line + 5 + grid.GridLineWidth());
    EXPECT_EQ(grid.rowHeight(1), needed(cells[1][2]) + 5 + grid.GridLineWidth());
    // Without this exception an empty row would shrink to its margins and be hard to see or click.
    EXPECT_EQ(grid.rowHeight(2), standard) << "a row without text keeps its height";
    EXPECT_EQ(grid.rowHeight(3), needed(cells[3][2]) + 5 + grid.GridLineWidth());
    const QImage shot = grid.viewport()->grab().toImage();
    controls_test::saveRendered(grid.grab().toImage(), QStringLiteral("grid_rows_fitted"));
    // Both lines of the two-line cell are drawn: ink in its lower half too.
    const QRect twoLines = grid.visualRect(model.index(1, 2));
    // Starts one pixel below the middle of the cell and ends before the grid line, so only the
    // second line of text can supply the ink.
    EXPECT_GT(darkPixels(shot, QRect(twoLines.left() + 2, twoLines.top() + twoLines.height() / 2 + 1,
                                     twoLines.width() - 4, twoLines.height() / 2 - 3)),
              0);

    // Switched off, the rows go back to the default height; a row the user sizes then sets the
    // height of every row, when a line of text still fits.
    grid.SetExOptions(grid.GetExOptions().without(ExOption::eoRowHeightAutofit).with(ExOption::eoRowSizing));
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(grid.rowHeight(r), standard) << r;
    // Sizing one section stands for the user dragging a row border. The 30 pixels include the grid
    // line, so the default height becomes 30 less that line.
    grid.verticalHeader()->resizeSection(2, 30);
    EXPECT_EQ(grid.DefaultRowHeight(), 30 - grid.GridLineWidth());
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(grid.rowHeight(r), 30) << r;
    // The refused height must leave the default as it was, not set it to the smallest one that
    // would fit.
    grid.verticalHeader()->resizeSection(2, 6);
    EXPECT_EQ(grid.DefaultRowHeight(), 30 - grid.GridLineWidth()) << "too low for a line of text";
}

TEST(TListGridDrawing, BandTitlesOverTwoLevels)
{
    auto model = gridtest::invoiceModel(8);
    TListGrid grid;
    configureForDrawing(grid);
    grid.SetExOptions(grid.GetExOptions().with(ExOption::eoDrawBands));
    grid.SetBands({QStringLiteral("Factura"), QStringLiteral("Plata")});
    grid.setModel(model.get());
    // Columns 1 and 2 share band 0 and column 3 has band 1. Column 0 keeps its -1 and serves as
    // the column without a band.
    grid.Columns()[1]->SetBandIndex(0);
    grid.Columns()[2]->SetBandIndex(0);
    grid.Columns()[3]->SetBandIndex(1);
    grid.Columns()[1]->Title.Caption = QStringLiteral("Nume");
    grid.Columns()[2]->Title.Caption = QStringLiteral("Total");
    grid.Columns()[3]->Title.Caption = QStringLiteral("Data");
    grid.ColumnsChanged();
    grid.resize(420, 200);
    grid.show();
    QApplication::processEvents();

    // 24 pixels, 3 for row lines, the band row of DefaultRowHeight, 2 more, and the grid line.
    EXPECT_EQ(grid.TitleRowHeight(), 24 + 3 + 17 + 2);
    // The cast needs the grid to install its own header class. bandRect is not part of
    // QHeaderView.
    auto *header = static_cast<ListGridHeader *>(grid.horizontalHeader());
    // The header is one pixel higher than the title row, for the grid line below it.
    EXPECT_EQ(header->height(), grid.TitleRowHeight() + 1);

    // A section's area in header coordinates over the full header height, as bandRect expects it.
    auto sectionRect = [&](int s) {
        return QRect(header->sectionViewportPosition(s), 0, header->sectionSize(s), header->height());
    };
    // bandRect takes one section with its area and works out the whole band from there, so each
    // column of a band must give the same rectangle.
    const QRect band1 = header->bandRect(1, sectionRect(1));
    EXPECT_EQ(band1, header->bandRect(2, sectionRect(2))) << "one band spans both of its columns";
    EXPECT_EQ(band1.left(), sectionRect(1).left());
    EXPECT_EQ(band1.right(), sectionRect(2).right());
    EXPECT_EQ(band1.height(), grid.DefaultRowHeight() + 1);
    EXPECT_EQ(header->bandRect(3, sectionRect(3)).left(), sectionRect(3).left());

    const QImage titles = header->viewport()->grab().toImage();
    controls_test::saveRendered(grid.grab().toImage(), QStringLiteral("grid_bands"));
    const QRgb frame = rgbOf(clWindowFrame);
    // Two pixels above the lower edge of the band, so the samples at this height fall in the upper
    // level of the titles.
    const int y = band1.bottom() - 2;
    // Inside a band the boundary between its columns carries no title line...
    EXPECT_NE(titles.pixel(sectionRect(1).right(), y) | 0xFF000000u, frame);
    // ...while a column without band has its title line over the whole height.
    EXPECT_EQ(titles.pixel(sectionRect(0).right(), y) | 0xFF000000u, frame);
    // Under the band runs the line that separates the two levels.
    EXPECT_EQ(titles.pixel(sectionRect(1).left() + 10, band1.bottom() + 1) | 0xFF000000u, frame);

    // A band index out of range draws no band.
    grid.Columns()[3]->SetBandIndex(5);
    QApplication::processEvents();
    // With two bands, index 5 has no title, so the line that ran below band 1 in column 3 must be
    // gone.
    const QImage again = header->viewport()->grab().toImage();
    EXPECT_NE(again.pixel(sectionRect(3).left() + 20, band1.bottom() + 1) | 0xFF000000u, frame);

    // Over the titles the band takes no height of its own; without eoDrawBands there is none.
    grid.SetExOptions(grid.GetExOptions().with(ExOption::eoBandsOverTitles));
    // The 17 for the band row drops out: 24 + 3 + 2 = 29.
    EXPECT_EQ(grid.TitleRowHeight(), 24 + 3 + 2);
    QApplication::processEvents();
    const QImage over = header->viewport()->grab().toImage();
    // The band keeps its place and height inside the lower title row, so its line is looked for at
    // the same point as before.
    EXPECT_EQ(over.pixel(sectionRect(1).left() + 10, band1.bottom() + 1) | 0xFF000000u, frame)
        << "the band is still drawn";
    // Both options go, so the equal height of 29 now comes from having no bands, and the line
    // below the band has to disappear.
    grid.SetExOptions(
        grid.GetExOptions().without(ExOption::eoBandsOverTitles).without(ExOption::eoDrawBands));
    EXPECT_EQ(grid.TitleRowHeight(), 24 + 3 + 2);
    QApplication::processEvents();
    const QImage none = header->viewport()->grab().toImage();
    EXPECT_NE(none.pixel(sectionRect(1).left() + 10, band1.bottom() + 1) | 0xFF000000u, frame);
}

TEST(TListGridDrawing, JpegPictureCellIsDrawnScaledIntoItsCell)
{
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    const QByteArray jpeg = encodeJpeg(red, 95);
    ASSERT_TRUE(isJpeg(jpeg));

    QStandardItemModel model(3, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("IDOM"), QStringLiteral("POZA")});
    // The field kind in the header tells the grid to treat the bytes of this column as a picture.
    model.setHeaderData(1, Qt::Horizontal, QStringLiteral("GRAPHIC"), kFieldKindRole);
    for (int r = 0; r < 3; ++r)
        model.setItem(r, 0, new QStandardItem(QString::number(r + 1)));
    model.setData(model.index(1, 1), jpeg, Qt::EditRole);
    // The first third keeps the JPEG start but loses most of the data, so the cell is recognised
    // as a picture and then cannot be decoded in full.
    model.setData(model.index(2, 1), jpeg.left(jpeg.size() / 3), Qt::EditRole); // damaged picture

    TListGrid grid;
    configureForDrawing(grid);
    grid.GridStyle().Gradient(TListGridStyle::Wallpaper).SetDirection(TListGridGradientDirection::fdNone);
    grid.SetExOptions(grid.GetExOptions().with(ExOption::eoDrawGraphicField));
    grid.setModel(&model);
    grid.Columns()[1]->Width = 100;
    grid.ColumnsChanged();
    grid.resize(300, 150);
    grid.show();
    // The current row is kept away from the two picture rows, so that the highlight does not
    // colour the cells being sampled.
    grid.setCurrentIndex(model.index(0, 0));
    QApplication::processEvents();

    const QImage shot = grid.viewport()->grab().toImage();
    controls_test::saveRendered(grid.grab().toImage(), QStringLiteral("grid_jpeg_cell"));
    // One pixel at the right and bottom is the grid line. Without it the cell is 100 x 17, the
    // area the picture is fitted to.
    const QRect cell = grid.visualRect(model.index(1, 1)).adjusted(0, 0, -1, -1);
    ASSERT_EQ(cell.height(), 17);
    // 40 x 20 scaled to the cell height keeps its ratio: 34 x 17, centred in the 100-pixel cell.
    const QRect expected(cell.left() + (cell.width() - 34) / 2, cell.top(), 34, 17);
    // Limits instead of an exact match, because JPEG compression and scaling both shift the colour
    // a little.
    auto isRed = [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 70 && qBlue(p) < 70; };
    EXPECT_TRUE(isRed(shot.pixel(expected.center())));
    // One pixel inside two opposite corners must be red, and two pixels outside the sides must
    // not. Together they fix size and position to within the blur of scaled edges.
    EXPECT_TRUE(isRed(shot.pixel(expected.left() + 1, expected.top() + 1)));
    EXPECT_TRUE(isRed(shot.pixel(expected.right() - 1, expected.bottom() - 1)));
    EXPECT_FALSE(isRed(shot.pixel(expected.left() - 2, expected.center().y())));
    EXPECT_FALSE(isRed(shot.pixel(expected.right() + 2, expected.center().y())));
    EXPECT_FALSE(isRed(shot.pixel(cell.left() + 3, cell.center().y())));

    // The damaged picture leaves its cell empty.
    const QRect damaged = grid.visualRect(model.index(2, 1));
    EXPECT_FALSE(isRed(shot.pixel(damaged.center())));
}

TEST(TListGridDrawing, BooleanCheckBoxesAndNulls)
{
    QStandardItemModel model(3, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("IDOM"), QStringLiteral("CANAL")});
    // The check box depends on the field kind as well as on eoBooleanAsCheckBox, so the header has
    // to name it.
    model.setHeaderData(1, Qt::Horizontal, QStringLiteral("BOOLEAN"), kFieldKindRole);
    model.setData(model.index(0, 1), true);
    model.setData(model.index(1, 1), false);
    // Row 2 stays null.
    TListGrid grid;
    configureForDrawing(grid);
    grid.GridStyle().Gradient(TListGridStyle::Wallpaper).SetDirection(TListGridGradientDirection::fdNone);
    grid.SetExOptions(grid.GetExOptions().with(ExOption::eoBooleanAsCheckBox));
    grid.setModel(&model);
    grid.resize(300, 150);
    grid.show();
    // The null row is made current, so the ticked and the clear row keep their normal background.
    grid.setCurrentIndex(model.index(2, 0));
    grid.clearFocus();
    QApplication::processEvents();
    const QImage shot = grid.viewport()->grab().toImage();
    controls_test::saveRendered(grid.grab().toImage(), QStringLiteral("grid_checkboxes"));

    // Dark pixels inside the box: the tick, or nothing.
    auto tickPixels = [&](int row) {
        const QRect cell = grid.visualRect(model.index(row, 1));
        // The box is 13 pixels square, centred in the cell without its grid line. Two pixels are
        // left off on each side to skip the frame, which leaves 13 - 4 = 9 for the tick.
        const QRect box(cell.left() + (cell.width() - 1 - 13) / 2 + 2,
                        cell.top() + (cell.height() - 1 - 13) / 2 + 2, 9, 9);
        int dark = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                dark += qGray(shot.pixel(x, y)) < 80 ? 1 : 0;
        return dark;
    };
    EXPECT_GT(tickPixels(0), 4) << "true is ticked";
    EXPECT_EQ(tickPixels(1), 0) << "false is clear";
    // A null must not look ticked. By ink alone it cannot be told from false.
    EXPECT_EQ(tickPixels(2), 0) << "null is clear";
}

TEST(TListGridDrawing, BlobGlyphsSpellTheirKind)
{
    // Each glyph: a frame around its label in the 3x5 pixel alphabet; the ink pixels of the label's
    // first letter, row by row, tell the kinds apart.
    const struct
    {
        GridGlyph glyph;
        const char *label;
        // Each number is one pixel row of three bits, with 4 the left pixel, 2 the middle and 1
        // the right. The 6, 5, 6, 5, 6 of B is 110, 101, 110, 101, 110.
        unsigned char firstLetter[5];
    } glyphs[] = {{GridGlyph::Blob, "BLOB", {6, 5, 6, 5, 6}},
                  {GridGlyph::Memo, "MEMO", {5, 7, 7, 5, 5}},
                  {GridGlyph::Graphic, "PIC", {6, 5, 6, 4, 4}},
                  {GridGlyph::Ole, "OLE", {2, 5, 5, 5, 2}}};
    for (const auto &g : glyphs) {
        SCOPED_TRACE(g.label);
        const QImage &img = gridGlyph(g.glyph);
        // Each letter takes three pixels and a gap, and 3 more go to the frame and margin: BLOB is
        // 4 * 4 + 3 = 19 wide, PIC 15.
        EXPECT_EQ(img.width(), int(std::strlen(g.label)) * 4 + 3);
        for (int row = 0; row < 5; ++row) {
            unsigned bits = 0;
            // The letter starts at pixel 2, 2, inside the frame and its margin. Shifting 4 to the
            // right by the bit number puts the left pixel in the highest bit.
            for (int bit = 0; bit < 3; ++bit)
                if (qGray(img.pixel(2 + bit, 2 + row)) < 128)
                    bits |= 4u >> bit;
            EXPECT_EQ(bits, g.firstLetter[row]) << "row " << row;
        }
    }

    QStandardItemModel model(2, 4);
    const char *kinds[] = {"BLOB", "MEMO", "GRAPHIC", "OLE"};
    for (int c = 0; c < 4; ++c) {
        model.setHeaderData(c, Qt::Horizontal, QString::fromLatin1(kinds[c]));
        // The same word is set twice: first as the title to be read, then under kFieldKindRole,
        // where the grid looks up the kind.
        model.setHeaderData(c, Qt::Horizontal, QString::fromLatin1(kinds[c]), kFieldKindRole);
    }
    TListGrid grid;
    configureForDrawing(grid);
    grid.SetExOptions(grid.GetExOptions().with(ExOption::eoShowGlyphs));
    grid.setModel(&model);
    grid.resize(320, 90);
    grid.show();
    QApplication::processEvents();
    // The cells hold no data. This part saves the render for a look by eye, while the pixel checks
    // above cover the glyphs themselves.
    controls_test::saveRendered(grid.grab().toImage(), QStringLiteral("grid_blob_glyphs"));
}
