// The list grid over a live result, as every browsing screen shows one: SqlQueryModel on a generated
// data folder of Romanian names, amounts, dates and blanks.
#include "ControlsTestSupport.h"
#include "grid_fixture.h"

#include "controls/grid/GridPaint.h"
#include "controls/grid/TListGrid.h"
#include "platform/sql/Database.h"
#include "platform/sql/SqlQueryModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace controls;

// The grid and the model speak through these numbers; neither library may include the other.
static_assert(kFieldKindRole == platform::SqlQueryModel::kFieldKindRole);
// A mismatch stops the build. At run time it would just make the grid ask for a role the model
// does not answer.
static_assert(kFieldSizeRole == platform::SqlQueryModel::kFieldSizeRole);
static_assert(kRowIdRole == platform::SqlQueryModel::kRowIdRole);
static_assert(kDisplayWidthRole == platform::SqlQueryModel::kDisplayWidthRole);

namespace {

constexpr int kRows = 10000; // past the rows read in order from the start: the end is read as a window

// The names begin with plain and accented letters alike, so a sort by byte value would put the
// accented ones behind Zamfir and show up in the sort test.
const char *const kNames[] = {"Ştefănescu-Ţăranu Ioan", "Ionescu Ana", "Îonescu Bogdan", "Ţugui Maria",
                              "Zamfir Ştefan",          "Ăgu Ilie",    "Popescu Şerban"};
const char *const kLocalities[] = {"Şimleu Silvaniei", "Zalău", "Sărmăşag", "Cehu Silvaniei"};

// The data folder is filled once for the whole suite, while each test opens its own connection,
// model and grid on it. The tests read the table and do not change it.
class ListGridOverSql : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(folder_->isValid());
        // This connection is local to the set-up and is closed at its end, before a test opens its
        // own.
        platform::Database db(folder_->path().toStdString());
        db.createTable("Oameni", {{"IDOM", 'N', 10, 0},
                                  {"NUMEP", 'C', 40, 0},
                                  {"LOC", 'C', 32, 0},
                                  {"SOLD", 'N', 12, 2},
                                  {"CONDATA", 'D', 8, 0}});
        // One transaction holds the 10000 inserts, so they are committed together and not one by
        // one.
        platform::Transaction t = db.transaction();
        platform::Statement insert = db.prepare("INSERT INTO Oameni VALUES (?, ?, ?, ?, ?)");
        // For i = 1 the row holds Ionescu Ana, Zalău, -3.95 and 2024-02-15. Odd numbers get a
        // negative balance, and i = 9 is the first row with blanks.
        for (int i = 1; i <= kRows; ++i) {
            // The statement is prepared once, and has to be reset before it can be bound and run
            // again.
            insert.reset();
            // Every ninth consumer has neither a balance nor a contract date yet.
            const bool blank = i % 9 == 0;
            insert.bind(1, std::int64_t(i))
                .bind(2, std::string(kNames[i % 7]))
                .bind(3, std::string(kLocalities[i % 4]))
                .bind(4, blank ? platform::Value() : platform::Value((i % 2 ? -1 : 1) * (i * 3.7 + 0.25)))
                .bind(5, blank ? platform::Value()
                               : platform::Value(QStringLiteral("2024-%1-15")
                                                     .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                                     .toStdString()));
            insert.execute();
        }
        t.commit();
    }
    // gtest calls this after the last test, when no fixture holds a connection any more.
    // Destroying the QTemporaryDir removes the folder.
    static void TearDownTestSuite() { folder_.reset(); }

    // The query is in place before the grid gets the model, so the grid builds its columns from
    // real fields. The order by IDOM puts record n at row n - 1, which the row checks in the tests
    // use.
    ListGridOverSql() : db(folder_->path().toStdString()), model(db)
    {
        gridtest::configureLikeForm(grid);
        grid.SetExOptions(grid.GetExOptions().with(ExOption::eoShowRecNo));
        model.setQuery("SELECT IDOM, NUMEP, LOC, SOLD, CONDATA FROM Oameni ORDER BY IDOM");
        model.setIdColumn(QStringLiteral("IDOM"));
        grid.setModel(&model);
        grid.resize(900, 300);
        grid.show();
        // Handles the events that showing the window has queued, so that a test starts with the
        // layout done.
        QApplication::processEvents();
    }

    static std::unique_ptr<QTemporaryDir> folder_;
    // The order of these three matters: the model is built on the connection, and destruction runs
    // backwards, so the grid goes before the model it shows and the model before its connection.
    platform::Database db;
    platform::SqlQueryModel model;
    TListGrid grid;
};

