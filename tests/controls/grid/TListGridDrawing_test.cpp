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

#include <gtest/gtest.h>

#include <cstring>

using namespace controls;

namespace {

// The forms' options with gradient titles and wallpaper, so that fills show in the renders.
void configureForDrawing(TListGrid &grid)
{
    gridtest::configureLikeForm(grid);
    grid.GridStyle().Gradient(TListGridStyle::Title).SetDirection(TListGridGradientDirection::fdTopToBottom);
    grid.GridStyle()
        .Gradient(TListGridStyle::Wallpaper)
        .SetDirection(TListGridGradientDirection::fdTopToBottom);
}

QRgb rgbOf(TColor color)
{
    return toQColor(color).rgb();
}

// A pixel of a data cell away from its text: the right part of the cell, two pixels from the top.
QRgb cellBackground(TListGrid &grid, const QImage &viewport, int row, int section)
{
    const QRect cell = grid.visualRect(grid.model()->index(row, section));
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
    grid.setCurrentIndex(model->index(50, 0)); // the highlighted row is out of sight
    const QRgb odd = rgbOf(grid.GridStyle().OddColor());
    const QRgb even = rgbOf(grid.GridStyle().EvenColor());
    ASSERT_NE(odd, even);

    for (int top : {0, 1, 2, 7}) {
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
    grid.SetOptions(grid.Options().with(GridOption::dgAlwaysShowSelection));
    grid.setModel(model.get());
    grid.Columns()[2]->Color = 0x0000FFFF; // yellow
    grid.resize(420, 220);
    grid.show();
    grid.setCurrentIndex(model->index(3, 0));
    QApplication::processEvents();
    const QImage shot = grid.viewport()->grab().toImage();
    controls_test::saveRendered(grid.grab().toImage(), QStringLiteral("grid_highlight"));
    for (int row : {0, 1, 2})
        EXPECT_EQ(cellBackground(grid, shot, row, 2), qRgb(255, 255, 0)) << "row " << row;
    EXPECT_EQ(cellBackground(grid, shot, 3, 1), rgbOf(clHighlight));
    EXPECT_EQ(cellBackground(grid, shot, 3, 2), rgbOf(clHighlight));
}

TEST(TListGridDrawing, BandTitlesOverTwoLevels)
{
    auto model = gridtest::invoiceModel(8);
    TListGrid grid;
    configureForDrawing(grid);
    grid.SetExOptions(grid.GetExOptions().with(ExOption::eoDrawBands));
    grid.SetBands({QStringLiteral("Factura"), QStringLiteral("Plata")});
    grid.setModel(model.get());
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
    auto *header = static_cast<ListGridHeader *>(grid.horizontalHeader());
    EXPECT_EQ(header->height(), grid.TitleRowHeight() + 1);

    auto sectionRect = [&](int s) {
        return QRect(header->sectionViewportPosition(s), 0, header->sectionSize(s), header->height());
    };
    const QRect band1 = header->bandRect(1, sectionRect(1));
    EXPECT_EQ(band1, header->bandRect(2, sectionRect(2))) << "one band spans both of its columns";
    EXPECT_EQ(band1.left(), sectionRect(1).left());
    EXPECT_EQ(band1.right(), sectionRect(2).right());
    EXPECT_EQ(band1.height(), grid.DefaultRowHeight() + 1);
    EXPECT_EQ(header->bandRect(3, sectionRect(3)).left(), sectionRect(3).left());

    const QImage titles = header->viewport()->grab().toImage();
    controls_test::saveRendered(grid.grab().toImage(), QStringLiteral("grid_bands"));
    const QRgb frame = rgbOf(clWindowFrame);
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
    const QImage again = header->viewport()->grab().toImage();
    EXPECT_NE(again.pixel(sectionRect(3).left() + 20, band1.bottom() + 1) | 0xFF000000u, frame);
}

TEST(TListGridDrawing, JpegPictureCellIsDrawnScaledIntoItsCell)
{
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    const QByteArray jpeg = encodeJpeg(red, 95);
    ASSERT_TRUE(isJpeg(jpeg));

    QStandardItemModel model(3, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("IDOM"), QStringLiteral("POZA")});
    model.setHeaderData(1, Qt::Horizontal, QStringLiteral("GRAPHIC"), kFieldKindRole);
    for (int r = 0; r < 3; ++r)
        model.setItem(r, 0, new QStandardItem(QString::number(r + 1)));
    model.setData(model.index(1, 1), jpeg, Qt::EditRole);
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
    grid.setCurrentIndex(model.index(0, 0));
    QApplication::processEvents();

    const QImage shot = grid.viewport()->grab().toImage();
    controls_test::saveRendered(grid.grab().toImage(), QStringLiteral("grid_jpeg_cell"));
    const QRect cell = grid.visualRect(model.index(1, 1)).adjusted(0, 0, -1, -1);
    ASSERT_EQ(cell.height(), 17);
    // 40 x 20 scaled to the cell height keeps its ratio: 34 x 17, centred in the 100-pixel cell.
    const QRect expected(cell.left() + (cell.width() - 34) / 2, cell.top(), 34, 17);
    auto isRed = [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 70 && qBlue(p) < 70; };
    EXPECT_TRUE(isRed(shot.pixel(expected.center())));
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
    grid.setCurrentIndex(model.index(2, 0));
    grid.clearFocus();
    QApplication::processEvents();
    const QImage shot = grid.viewport()->grab().toImage();
    controls_test::saveRendered(grid.grab().toImage(), QStringLiteral("grid_checkboxes"));

    // Dark pixels inside the box: the tick, or nothing.
    auto tickPixels = [&](int row) {
        const QRect cell = grid.visualRect(model.index(row, 1));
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
        unsigned char firstLetter[5];
    } glyphs[] = {{GridGlyph::Blob, "BLOB", {6, 5, 6, 5, 6}},
                  {GridGlyph::Memo, "MEMO", {5, 7, 7, 5, 5}},
                  {GridGlyph::Graphic, "PIC", {6, 5, 6, 4, 4}},
                  {GridGlyph::Ole, "OLE", {2, 5, 5, 5, 2}}};
    for (const auto &g : glyphs) {
        SCOPED_TRACE(g.label);
        const QImage &img = gridGlyph(g.glyph);
        EXPECT_EQ(img.width(), int(std::strlen(g.label)) * 4 + 3);
        for (int row = 0; row < 5; ++row) {
            unsigned bits = 0;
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
        model.setHeaderData(c, Qt::Horizontal, QString::fromLatin1(kinds[c]), kFieldKindRole);
    }
    TListGrid grid;
    configureForDrawing(grid);
    grid.SetExOptions(grid.GetExOptions().with(ExOption::eoShowGlyphs));
    grid.setModel(&model);
    grid.resize(320, 90);
    grid.show();
    QApplication::processEvents();
    controls_test::saveRendered(grid.grab().toImage(), QStringLiteral("grid_blob_glyphs"));
}
