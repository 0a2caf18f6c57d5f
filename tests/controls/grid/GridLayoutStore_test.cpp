// The column layout store: value formats, field quoting and a save/load round trip through a grid.
#include "grid_fixture.h"

#include "controls/grid/GridLayoutStore.h"
#include "controls/grid/TListGrid.h"

#include <QHeaderView>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace controls;

TEST(GridLayoutStore, FieldQuotingAndReading)
{
    struct Case
    {
        QString caption;
        QString stored;
    } cases[] = {
        {QStringLiteral("Nume"), QStringLiteral("Nume")},
        {QStringLiteral("Total, lei"), QStringLiteral("\"Total, lei\"")},
        {QStringLiteral("Nr. \"vechi\""),
         QStringLiteral("Nr. \"vechi\"")},                            // a quote without comma stays as it is
        {QStringLiteral("\"Cota\""), QStringLiteral("\"\"Cota\"\"")}, // an opening quote is quoted as well
        {QString(), QString()},
    };
    for (const Case &c : cases) {
        // Quotes inside a caption are not doubled. A caption with a comma or an opening quote just
        // gets one more pair around it, so the reader has to take off exactly that pair.
        EXPECT_EQ(quoteLayoutField(c.caption), c.stored) << c.caption.toStdString();
        // The caption is put between other fields as in a stored column, so a reader that stops at
        // the wrong comma or quote also spoils the field after it.
        QString value = QStringLiteral("FIELD,120,") + quoteLayoutField(c.caption) + QStringLiteral(",R");
        // readLayoutField cuts the field it returns off the front of the string, so the calls must
        // follow the stored order.
        EXPECT_EQ(readLayoutField(value), QStringLiteral("FIELD"));
        EXPECT_EQ(readLayoutField(value), QStringLiteral("120"));
        EXPECT_EQ(readLayoutField(value), c.caption) << c.stored.toStdString();
        EXPECT_EQ(readLayoutField(value), QStringLiteral("R"));
        // Reading past the end gives an empty string, the same as an empty field, so a caller
        // cannot tell a missing item from a blank one.
        EXPECT_EQ(readLayoutField(value), QString());
    }
}

TEST(GridLayoutStore, FontTextFormatAndParsing)
{
    GridFont font;
    font.font.setFamily(QStringLiteral("Tahoma"));
    font.font.setPointSize(9);
    font.font.setBold(true);
    font.font.setUnderline(true);
    font.color = 0x000000FF;
    // Colours are written as signed 32-bit numbers: 0xFF00000F is 4278190095, less 4294967296
    // gives -16777201. The 5 packs bold and underline together, and the closing 1 is
    // taRightJustify.
    EXPECT_EQ(fontLayoutText(font, 0xFF00000F, TAlignment::taRightJustify),
              QStringLiteral("Tahoma,1,255,9,5,-16777201,1"));

    // The starting values differ from those in the text, so a field the parser leaves out shows up
    // as a failure.
    GridFont parsed;
    parsed.font.setFamily(QStringLiteral("Arial"));
    parsed.font.setPointSize(8);
    TColor color = 0;
    TAlignment alignment = TAlignment::taLeftJustify;
    parseFontLayoutText(QStringLiteral("Tahoma,1,255,9,5,-16777201,1"), parsed, color, alignment);
    EXPECT_EQ(parsed.font.family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(parsed.font.pointSize(), 9);
    EXPECT_TRUE(parsed.font.bold());
    EXPECT_TRUE(parsed.font.underline());
    EXPECT_FALSE(parsed.font.italic());
    EXPECT_EQ(parsed.color, 0x000000FFu);
    // The negative number must come back as the same unsigned bit pattern.
    EXPECT_EQ(color, 0xFF00000Fu);
    EXPECT_EQ(alignment, TAlignment::taRightJustify);

    // Empty or unreadable items keep the current values.
    parseFontLayoutText(QStringLiteral(" , ,x,11,,abc,"), parsed, color, alignment);
    // A family made of one space counts as empty too. The readable 11 in the middle is still
    // taken, so one bad item does not stop the parsing of those after it.
    EXPECT_EQ(parsed.font.family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(parsed.color, 0x000000FFu);
    EXPECT_EQ(parsed.font.pointSize(), 11);
    EXPECT_EQ(color, 0xFF00000Fu);
    EXPECT_EQ(alignment, TAlignment::taRightJustify);
}

// gtest builds a new fixture for each test, so no layout saved by one test is seen by another. The
// grids get plain pointers to the settings and the model, which the fixture owns and which outlive
// the grids local to a test.
class GridLayoutRoundTrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the
        // settings and the model without checking them.
        ASSERT_TRUE(dir.isValid());
        settings =
            std::make_unique<QSettings>(dir.filePath(QStringLiteral("layout.ini")), QSettings::IniFormat);
        model = gridtest::invoiceModel(5);
    }
    std::unique_ptr<TListGrid> makeGrid()
    {
        auto grid = std::make_unique<TListGrid>();
        grid->SetLayoutSettings(settings.get());
        grid->RegistryKey = QStringLiteral("Software\\Quenta\\Evidente");
        grid->setModel(model.get());
        return grid;
    }
    // Declared first and so destroyed last: QSettings may still write its file when it is
    // destroyed, and the folder has to exist then.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<QStandardItemModel> model;
};

