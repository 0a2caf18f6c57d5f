// The grid's model over a statement: values and kinds, chunked fetching, ids, refresh and errors.
#include "sql_fixture.h"

#include "platform/sql/Database.h"
#include "platform/sql/SqlQueryModel.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

class SqlQueryModelTest : public ::testing::Test
{
protected:
    SqlQueryModelTest() : folder("sqlquerymodel"), db(folder.path()) {}

    // Invoices with ids 1..count; every seventh has no observation.
    void fillFacturi(int count)
    {
        db.createTable("Facturi", sqltest::facturiFields());
        Transaction t = db.transaction();
        Statement insert = db.prepare("INSERT INTO Facturi (IDFACT, IDOM, TOTAL, SERIEF, NRF, OBS1) "
                                      "VALUES (?, ?, ?, 'AP', ?, ?)");
        for (int i = 1; i <= count; ++i) {
            insert.reset();
            insert.bind(1, std::int64_t(i))
                .bind(2, std::int64_t(i % 40))
                .bind(3, i * 1.25)
                .bind(4, std::int64_t(1000 + i))
                .bind(5, i % 7 == 0 ? Value() : Value(std::string("obs ") + std::to_string(i)));
            insert.execute();
        }
        t.commit();
    }

    sqltest::ScratchFolder folder;
    Database db;
};

} // namespace

TEST_F(SqlQueryModelTest, ValuesNamesAndKinds)
{
    fillFacturi(10);
    SqlQueryModel model(db);
    // dBASE keeps no nulls: a blank text reads as empty, so NULLIF makes the null the model must show.
    model.setQuery(
        "SELECT IDFACT, TOTAL, SERIEF, NULLIF(OBS1, '') AS OBS1 FROM Facturi ORDER BY IDFACT DESC");
    ASSERT_EQ(model.rowCount(), 10);
    ASSERT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("IDFACT"));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, SqlQueryModel::kFieldKindRole).toString(),
              QStringLiteral("INTEGER"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, SqlQueryModel::kFieldKindRole).toString(),
              QStringLiteral("FLOAT"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal, SqlQueryModel::kFieldKindRole).toString(),
              QStringLiteral("STRING"));

    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("10"));
    EXPECT_EQ(model.index(0, 0).data(Qt::EditRole).toLongLong(), 10);
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("12.5"));
    EXPECT_DOUBLE_EQ(model.index(9, 1).data(Qt::EditRole).toDouble(), 1.25);
    EXPECT_EQ(model.index(0, 2).data().toString(), QStringLiteral("AP"));
    EXPECT_EQ(model.index(1, 3).data().toString(), QStringLiteral("obs 9"));
    EXPECT_FALSE(model.index(3, 3).data().isValid()) << "invoice 7 has no observation";
    EXPECT_TRUE(isNull(model.value(3, 3)));
    EXPECT_FALSE(model.index(0, 0).flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(isNull(model.value(99, 0)));
}

TEST_F(SqlQueryModelTest, EveryValueShapeComesBackFromThePackedRows)
{
    fillFacturi(1);
    const std::string longText(300, 'L'); // past the one-byte text length
    SqlQueryModel model(db);
    model.setQuery(
        "SELECT 7, -2147483648, 5000000000, -5000000000, 2.5, '', 'ab', printf('%.300c', 'L'), NULL, "
        "'\xC8\x99' FROM Facturi");
    ASSERT_EQ(model.rowCount(), 1);
    const Value expected[] = {std::int64_t(7),
                              std::int64_t(-2147483648LL),
                              std::int64_t(5000000000LL),
                              std::int64_t(-5000000000LL),
                              2.5,
                              std::string(),
                              std::string("ab"),
                              longText,
                              Value(),
                              std::string("\xC8\x99")};
    ASSERT_EQ(model.columnCount(), 10);
    for (int c = 0; c < 10; ++c)
        EXPECT_EQ(model.value(0, c), expected[c]) << "column " << c;
    EXPECT_EQ(model.index(0, 9).data().toString(), QString::fromUtf8("\xC8\x99"));
}

