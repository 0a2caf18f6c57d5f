// Windows of a list in a column's order (LIMIT and OFFSET over ORDER BY one numeric column), as the
// table hands them over from the column's index, against the engine's own sort of the same rows;
// and the count of a whole table that the table gives without stepping through its rows.
#include "sql_fixture.h"

#include "platform/sql/Database.h"
#include "platform/sql/IndexStore.h"
#include "platform/sql/QueryText.h"
#include "platform/sql/SqlQueryModel.h"
#include "platform/sql/TableSession.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

using namespace platform;
using sqltest::rows;

namespace {

class OrderedWindows : public ::testing::Test
{
protected:
    OrderedWindows() : folder("orderedwindows"), db(folder.path())
    {
        db.createTable("Facturi", sqltest::facturiFields());
        // Ids 1..count stored out of order; IDOM repeats and is blank now and then; TOTAL holds
        // whole and fractional numbers; every eleventh record deleted.
        Transaction t = db.transaction();
        Statement insert = db.prepare("INSERT INTO Facturi (IDFACT, IDOM, TOTAL, DATAF) VALUES (?, ?, ?, ?)");
        for (int i = 1; i <= kRecords; ++i) {
            const int id = (i * 37) % kRecords + 1;
            insert.reset();
            insert.bind(1, std::int64_t(id))
                .bind(2, i % 13 == 0 ? Value() : Value(std::int64_t(i % 9)))
                .bind(3, i % 2 ? Value(i * 0.25) : Value(std::int64_t(i)))
                .bind(4, std::string(i % 3 ? "2024-03-01" : "2025-01-15"));
            insert.execute();
        }
        db.execute("DELETE FROM Facturi WHERE rowid % 11 = 5");
        t.commit();
    }

    static constexpr int kRecords = 600;
    sqltest::ScratchFolder folder;
    Database db;
};

// The same order sorted by the engine, ties in record order as the index keeps them.
struct Ordered
{
    const char *sql;       // ORDER BY the column: the table's index hands the rows over
    const char *reference; // the engine sorts an expression of it
};
const Ordered kOrders[] = {
    {"SELECT IDFACT, IDOM, TOTAL FROM Facturi ORDER BY IDFACT",
     "SELECT IDFACT, IDOM, TOTAL FROM Facturi ORDER BY +IDFACT, rowid"},
    {"SELECT IDFACT, IDOM, TOTAL FROM Facturi ORDER BY IDFACT DESC",
     "SELECT IDFACT, IDOM, TOTAL FROM Facturi ORDER BY +IDFACT DESC, rowid"},
    {"SELECT IDFACT, IDOM FROM Facturi ORDER BY IDOM",
     "SELECT IDFACT, IDOM FROM Facturi ORDER BY +IDOM, rowid"},
    {"SELECT IDFACT, IDOM FROM Facturi ORDER BY IDOM DESC",
     "SELECT IDFACT, IDOM FROM Facturi ORDER BY +IDOM DESC, rowid"},
    {"SELECT IDFACT, TOTAL FROM Facturi ORDER BY TOTAL DESC",
     "SELECT IDFACT, TOTAL FROM Facturi ORDER BY +TOTAL DESC, rowid"},
    {"SELECT IDFACT FROM Facturi WHERE IDOM = 4 ORDER BY IDFACT DESC",
     "SELECT IDFACT FROM Facturi WHERE IDOM = 4 ORDER BY +IDFACT DESC, rowid"},
    {"SELECT IDFACT FROM Facturi WHERE DATAF > '2024-12-31' ORDER BY IDFACT",
     "SELECT IDFACT FROM Facturi WHERE DATAF > '2024-12-31' ORDER BY +IDFACT, rowid"},
};

// Every window (first, middle, last, across the end, past it, empty, without a limit) of every
// order is what the plain statement gives.
void expectWindowsMatch(Database &db, const char *when)
{
    const std::int64_t live = std::stoll(rows(db, "SELECT COUNT(*) FROM Facturi"));
    const std::int64_t windows[][2] = {{5, 0},        {5, 1},       {7, live / 2},  {5, live - 5},
                                       {9, live - 3}, {5, live},    {5, live + 40}, {0, 3},
                                       {-1, 17},      {live + 5, 0}};
    for (const Ordered &order : kOrders) {
        for (const auto &window : windows) {
            const std::string limit = " LIMIT ?1 OFFSET ?2";
            EXPECT_EQ(rows(db, order.sql + limit, {window[0], window[1]}),
                      rows(db, order.reference + limit, {window[0], window[1]}))
                << order.sql << limit << " (" << window[0] << ", " << window[1] << ") " << when;
        }
        EXPECT_EQ(rows(db, order.sql), rows(db, order.reference)) << order.sql << " " << when;
    }
}

} // namespace

