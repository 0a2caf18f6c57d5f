// The grid's model over a statement: values and kinds, chunked fetching, ids, refresh and errors.
#include "sql_fixture.h"

#include "platform/sql/Database.h"
#include "platform/sql/SqlQueryModel.h"

#include <QCoreApplication>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>

using namespace platform;

namespace {

// Every statement the connection starts (a statement started again after a reset counts again),
// sorted by what it does for the model.
class StatementLog
{
public:
    StatementLog(Database &db, std::string sql) : db_(db), sql_(std::move(sql))
    {
        sqlite3_trace_v2(db_.handle(), SQLITE_TRACE_STMT, &StatementLog::trace, this);
    }
    ~StatementLog() { sqlite3_trace_v2(db_.handle(), 0, nullptr, nullptr); }

    int runs = 0;    // the model's statement itself
    int counts = 0;  // SELECT COUNT(*) over it
    int windows = 0; // a window of its rows
    int others = 0;
    void clear() { runs = counts = windows = others = 0; }
    void expect(int wantRuns, int wantCounts, int wantWindows, const char *what) const
    {
        EXPECT_EQ(runs, wantRuns) << what;
        EXPECT_EQ(counts, wantCounts) << what;
        EXPECT_EQ(windows, wantWindows) << what;
        EXPECT_EQ(others, 0) << what;
    }

private:
    static int trace(unsigned, void *self, void *, void *text)
    {
        auto *log = static_cast<StatementLog *>(self);
        const std::string sql = static_cast<const char *>(text);
        if (sql == log->sql_)
            ++log->runs;
        else if (sql.rfind("SELECT COUNT(*) FROM (", 0) == 0)
            ++log->counts;
        else if (sql.find("LIMIT ?1 OFFSET ?2") != std::string::npos)
            ++log->windows;
        else
            ++log->others;
        return 0;
    }

    Database &db_;
    std::string sql_;
};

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
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("12.50")) << "TOTAL is N(10,2)";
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

TEST_F(SqlQueryModelTest, RunsEachStatementOnceAndCountsOnlyWhatItsFirstChunkLeavesOpen)
{
    fillFacturi(6000);
    const struct
    {
        const char *sql;
        int rows;
        int counts;
        bool readWhole;
    } cases[] = {
        {"SELECT IDFACT, TOTAL FROM Facturi WHERE IDFACT <= 1500 ORDER BY IDFACT", 1500, 0, true},
        {"SELECT IDFACT, TOTAL FROM Facturi ORDER BY IDFACT", 6000, 1, false},
        // A grouped result is done by its first row: it is read whole, never counted.
        {"SELECT IDFACT % 2500 AS G, SUM(TOTAL) FROM Facturi GROUP BY IDFACT % 2500 ORDER BY G", 2500, 0,
         true},
        {"SELECT DISTINCT IDFACT % 3000 FROM Facturi", 3000, 0, true},
        {"SELECT IDFACT FROM Facturi UNION SELECT IDOM FROM Facturi", 6001, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        StatementLog log(db, c.sql);
        SqlQueryModel model(db);
        model.setQuery(c.sql);
        EXPECT_EQ(model.rowCount(), c.rows);
        log.expect(1, c.counts, 0, "opening");
        EXPECT_EQ(model.fetchedRows(), c.readWhole ? c.rows : SqlQueryModel::kFetchChunk);
        // Reading on in order runs nothing new.
        log.clear();
        for (int r = 0; r < c.rows; r += 97)
            EXPECT_TRUE(model.index(r, 0).data().isValid()) << r;
        model.fetchAll();
        log.expect(0, 0, 0, "reading on");
        EXPECT_EQ(model.fetchedRows(), c.rows);
    }
}

TEST_F(SqlQueryModelTest, ACommitOfAnotherWorkstationRunsTheStatementAndItsCountAgain)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr); // the new count reaches the views from the event loop
    fillFacturi(6000);
    const std::string sql = "SELECT IDFACT FROM Facturi ORDER BY IDFACT";
    StatementLog log(db, sql);
    SqlQueryModel model(db);
    model.setQuery(sql);
    ASSERT_EQ(model.rowCount(), 6000);
    int removed = 0;
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                     [&](const QModelIndex &, int first, int last) { removed += last - first + 1; });

    Database other(folder.path(), std::chrono::milliseconds(300));
    other.execute("DELETE FROM Facturi WHERE IDFACT > 5500");
    log.clear();
    EXPECT_EQ(model.index(3000, 0).data().toInt(), 3001);
    log.expect(1, 1, 0, "the next chunk after the commit");
    EXPECT_EQ(model.rowCount(), 6000) << "not from inside data()";
    QCoreApplication::processEvents();
    EXPECT_EQ(model.rowCount(), 5500);
    EXPECT_EQ(removed, 500);

    log.clear();
    model.fetchAll();
    log.expect(0, 0, 0, "no commit since");
    EXPECT_EQ(model.index(5499, 0).data().toInt(), 5500);
}