std::unique_ptr<QTemporaryDir> ListGridOverSql::folder_;

} // namespace

TEST_F(ListGridOverSql, ColumnsHoldTheirTextsNumbersAlignRightAndDatesReadAsDates)
{
    const QFontMetrics fm(grid.Font().font);
    const struct
    {
        const char *field;
        TAlignment alignment;
        const char *longest; // the widest text the column shows
    } columns[] = {
        {"IDOM", TAlignment::taRightJustify, "5000"},
        {"NUMEP", TAlignment::taLeftJustify, "Ştefănescu-Ţăranu Ioan"},
        {"LOC", TAlignment::taLeftJustify, "Şimleu Silvaniei"},
        {"SOLD", TAlignment::taRightJustify, "-18498.25"},
        {"CONDATA", TAlignment::taLeftJustify, "15.12.2024"},
    };
    ASSERT_EQ(grid.Columns().Count(), 5);
    for (int c = 0; c < 5; ++c) {
        SCOPED_TRACE(columns[c].field);
        TListGridColumn *column = grid.Columns()[c];
        EXPECT_EQ(column->FieldName, QString::fromLatin1(columns[c].field));
        EXPECT_EQ(column->Alignment, columns[c].alignment);
        // The text and the cell's inner margins fit, or the text would be cut.
        EXPECT_GE(column->Width,
                  fm.horizontalAdvance(QString::fromUtf8(columns[c].longest)) + 2 * kCellTextMargin + 1);
        EXPECT_LE(column->Width, 41 * fm.horizontalAdvance(QLatin1Char('0'))) << "within bounds";
        // The header has to follow the column width exactly, with the grid line added, or titles
        // and cells would drift apart.
        EXPECT_EQ(grid.horizontalHeader()->sectionSize(c), column->Width + grid.GridLineWidth());
    }
    // Row 0 is record 1: -(1 * 3.7 + 0.25) = -3.95. Row 1 is even and so positive: 2 * 3.7 + 0.25
    // = 7.65.
    EXPECT_EQ(model.index(0, 3).data().toString(), QStringLiteral("-3.95"));
    EXPECT_EQ(model.index(1, 3).data().toString(), QStringLiteral("7.65"));
    EXPECT_EQ(model.index(0, 4).data().toString(), QStringLiteral("15.02.2024"));
    EXPECT_FALSE(model.index(8, 3).data().isValid()) << "consumer 9 has no balance";
    EXPECT_FALSE(model.index(8, 4).data().isValid());

    // In the render, an amount ends at the right edge of its cell and a name starts at the left.
    const QImage image = grid.grab().toImage();
    controls_test::saveRendered(image, QStringLiteral("grid_sql_browse"));
    // visualRect counts from the viewport, but the picture shows the whole grid with its titles,
    // so the rectangle is moved by the viewport's position.
    const QRect sold = grid.visualRect(model.index(2, 3)).translated(grid.viewport()->pos());
    const QRect name = grid.visualRect(model.index(2, 1)).translated(grid.viewport()->pos());
    // Finds the first and last pixel column with dark ink and returns their distances from the
    // left and right cell edges. Two pixel rows at the top and bottom and the grid line at the
    // right are left out, so that lines do not count as text.
    auto inkColumns = [&](const QRect &cell) {
        int first = -1, last = -1;
        for (int x = cell.left(); x < cell.right() - grid.GridLineWidth(); ++x)
            for (int y = cell.top() + 2; y < cell.bottom() - 2; ++y)
                if (qGray(image.pixel(x, y)) < 100) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
        return std::pair(first - cell.left(), cell.right() - last);
    };
    const auto [soldLeft, soldRight] = inkColumns(sold);
    EXPECT_LE(soldRight, 6) << "amounts are right-aligned";
    // Record 3 shows -11.35, far shorter than the column is wide, so a right-aligned text must
    // leave a clear gap on the left.
    EXPECT_GT(soldLeft, 20);
    const auto [nameLeft, nameRight] = inkColumns(name);
    EXPECT_LE(nameLeft, 4);
    EXPECT_GT(nameRight, 4) << "the name is not cut";
}