TEST_F(OrderedWindows, EveryWindowIsWhatThePlainStatementGives)
{
    expectWindowsMatch(db, "from the table");

    // The indexes another connection built and shares, the table settled so that they serve
    // across statements.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    {
        Database builder(folder.path());
        for (const char *column : {"IDFACT", "IDOM", "TOTAL"})
            rows(builder, std::string("SELECT IDFACT FROM Facturi WHERE ") + column + " = 3");
    }
    Database reader(folder.path());
    expectWindowsMatch(reader, "from a shared index");

    // Another workstation appends and deletes between two windows.
    db.execute("INSERT INTO Facturi (IDFACT, IDOM, TOTAL) VALUES (700, 2, 1.5), (0, NULL, 3)");
    expectWindowsMatch(reader, "after another workstation's append");
    db.execute("DELETE FROM Facturi WHERE IDFACT IN (1, 300, 700)");
    expectWindowsMatch(reader, "after another workstation's deletes");

    // Inside a transaction of our own, its pending rows included.
    Transaction t = reader.transaction();
    reader.execute("INSERT INTO Facturi (IDFACT, IDOM, TOTAL) VALUES (650, 1, 2)");
    reader.execute("DELETE FROM Facturi WHERE IDFACT = 2");
    reader.execute("UPDATE Facturi SET IDOM = 8 WHERE IDFACT = 5");
    expectWindowsMatch(reader, "with pending changes");
    t.rollback();
}