TEST_F(SqlQueryModelTest, AWholeLargeTableIsCountedByTheTableAsItsStatementSeesIt)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr); // the new count reaches the views from the event loop
    const int records = SqlQueryModel::kCountedByTheTable + 1000;
    fillFacturi(records);
    db.execute("DELETE FROM Facturi WHERE IDFACT % 13 = 5");
    const auto counted = [&](const char *sql) {
        // Not written as the list's count, so the log tells the two apart.
        Statement count = db.prepare(std::string("SELECT COUNT(1) FROM (") + sql + ")");
        return count.step() ? static_cast<int>(count.toInt(0)) : -1;
    };
    const struct
    {
        const char *sql;
        int counts; // COUNT statements the open runs
    } cases[] = {
        {"SELECT IDFACT, TOTAL FROM Facturi ORDER BY IDFACT", 0},
        {"SELECT * FROM Facturi", 0},
        // Not every row of the table: the statement counts them.
        {"SELECT IDFACT, TOTAL FROM Facturi WHERE IDFACT > 100 ORDER BY IDFACT", 1},
        {"SELECT F.IDFACT FROM Facturi F ORDER BY F.IDFACT", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        StatementLog log(db, c.sql);
        SqlQueryModel model(db);
        model.setQuery(c.sql);
        EXPECT_EQ(model.rowCount(), counted(c.sql));
        EXPECT_EQ(log.counts, c.counts);
    }

    // Another workstation appends and deletes past the rows the list holds: the list ends as its
    // statement, counted anew by the table.
    const std::string sql = "SELECT IDFACT FROM Facturi ORDER BY IDFACT";
    StatementLog log(db, sql);
    SqlQueryModel model(db);
    model.setQuery(sql);
    Database other(folder.path(), std::chrono::milliseconds(300));
    other.execute("INSERT INTO Facturi (IDFACT, IDOM, TOTAL) VALUES (?1, 1, 1), (?2, 1, 2)",
                  {Value(std::int64_t(records + 1)), Value(std::int64_t(records + 2))});
    other.execute("DELETE FROM Facturi WHERE IDFACT BETWEEN 9000 AND 9099");
    (void)model.index(model.rowCount() - 1, 0).data();
    QCoreApplication::processEvents();
    model.fetchAll();
    EXPECT_EQ(model.rowCount(), counted(sql.c_str()));
    EXPECT_EQ(model.index(model.rowCount() - 1, 0).data().toInt(), records + 2);
    EXPECT_EQ(log.counts, 0);

    // Rows pending in a transaction of this connection are counted as its statement reads them.
    Transaction t = db.transaction();
    db.execute("INSERT INTO Facturi (IDFACT, IDOM, TOTAL) VALUES (?1, 1, 1)",
               {Value(std::int64_t(records + 3))});
    db.execute("DELETE FROM Facturi WHERE IDFACT < 50");
    model.refresh();
    EXPECT_EQ(model.rowCount(), counted(sql.c_str()));
    t.rollback();
    model.refresh();
    EXPECT_EQ(model.rowCount(), counted(sql.c_str()));
}