TEST_F(ListGridOverSql, TheWholeResultIsCountedAndCtrlEndReachesTheLastRecord)
{
    EXPECT_EQ(grid.model()->rowCount(), kRows);
    // The row count comes without reading the records, so opening a long list does not have to
    // load it.
    EXPECT_LT(model.fetchedRows(), kRows) << "counting read no rows";

    QScrollBar *bar = grid.verticalScrollBar();
    const int maximum = bar->maximum();
    EXPECT_GT(maximum, kRows - 20) << "the scroll range covers every record from the start";
    // Holding the slider down makes the moves that follow a drag of the thumb. The maximum must be
    // the same after the release although records were read on the way.
    bar->setSliderDown(true);
    bar->setSliderPosition(maximum / 2);
    bar->setSliderPosition(maximum);
    EXPECT_EQ(grid.RecordNumberHintText(), QStringLiteral("rec.%1 of %1").arg(kRows));
    bar->setSliderDown(false);
    EXPECT_EQ(bar->maximum(), maximum) << "the thumb keeps its size as rows are read";

    QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(grid.CurrentRow(), 0);
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid.CurrentRow(), kRows - 1);
    EXPECT_EQ(grid.CurrentId().toLongLong(), kRows);
    // The count includes what the drag, Ctrl+Home and Ctrl+End have read together, so none of them
    // may read from the start through to the end.
    EXPECT_LT(model.fetchedRows(), kRows / 2) << "the rows before the end were not read";
    EXPECT_EQ(grid.rowViewportPosition(grid.TopRow()), 0) << "the top row shows whole";
    // Rows read as a window near the end must still sit at their true index: row r holds IDOM r +
    // 1.
    EXPECT_EQ(model.index(grid.TopRow(), 0).data().toInt(), grid.TopRow() + 1);
    controls_test::saveRendered(grid.grab().toImage(), QStringLiteral("grid_sql_last_record"));

    EXPECT_TRUE(grid.LocateId(4321));
    EXPECT_EQ(grid.CurrentRow(), 4320);
    // An id that is not in the result returns false instead of landing on a neighbour.
    EXPECT_FALSE(grid.LocateId(kRows + 1));
}

TEST_F(ListGridOverSql, ATitleClickReQueryInRomanianOrderKeepsTheColumns)
{
    grid.Columns()[1]->Width = 150; // as the user dragged it
    // The id is taken before the new query and looked up after it, since the record has another
    // row number in the new order.
    grid.OnTitleClick = [&](TListGrid *g, TListGridColumn *column) {
        const QVariant id = g->CurrentId();
        // Seven names are spread over 10000 records, so IDOM is added to give records with equal
        // names a fixed order.
        model.setQuery("SELECT IDOM, NUMEP, LOC, SOLD, CONDATA FROM Oameni ORDER BY " +
                       column->FieldName.toStdString() + ", IDOM");
        g->LocateId(id);
    };
    ASSERT_TRUE(grid.LocateId(7));
    QHeaderView *h = grid.horizontalHeader();
    // The click lands 20 pixels inside the section, away from its edges, where a press would start
    // resizing the column.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(h->sectionViewportPosition(1) + 20, h->height() / 2));
    EXPECT_EQ(grid.CurrentId().toLongLong(), 7) << "back on the record it was on";
    EXPECT_EQ(grid.Columns()[1]->Width, 150);
    QStringList firstOfEach;
    QString previous;
    // A name is noted when it differs from the one before. If equal names did not stand together,
    // one of them would be noted twice and the list would be longer than seven.
    for (int r = 0; r < kRows; ++r) {
        const QString name = model.index(r, 1).data().toString();
        if (name != previous)
            firstOfEach << name;
        previous = name;
    }
    // Accented letters sort next to their base letter: Ă comes first, Î directly after I, Ş and Ţ
    // before Z.
    EXPECT_EQ(firstOfEach, QString::fromUtf8("Ăgu Ilie|Ionescu Ana|Îonescu Bogdan|Popescu Şerban|"
                                             "Ştefănescu-Ţăranu Ioan|Ţugui Maria|Zamfir Ştefan")
                               .split(QLatin1Char('|')));
}