TEST_F(GridLayoutRoundTrip, SaveThenLoadRestoresWidthsOrderTitlesAndSortMarks)
{
    auto grid = makeGrid();
    TListGridColumns &cols = grid->Columns();
    // Model column 3 is now shown at position 1. The header checks at the end rely on this
    // difference between column order and model order.
    cols.Move(3, 1); // IDFACT, DATAF, NUMEP, TOTAL
    cols[0]->Width = 40;
    cols[1]->Width = 77;
    cols[2]->Width = 150;
    cols[3]->Width = 90;
    cols[2]->Title.Caption = QStringLiteral("Nume, prenume");
    cols[3]->Title.Caption = QStringLiteral("Total \"lei\"");
    cols[3]->ReadOnly = true;
    cols[3]->Alignment = TAlignment::taRightJustify;
    cols[2]->SetSortType(TListGridSortType::stAscending);
    cols[3]->SetSortType(TListGridSortType::stDescending);
    cols[3]->SetSortCaption(QStringLiteral("1"));
    cols[1]->SetBandIndex(0);
    cols[1]->Visible = false;
    // Width, Visible and the captions are plain members, so the grid learns of the changes through
    // this call.
    grid->ColumnsChanged();
    grid->SaveLayout();

    // The grid works on this same QSettings object. The group must be closed again before
    // RestoreLayout, or its keys would be looked up below this group.
    settings->beginGroup(QStringLiteral("Software/Quenta/Evidente/ListGrid"));
    EXPECT_EQ(settings->value(QStringLiteral("Count")).toInt(), 4);
    // The last field holds the read-only mark. It is empty for this column, which leaves the
    // trailing comma.
    EXPECT_EQ(settings->value(QStringLiteral("2")).toString(),
              QStringLiteral("NUMEP,150,\"Nume, prenume\","));
    EXPECT_EQ(settings->value(QStringLiteral("3")).toString(), QStringLiteral("TOTAL,90,Total \"lei\",R"));
    // The sort entry begins with the sort type, 2 for descending, then the sort caption 1 and the
    // band index, -1 for none.
    EXPECT_EQ(settings->value(QStringLiteral("3_Sort")).toString(), QStringLiteral("2,1,-1,0,,0,0"));
    EXPECT_TRUE(settings->value(QStringLiteral("1")).toString().startsWith(QStringLiteral("DATAF,-77,")))
        << "a hidden column is stored with a negative width";
    settings->endGroup();

    // A fresh grid over the same fields comes back as it was saved.
    auto fresh = makeGrid();
    fresh->RestoreLayout();
    TListGridColumns &back = fresh->Columns();
    ASSERT_EQ(back.Count(), 4);
    QStringList order;
    for (int i = 0; i < back.Count(); ++i)
        order << back[i]->FieldName;
    EXPECT_EQ(order, (QStringList{QStringLiteral("IDFACT"), QStringLiteral("DATAF"), QStringLiteral("NUMEP"),
                                  QStringLiteral("TOTAL")}));
    EXPECT_EQ(back[0]->Width, 40);
    EXPECT_EQ(back[2]->Width, 150);
    EXPECT_EQ(back[2]->Title.Caption, QStringLiteral("Nume, prenume"));
    EXPECT_EQ(back[3]->Title.Caption, QStringLiteral("Total \"lei\""));
    EXPECT_TRUE(back[3]->ReadOnly);
    EXPECT_EQ(back[3]->Alignment, TAlignment::taRightJustify);
    EXPECT_EQ(back[2]->SortType(), TListGridSortType::stAscending);
    EXPECT_EQ(back[3]->SortType(), TListGridSortType::stDescending);
    EXPECT_EQ(back[3]->SortCaption(), QStringLiteral("1"));
    EXPECT_EQ(back[1]->BandIndex(), 0);
    // The stored -77 carries two facts: the sign hides the column, and the amount gives the width
    // it has when shown again.
    EXPECT_FALSE(back[1]->Visible);
    EXPECT_EQ(back[1]->Width, 77);

    // The view shows the restored order and widths.
    QHeaderView *header = fresh->horizontalHeader();
    EXPECT_EQ(header->logicalIndex(0), 0);
    // logicalIndex takes a screen position and returns a model column, while isSectionHidden and
    // sectionSize take the model column. DATAF is therefore section 3 and NUMEP section 1.
    EXPECT_EQ(header->logicalIndex(1), 3);
    EXPECT_TRUE(header->isSectionHidden(3));
    // A header section is wider than its column by the grid line.
    EXPECT_EQ(header->sectionSize(1), 150 + 1);
}

TEST_F(GridLayoutRoundTrip, MissingOrPartialValues)
{
    auto grid = makeGrid();
    const int before = grid->Columns().Count();
    grid->RestoreLayout(); // nothing saved: the columns stay
    EXPECT_EQ(grid->Columns().Count(), before);

    settings->beginGroup(QStringLiteral("Software/Quenta/Evidente/ListGrid"));
    // Count says how many numbered entries to read, not how many columns result: the blank one is
    // passed over and two columns remain.
    settings->setValue(QStringLiteral("Count"), 3);
    settings->setValue(QStringLiteral("0"), QStringLiteral("NUMEP,-1,Nume,"));
    settings->setValue(QStringLiteral("1"), QString()); // skipped
    // This entry ends after the caption. The missing read-only mark reads as empty, so the column
    // stays editable.
    settings->setValue(QStringLiteral("2"), QStringLiteral("TOTAL,abc,Total"));
    settings->endGroup();
    grid->RestoreLayout();
    // A saved layout replaces the column list: the fields it does not name are gone, not added at
    // the end.
    ASSERT_EQ(grid->Columns().Count(), 2);
    EXPECT_FALSE(grid->Columns()[0]->Visible) << "a width of -1 hides the column";
    EXPECT_EQ(grid->Columns()[1]->Width, 64) << "an unreadable width falls back to 64";
    EXPECT_FALSE(grid->Columns()[1]->ReadOnly);
}