TEST_F(SqlQueryModelTest, TheLastRowsAreReadAsAWindowAndTheRowsInOrderTakeOverNearThem)
{
    fillFacturi(10000);
    // IDOM repeats (i % 40): rows of one key come in record order both ways, so a window read
    // backwards holds them in another order than the rows read forwards.
    const struct
    {
        const char *sql;
        const char *key;
    } cases[] = {
        {"SELECT IDFACT, IDOM, TOTAL FROM Facturi ORDER BY IDFACT", "IDFACT"},
        {"SELECT IDFACT, IDOM, TOTAL FROM Facturi ORDER BY IDOM", "IDOM"},
        {"SELECT IDFACT, IDOM, TOTAL FROM Facturi", "none"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        StatementLog log(db, c.sql);
        SqlQueryModel model(db);
        model.setQuery(c.sql);
        model.setIdColumn(QStringLiteral("IDFACT"));
        ASSERT_EQ(model.rowCount(), 10000);
        log.clear();
        // Ctrl+End: the last row, and the page above it.
        for (int r = 9999; r >= 9960; --r)
            ASSERT_TRUE(model.index(r, 0).data().isValid()) << r;
        log.expect(0, 0, 1, "the end");
        EXPECT_EQ(model.fetchedRows(), SqlQueryModel::kFetchChunk + SqlQueryModel::kWindowRows)
            << "the rows between were not read";
        EXPECT_EQ(model.index(9999, 1).data().toInt(), std::string(c.key) == "IDOM" ? 39 : 0);
        if (std::string(c.key) != "IDOM") {
            EXPECT_EQ(model.index(9999, 0).data(SqlQueryModel::kRowIdRole).toInt(), 10000);
            EXPECT_EQ(model.index(9960, 0).data().toInt(), 9961);
        }
        // The thumb in the middle reads a window there; the rows in order do not move.
        EXPECT_EQ(model.index(7000, 0).data().isValid(), true);
        log.expect(0, 0, 2, "the middle");
        EXPECT_EQ(model.index(100, 0).data().toInt(), std::string(c.key) == "IDOM" ? 101 * 40 : 101);

        // Read to the end in order, every record stands once, in the statement's order.
        model.fetchAll();
        log.expect(0, 0, 2, "the rest in order");
        std::set<int> ids;
        int previousKey = -1;
        for (int r = 0; r < 10000; ++r) {
            ids.insert(model.index(r, 0).data().toInt());
            const int key = model.index(r, 1).data().toInt();
            if (std::string(c.key) == "IDOM") {
                EXPECT_LE(previousKey, key) << r;
                previousKey = key;
            }
        }
        EXPECT_EQ(ids.size(), 10000u);
        EXPECT_EQ(model.rowCount(), 10000);
    }
}

TEST_F(SqlQueryModelTest, CountsTheWholeResultAndReadsRowsWhenAsked)
{
    fillFacturi(5000);
    SqlQueryModel model(db);
    model.setQuery("SELECT rowid AS RID, IDFACT, NRF FROM Facturi;");
    model.setIdColumn(QStringLiteral("IDFACT"));
    EXPECT_EQ(model.rowCount(), 5000) << "the scroll range and the hint need the whole count";
    EXPECT_EQ(model.fetchedRows(), SqlQueryModel::kFetchChunk);
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));

    int announced = 0;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex &, int first, int last) { announced += last - first + 1; });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                     [&](const QModelIndex &, int first, int last) { announced -= last - first + 1; });
    // The last row, as Ctrl+End asks for it: read at once.
    EXPECT_EQ(model.index(4999, 2).data().toString(), QStringLiteral("6000"));
    EXPECT_EQ(model.fetchedRows(), 5000);
    EXPECT_EQ(model.rowOfId(4500), 4499);
    EXPECT_EQ(model.index(4499, 0).data(SqlQueryModel::kRowIdRole).toLongLong(), 4500);
    EXPECT_EQ(model.index(4499, 0).data().toString(), QStringLiteral("4499")) << "rowid is the record index";
    const QModelIndexList found = model.match(model.index(0, 1), SqlQueryModel::kRowIdRole, 4321);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].row(), 4320);
    EXPECT_EQ(found[0].column(), 1);
    EXPECT_EQ(model.rowOfId(9999), -1);
    EXPECT_EQ(model.rowCount(), 5000);
    EXPECT_EQ(announced, 0) << "the count never moved";
}

TEST_F(SqlQueryModelTest, TheCountSkipsOnlyTheStatementsOwnOrder)
{
    fillFacturi(30);
    // The count leaves out the outer ORDER BY (it only costs a sort); everything that changes the
    // number of rows, or only looks like an ORDER BY, stays.
    const struct
    {
        const char *sql;
        int rows;
    } cases[] = {
        {"SELECT IDFACT FROM Facturi ORDER BY IDFACT DESC;", 30},
        {"SELECT IDFACT FROM Facturi order\n by IDFACT LIMIT 5 OFFSET 27", 3},
        {"SELECT IDFACT, row_number() OVER (ORDER BY TOTAL) FROM Facturi WHERE IDFACT < 11", 10},
        {"SELECT * FROM (SELECT IDFACT FROM Facturi ORDER BY IDFACT LIMIT 4) ORDER BY 1", 4},
        {"SELECT 'ORDER BY x' FROM Facturi WHERE OBS1 <> 'LIMIT 1' -- ORDER BY\n ORDER BY 1", 30},
        {"SELECT IDOM FROM Facturi GROUP BY IDOM ORDER BY COUNT(*) LIMIT 100", 30},
        {"SELECT IDFACT FROM Facturi UNION ALL SELECT IDOM FROM Facturi ORDER BY 1 /* ORDER BY */", 60},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        SqlQueryModel model(db);
        model.setQuery(c.sql);
        EXPECT_EQ(model.rowCount(), c.rows);
        model.fetchAll();
        EXPECT_EQ(model.fetchedRows(), c.rows);
    }
}