// Another workstation's commits, each by a process of its own, once the index files were kept:
// the windows read the files and the records appended past them, the table's count of live rows
// follows the commits' notes, neither reads a column of the table, and every window is still
// what the plain statement gives.
TEST_F(OrderedWindows, AfterAnotherWorkstationsCommitsWindowsAndCountsReadNoColumn)
{
    IndexStore::setFileThreshold(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    {
        // A process that keeps the files of the ordered columns.
        Database keeper(folder.path());
        for (const char *column : {"IDFACT", "IDOM", "TOTAL"})
            rows(keeper, std::string("SELECT IDFACT FROM Facturi WHERE ") + column + " = 3");
    }
    Database reader(folder.path());
    const auto counted = [&reader] { return std::stoll(rows(reader, "SELECT COUNT(IDFACT) FROM Facturi")); };
    rows(reader, "SELECT IDFACT FROM Facturi ORDER BY IDFACT LIMIT 1");
    ASSERT_EQ(reader.liveRows("Facturi"), counted());
    const struct
    {
        const char *what;
        const char *sql;
    } commits[] = {
        {"a remark written in place", "UPDATE Facturi SET OBS1 = 'nota' WHERE IDFACT IN (5, 300)"},
        {"a run appended",
         "INSERT INTO Facturi (IDFACT, IDOM, TOTAL) SELECT IDFACT + 1000, IDOM, TOTAL FROM Facturi"},
        {"some of the run deleted", "DELETE FROM Facturi WHERE IDFACT > 1000 AND IDFACT % 3 = 0"},
        {"the rest of the run taken back", "DELETE FROM Facturi WHERE IDFACT > 1000"},
    };
    for (const auto &c : commits) {
        SCOPED_TRACE(c.what);
        std::string out;
        ASSERT_EQ(sqltest::runCommand(sqltest::shellQuote(QUENTA_PEER) + " execute " +
                                          sqltest::shellQuote(folder.path()) + " " +
                                          sqltest::shellQuote(c.sql),
                                      &out),
                  0)
            << out;
        const std::uint64_t builds = TableSession::cacheBuilds();
        const std::string last = rows(reader, "SELECT IDFACT FROM Facturi ORDER BY IDFACT DESC LIMIT 5");
        const std::string byConsumer =
            rows(reader, "SELECT IDFACT FROM Facturi ORDER BY IDOM DESC LIMIT 5 OFFSET 90");
        const std::optional<std::int64_t> live = reader.liveRows("Facturi");
        EXPECT_EQ(TableSession::cacheBuilds(), builds);
        EXPECT_EQ(last, rows(reader, "SELECT IDFACT FROM Facturi ORDER BY +IDFACT DESC, rowid LIMIT 5"));
        EXPECT_EQ(byConsumer,
                  rows(reader, "SELECT IDFACT FROM Facturi ORDER BY +IDOM DESC, rowid LIMIT 5 OFFSET 90"));
        EXPECT_EQ(live, counted());
        expectWindowsMatch(reader, c.what);
    }
}

TEST_F(OrderedWindows, AWindowDecodesNoColumnOfTheTable)
{
    // The first lookup builds the index; windows after it read only the rows they hand over.
    rows(db, "SELECT IDFACT FROM Facturi WHERE IDFACT = 1");
    const std::uint64_t builds = TableSession::cacheBuilds();
    rows(db, "SELECT IDFACT, TOTAL, DATAF FROM Facturi ORDER BY IDFACT DESC LIMIT 20 OFFSET 300");
    rows(db, "SELECT IDFACT, TOTAL, DATAF FROM Facturi ORDER BY IDFACT LIMIT 20");
    EXPECT_EQ(TableSession::cacheBuilds(), builds);
    // A grouping reads every row: its columns are decoded at once, as a scan's.
    rows(db, "SELECT IDOM, SUM(TOTAL) FROM Facturi GROUP BY IDOM");
    EXPECT_GT(TableSession::cacheBuilds(), builds);
}

TEST_F(OrderedWindows, AWindowPassesDeletedRecordsWithoutDecodingTheTable)
{
    // More deleted records at the end of the order (a large distribution run taken back) than a
    // walk hands over before it takes itself for a whole pass and decodes its columns.
    db.execute("WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n WHERE i < 140999) "
               "INSERT INTO Facturi (IDFACT, IDOM, TOTAL) SELECT i, i % 7, i FROM n");
    db.execute("DELETE FROM Facturi WHERE IDFACT >= 1000");
    rows(db, "SELECT IDFACT FROM Facturi WHERE IDFACT = 1");
    const std::uint64_t builds = TableSession::cacheBuilds();
    const std::string last =
        rows(db, "SELECT IDFACT, TOTAL, DATAF FROM Facturi ORDER BY IDFACT DESC LIMIT 3");
    EXPECT_EQ(TableSession::cacheBuilds(), builds);
    EXPECT_EQ(last, rows(db, "SELECT IDFACT, TOTAL, DATAF FROM Facturi ORDER BY +IDFACT DESC LIMIT 3"));
}

TEST_F(OrderedWindows, AStatementReadingNoColumnFindsTheRowsAScanFinds)
{
    // More rows than a count steps through before it takes the table's own count.
    db.execute("WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) "
               "INSERT INTO Facturi (IDFACT, IDOM, TOTAL) SELECT i, i % 7, i FROM n");
    db.execute("DELETE FROM Facturi WHERE IDFACT % 17 = 3");
    // Each reads no column of the table; its reference reads one, and so steps through the rows.
    const struct
    {
        const char *sql;
        const char *reference;
    } cases[] = {
        {"SELECT COUNT(*) FROM Facturi", "SELECT COUNT(IDFACT IS NULL) FROM Facturi"},
        {"SELECT COUNT(*) FROM (SELECT IDFACT, TOTAL FROM Facturi)",
         "SELECT COUNT(*) FROM (SELECT IDFACT, TOTAL FROM Facturi WHERE IDFACT IS NULL OR IDFACT IS NOT NULL)"},
        {"SELECT COUNT(*) FROM Facturi, (SELECT 1 UNION ALL SELECT 2)",
         "SELECT COUNT(IDFACT IS NULL) FROM Facturi, (SELECT 1 UNION ALL SELECT 2)"},
        // The rows past the count's first steps, asked for by their ids.
        {"SELECT rowid FROM Facturi LIMIT 3 OFFSET 6000",
         "SELECT rowid FROM Facturi WHERE IDFACT IS NULL OR IDFACT IS NOT NULL LIMIT 3 OFFSET 6000"},
        {"SELECT rowid FROM Facturi LIMIT 3 OFFSET 9000",
         "SELECT rowid FROM Facturi WHERE IDFACT IS NULL OR IDFACT IS NOT NULL LIMIT 3 OFFSET 9000"},
        {"SELECT MAX(rowid), COUNT(*) FROM Facturi", "SELECT MAX(rowid), COUNT(IDFACT IS NULL) FROM Facturi"},
        {"SELECT EXISTS (SELECT 1 FROM Facturi)", "SELECT EXISTS (SELECT IDFACT FROM Facturi)"},
    };
    const auto expectSame = [&](Database &reader, const char *when) {
        for (const auto &c : cases)
            EXPECT_EQ(rows(reader, c.sql), rows(reader, c.reference)) << c.sql << " " << when;
    };
    expectSame(db, "from the table");
    Database reader(folder.path());
    expectSame(reader, "from another connection");

    // Another workstation appends, deletes and restores between two counts.
    db.execute("INSERT INTO Facturi (IDFACT, IDOM, TOTAL) VALUES (20001, 1, 1), (20002, 1, 2)");
    db.execute("DELETE FROM Facturi WHERE IDFACT BETWEEN 5000 AND 5099");
    expectSame(reader, "after another workstation's commit");

    // Inside a transaction of our own, its pending rows included; and a delete of rows found so.
    Transaction t = reader.transaction();
    reader.execute("INSERT INTO Facturi (IDFACT, IDOM, TOTAL) VALUES (20003, 1, 1)");
    reader.execute("DELETE FROM Facturi WHERE IDFACT BETWEEN 7000 AND 7010");
    expectSame(reader, "with pending changes");
    reader.execute("DELETE FROM Facturi WHERE rowid IN (SELECT rowid FROM Facturi LIMIT 2 OFFSET 8000)");
    expectSame(reader, "after a delete of rows found by their place");
    t.rollback();
    expectSame(reader, "after the rollback");
}

TEST_F(OrderedWindows, TheListCountsAWholeTableAsItsStatementSeesIt)
{
    int argc = 0;
    QCoreApplication app(argc,
                         nullptr); // a count settled after a commit reaches the views from the event loop
    const std::string sql = "SELECT IDFACT, TOTAL FROM Facturi ORDER BY IDFACT";
    // More rows than the list reads at once.
    db.execute("WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) "
               "INSERT INTO Facturi (IDFACT, IDOM, TOTAL) SELECT i, i % 7, i FROM n");
    const int live = std::stoi(rows(db, "SELECT COUNT(*) FROM Facturi"));
    ASSERT_GT(live, SqlQueryModel::kFetchChunk + SqlQueryModel::kInOrderReach);
    EXPECT_EQ(db.liveRows("facturi"), live);
    EXPECT_EQ(db.liveRows("Nimic"), std::nullopt);

    // Windows of the list after another workstation's commit: the list ends as the statement.
    SqlQueryModel model(db);
    model.setQuery(sql);
    ASSERT_EQ(model.rowCount(), live);
    Database other(folder.path(), std::chrono::milliseconds(300));
    other.execute("INSERT INTO Facturi (IDFACT, IDOM, TOTAL) VALUES (10001, 1, 1), (10002, 1, 2)");
    other.execute("DELETE FROM Facturi WHERE IDFACT IN (9000, 9001, 9002)"); // past the rows the list holds
    (void)model.index(model.rowCount() - 1, 0).data();
    QCoreApplication::processEvents();
    model.fetchAll();
    std::string listed;
    for (int r = 0; r < model.rowCount(); ++r)
        listed += (r ? "|" : "") + model.index(r, 0).data().toString().toStdString();
    EXPECT_EQ(model.rowCount(), live - 1);
    EXPECT_EQ(listed, rows(db, "SELECT IDFACT FROM Facturi ORDER BY IDFACT"));

    // A table of our own transaction counts its pending rows; a temporary table of the same name
    // is not the dBASE table.
    Transaction t = db.transaction();
    db.execute("INSERT INTO Facturi (IDFACT, IDOM, TOTAL) VALUES (603, 1, 1)");
    db.execute("DELETE FROM Facturi WHERE IDFACT IN (7, 8)");
    EXPECT_EQ(db.liveRows("Facturi"), std::stoll(rows(db, "SELECT COUNT(*) FROM Facturi")));
    t.rollback();
    db.execute("CREATE TEMP TABLE Facturi (IDFACT INTEGER)");
    EXPECT_EQ(db.liveRows("Facturi"), std::nullopt);
}

TEST(WholeTable, OnlyPlainColumnsOfOneTableWithNothingButAnOrder)
{
    const struct
    {
        const char *sql;
        const char *table;
    } cases[] = {
        {"SELECT * FROM Facturi", "Facturi"},
        {"select IDFACT, NRF AS N, TOTAL T from facturi order by IDFACT desc;", "facturi"},
        {"SELECT \"ID\" FROM \"Fac\"\"turi\" ORDER BY 1", "Fac\"turi"},
        {"SELECT [IDFACT] FROM [Facturi]", "Facturi"},
        {"SELECT IDFACT FROM Facturi WHERE IDOM = 1", ""},
        {"SELECT COUNT(*) FROM Facturi", ""},
        {"SELECT MAX(IDFACT) FROM Facturi ORDER BY 1", ""},
        {"SELECT DISTINCT IDOM FROM Facturi", ""},
        {"SELECT IDOM FROM Facturi GROUP BY IDOM", ""},
        {"SELECT IDFACT FROM Facturi LIMIT 3", ""},
        {"SELECT IDFACT FROM Facturi ORDER BY IDFACT LIMIT 3", ""},
        {"SELECT A.IDFACT FROM Facturi A", ""},
        {"SELECT IDFACT FROM Facturi, Oameni", ""},
        {"SELECT IDFACT FROM Facturi JOIN Oameni USING (IDOM)", ""},
        {"SELECT IDFACT FROM Facturi UNION ALL SELECT IDFACT FROM Facturi", ""},
        {"SELECT CASE WHEN IDOM THEN 1 END FROM Facturi", ""},
        {"SELECT IDFACT + 1 FROM Facturi", ""},
        {"SELECT IDFACT FROM (SELECT IDFACT FROM Facturi)", ""},
        {"SELECT 1 FROM Facturi; SELECT 2 FROM Facturi", ""},
        {"SELECT IDFACT FROM Facturi WINDOW w AS (ORDER BY IDFACT)", ""},
        {"PRAGMA table_info(Facturi)", ""},
        {"SELECT IDFACT FROM 'Facturi", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(querytext::wholeTable(c.sql), c.table) << c.sql;
}