TEST_F(SqlQueryModelTest, FetchesInChunksAndFindsIdsFurtherOn)
{
    fillFacturi(5000);
    SqlQueryModel model(db);
    model.setQuery("SELECT rowid AS RID, IDFACT, NRF FROM Facturi");
    model.setIdColumn(QStringLiteral("IDFACT"));
    EXPECT_EQ(model.rowCount(), SqlQueryModel::kFetchChunk);
    EXPECT_TRUE(model.canFetchMore(QModelIndex()));

    int announced = 0;
    QObject::connect(
        &model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex &, int first, int last) {
            EXPECT_EQ(first, model.rowCount() - (last - first + 1)) << "rows are there when announced";
            announced += last - first + 1;
        });
    EXPECT_EQ(model.rowOfId(4500), 4499);
    EXPECT_GT(model.rowCount(), 4499);
    EXPECT_EQ(model.index(4499, 0).data(SqlQueryModel::kRowIdRole).toLongLong(), 4500);
    EXPECT_EQ(model.index(4499, 0).data().toString(), QStringLiteral("4499")) << "rowid is the record index";
    EXPECT_EQ(model.rowOfId(9999), -1);
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
    EXPECT_EQ(model.rowCount(), 5000);
    EXPECT_EQ(announced, 5000 - SqlQueryModel::kFetchChunk);
    EXPECT_EQ(model.index(4999, 2).data().toString(), QStringLiteral("6000"));
}

TEST_F(SqlQueryModelTest, HoldsNoLockBetweenChunksAndPicksUpCommitsMadeMeanwhile)
{
    fillFacturi(5000);
    SqlQueryModel model(db);
    model.setQuery("SELECT IDFACT FROM Facturi");
    ASSERT_EQ(model.rowCount(), SqlQueryModel::kFetchChunk);
    // Another connection (locks as another workstation would) commits between two chunks at
    // once, instead of waiting for the list to be read to its end.
    Database other(folder.path(), std::chrono::milliseconds(300));
    other.execute("INSERT INTO Facturi (IDFACT, IDOM, TOTAL) VALUES (5001, 1, 1)");
    model.fetchAll();
    ASSERT_EQ(model.rowCount(), 5001);
    for (int row : {0, SqlQueryModel::kFetchChunk - 1, SqlQueryModel::kFetchChunk, 5000})
        EXPECT_EQ(model.index(row, 0).data().toInt(), row + 1) << row;
}

TEST_F(SqlQueryModelTest, RefreshRunsTheStatementAgain)
{
    fillFacturi(3);
    SqlQueryModel model(db);
    model.setQuery("SELECT IDFACT, TOTAL FROM Facturi ORDER BY IDFACT");
    model.setIdColumn(QStringLiteral("IDFACT"));
    EXPECT_EQ(model.rowOfId(2), 1);
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    db.execute("INSERT INTO Facturi (IDFACT, TOTAL) VALUES (0, 99.5)");
    db.execute("UPDATE Facturi SET TOTAL = 7 WHERE IDFACT = 2");
    model.refresh();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.rowOfId(2), 2) << "the record moved down by the new first row";
    EXPECT_EQ(model.index(2, 1).data().toString(), QStringLiteral("7"));

    // Without an id column the row number stands for the id.
    model.setIdColumn(QString());
    EXPECT_EQ(model.index(3, 0).data(SqlQueryModel::kRowIdRole).toInt(), 3);
}

TEST_F(SqlQueryModelTest, ABadStatementLeavesAnEmptyModel)
{
    fillFacturi(2);
    SqlQueryModel model(db);
    model.setQuery("SELECT IDFACT FROM Facturi");
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_THROW(model.setQuery("SELECT NOSUCH FROM Facturi"), SqlError);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
}