TEST_F(SqlQueryModelTest, ARowCountThatChangesAfterTheCountIsSettled)
{
    fillFacturi(5000);
    SqlQueryModel model(db);
    // Counting and reading run the statement twice, as a write by another workstation in between
    // would make them differ.
    model.setQuery("SELECT IDFACT FROM Facturi WHERE abs(random()) % 2 = 0");
    int counted = model.rowCount();
    QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex &, int first, int last) {
                         EXPECT_EQ(first, counted);
                         counted += last - first + 1;
                     });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&](const QModelIndex &, int first, int last) {
        EXPECT_EQ(last, counted - 1);
        counted -= last - first + 1;
    });
    model.fetchAll();
    EXPECT_EQ(model.rowCount(), model.fetchedRows());
    EXPECT_EQ(counted, model.rowCount()) << "every change of the count was announced";
    EXPECT_TRUE(model.index(model.rowCount() - 1, 0).data().isValid());
}

TEST_F(SqlQueryModelTest, DeclaredTypesGiveSizesAlignmentAndDisplay)
{
    db.createTable("Oameni", sqltest::oameniFields());
    db.execute(
        "INSERT INTO Oameni (IDOM, NUMEP, COTA, CONDATA) VALUES (7, 'Ştefănescu', -196.3, '2024-03-15')");
    db.execute("INSERT INTO Oameni (IDOM, NUMEP) VALUES (8, 'Ana')");
    SqlQueryModel model(db);
    model.setQuery("SELECT IDOM, NUMEP, COTA, CONDATA, COTA * 2 AS DUBLU, COUNT(*) OVER () AS NR FROM Oameni "
                   "ORDER BY IDOM");
    ASSERT_EQ(model.rowCount(), 2);
    const auto right = QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    const auto left = QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    const struct
    {
        const char *kind;
        QVariant size;
        QVariant displayWidth;
        QVariant alignment;
        const char *first;
        QVariant second;
    } columns[] = {
        {"INTEGER", 10, 10, right, "7", QStringLiteral("8")},
        {"STRING", 40, 40, left, "Ştefănescu", QStringLiteral("Ana")},
        {"FLOAT", 10, 10, right, "-196.30", QVariant()},
        {"DATE", QVariant(), 10, left, "15.03.2024", QVariant()},
        // Expressions declare nothing: their values tell the alignment, the text is the engine's.
        {"", QVariant(), QVariant(), right, "-392.6", QVariant()},
        {"", QVariant(), QVariant(), right, "2", QStringLiteral("2")},
    };
    for (int c = 0; c < 6; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(model.headerData(c, Qt::Horizontal, SqlQueryModel::kFieldKindRole).toString(),
                  QString::fromLatin1(columns[c].kind));
        if (c != 3)
            EXPECT_EQ(model.headerData(c, Qt::Horizontal, SqlQueryModel::kFieldSizeRole), columns[c].size);
        EXPECT_EQ(model.headerData(c, Qt::Horizontal, SqlQueryModel::kDisplayWidthRole),
                  columns[c].displayWidth);
        EXPECT_EQ(model.headerData(c, Qt::Horizontal, Qt::TextAlignmentRole), columns[c].alignment);
        EXPECT_EQ(model.index(0, c).data(Qt::TextAlignmentRole), columns[c].alignment);
        EXPECT_EQ(model.index(0, c).data().toString(), QString::fromUtf8(columns[c].first));
        EXPECT_EQ(model.index(1, c).data(), columns[c].second);
    }
    EXPECT_EQ(model.index(0, 3).data(Qt::EditRole).toString(), QStringLiteral("2024-03-15"))
        << "the value stays the ISO text the statements compare";
}

TEST_F(SqlQueryModelTest, HoldsNoLockBetweenChunksAndPicksUpCommitsMadeMeanwhile)
{
    fillFacturi(5000);
    SqlQueryModel model(db);
    model.setQuery("SELECT IDFACT FROM Facturi");
    // The whole result is counted at once; its rows are read a chunk at a time.
    ASSERT_EQ(model.rowCount(), 5000);
    EXPECT_EQ(model.index(0, 0).data().toInt(), 1);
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
    EXPECT_EQ(model.index(2, 1).data().toString(), QStringLiteral("7.00"));

    // Without an id column the row number stands for the id.
    model.setIdColumn(QString());
    EXPECT_EQ(model.index(3, 0).data(SqlQueryModel::kRowIdRole).toInt(), 3);
}

// A list read by keys shows what the same list read whole shows, but reads a row's columns only
// when the row is first asked for; ids and their search need no row read.
TEST_F(SqlQueryModelTest, AListReadByKeysReadsEachRowWhenFirstAskedFor)
{
    fillFacturi(3000);
    const std::string columns = "IDFACT, TOTAL, SERIEF, NULLIF(OBS1, '') AS OBS1, IDFACT * 0.5 AS HALF";
    const std::string rowSql = "SELECT " + columns + " FROM Facturi WHERE rowid=?";
    SqlQueryModel whole(db), keyed(db);
    whole.setIdColumn(QStringLiteral("IDFACT"));
    keyed.setIdColumn(QStringLiteral("IDFACT"));
    whole.setQuery("SELECT " + columns + " FROM Facturi ORDER BY IDOM, IDFACT DESC", SqlQueryModel::Fetch::Whole);
    StatementLog rowReads(db, rowSql);
    keyed.setKeyedQuery("SELECT rowid, IDFACT, IDOM FROM Facturi ORDER BY IDOM, IDFACT DESC", rowSql);
    EXPECT_EQ(rowReads.runs, 0);
    EXPECT_EQ(rowReads.others, 1) << "the keys, once";
    ASSERT_EQ(keyed.rowCount(), 3000);
    ASSERT_EQ(keyed.columnCount(), whole.columnCount());
    for (int c = 0; c < whole.columnCount(); ++c)
        for (int role : {int(Qt::DisplayRole), SqlQueryModel::kFieldKindRole, SqlQueryModel::kFieldSizeRole,
                         SqlQueryModel::kDisplayWidthRole, int(Qt::TextAlignmentRole)})
            EXPECT_EQ(keyed.headerData(c, Qt::Horizontal, role), whole.headerData(c, Qt::Horizontal, role))
                << c << " " << role;
    EXPECT_EQ(rowReads.runs, 1) << "the first row tells how the computed column aligns";

    rowReads.clear();
    EXPECT_EQ(keyed.rowOfId(1), whole.rowOfId(1));
    EXPECT_EQ(keyed.index(2999, 0).data(SqlQueryModel::kRowIdRole), whole.index(2999, 0).data(SqlQueryModel::kRowIdRole));
    EXPECT_EQ(rowReads.runs, 0) << "ids come with the keys";

    const int shown[] = {0, 1, 75, 76, 1500, 2999};
    for (int pass = 0; pass < 2; ++pass)
        for (int r : shown)
            for (int c = 0; c < whole.columnCount(); ++c) {
                for (int role : {int(Qt::DisplayRole), int(Qt::EditRole), int(Qt::TextAlignmentRole),
                                 SqlQueryModel::kRowIdRole})
                    EXPECT_EQ(keyed.index(r, c).data(role), whole.index(r, c).data(role)) << r << " " << c;
                EXPECT_EQ(keyed.value(r, c), whole.value(r, c));
            }
    EXPECT_EQ(rowReads.runs, 5) << "each row once (row 0 was read before)";
    EXPECT_EQ(rowReads.others, 0);
    EXPECT_TRUE(isNull(keyed.value(3000, 0)));

    // A row another workstation deleted after the keys were read shows nothing, and keeps its place
    // and id.
    Database other(folder.path(), std::chrono::milliseconds(300));
    other.execute("DELETE FROM Facturi WHERE IDFACT = 40");
    const int row = keyed.rowOfId(40);
    ASSERT_GE(row, 0);
    EXPECT_FALSE(keyed.index(row, 1).data().isValid());
    EXPECT_EQ(keyed.index(row, 0).data(SqlQueryModel::kRowIdRole).toInt(), 40);
    EXPECT_EQ(keyed.rowCount(), 3000);
    keyed.refresh();
    EXPECT_EQ(keyed.rowCount(), 2999);
    EXPECT_EQ(keyed.rowOfId(40), -1);

    // The keys statement must give a key and an id, the row statement take the key.
    EXPECT_THROW(keyed.setKeyedQuery("SELECT rowid FROM Facturi", rowSql), SqlError);
    EXPECT_EQ(keyed.rowCount(), 0);
    EXPECT_THROW(keyed.setKeyedQuery("SELECT rowid, IDFACT FROM Facturi", "SELECT IDFACT FROM Facturi"), SqlError);
    EXPECT_EQ(keyed.columnCount(), 0);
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
