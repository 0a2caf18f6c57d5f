// The SQL layer over real table files: queries, writes, value mapping, transactions.
#include "platform/dbase/DbfTable.h"
#include "platform/sql/Database.h"
#include "platform/sql/RomanianCollation.h"
#include "sql_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>
#include <sqlite3.h>

using platform::Database;
using platform::SqlError;
using platform::Value;
using sqltest::rows;
using sqltest::ScratchFolder;

namespace {

// Each test gets its own folder with three table files, filled through the SQL layer itself, and a
// connection left open in db. The tests count on these exact rows: record order gives the rowids,
// consumer 1 owns invoices 10 and 12, and the invoice totals add up to 220.01. A row added here
// shifts expected strings in many tests. Where an answer could be served from what db holds, a
// test opens a second Database on the same folder to read the files afresh.
class DatabaseTest : public ::testing::Test
{
protected:
    DatabaseTest() : folder("sql-db")
    {
        // The files come first because the INSERTs below need the tables to exist.
        platform::DbfTable::create(folder.file("Oameni.dbf"), sqltest::oameniFields());
        platform::DbfTable::create(folder.file("Facturi.dbf"), sqltest::facturiFields());
        platform::DbfTable::create(folder.file("Chitante.dbf"), sqltest::chitanteFields());
        db = std::make_unique<Database>(folder.path());
        // The three consumers differ on purpose: a NULL start date, a zero and two fractional COTA
        // values, ROL texts whose numeric order (3, 12, 100) is not their text order, and a name
        // with comma-below letters.
        db->execute("INSERT INTO Oameni (IDOM, LOC, ROL, NUMEP, TIP, COTA, CANAL, CONDATA) VALUES "
                    "(1, 'Sălcuța', '12', 'Popescu Ion', 0, 2.5, 'DA', '2020-03-01'),"
                    "(2, 'Sălcuța', '3', 'Ionescu Ana', 1, 0, 'NU', NULL),"
                    "(3, 'Bârza', '100', 'Ștefan Țurcanu', 2, 1.25, 'DA', '2019-12-31')");
        // These become records 0 to 3 in this order. Per consumer the totals are 100.5 + 99.5 =
        // 200 for 1, 20 for 2 and 0.01 for 3.
        db->execute("INSERT INTO Facturi (IDOM, IDFACT, IDDIS, TOTAL, SERIEF, NRF, DATAF) VALUES "
                    "(1, 10, 1, 100.50, 'AB', 1, '2023-01-15'),"
                    "(2, 11, 1, 20, 'AB', 2, '2023-01-15'),"
                    "(1, 12, 2, 99.5, 'AB', 3, '2024-02-10'),"
                    "(3, 13, 2, 0.01, 'AB', 4, '2024-02-10')");
        db->execute("INSERT INTO Chitante (IDOM, IDCHIT, TIP, DATAC, SUMA) VALUES "
                    "(1, 1, 'C', '2023-02-01', 100.5), (2, 2, 'C', '2024-03-01', 5)");
    }

    // Members are destroyed in reverse order, so folder has to stay above db: the connection is
    // then gone before the folder object is, and the constructor can use folder to open db.
    ScratchFolder folder;
    std::unique_ptr<Database> db;
};

TEST_F(DatabaseTest, ExposesEveryTableOfTheFolderCaseInsensitively)
{
    auto names = db->tableNames();
    // The names come without their extension and in alphabetical order, not in the order the
    // constructor created the files.
    EXPECT_EQ(names, (std::vector<std::string>{"Chitante", "Facturi", "Oameni"}));
    EXPECT_EQ(rows(*db, "SELECT COUNT(*) FROM OAMENI"), "3");
    EXPECT_EQ(rows(*db, "SELECT COUNT(*) FROM facturi"), "4");
    EXPECT_TRUE(db->hasTable("oameni"));
    // The path keeps the file's own spelling, whatever case the caller asked in.
    EXPECT_EQ(db->tablePath("OAMENI"), folder.file("Oameni.dbf"));
}

TEST_F(DatabaseTest, MapsFieldTypesToSqlValues)
{
    platform::Statement st = db->prepare("SELECT IDOM, NUMEP, COTA, CONDATA, typeof(IDOM), typeof(COTA), "
                                         "typeof(CONDATA) FROM Oameni WHERE IDOM = 3");
    ASSERT_TRUE(st.step());
    // std::get throws when the variant holds another type, so this line checks that the value is
    // an integer as well as that it is 3. The same goes for the double below.
    EXPECT_EQ(std::get<std::int64_t>(st.value(0)), 3);
    EXPECT_EQ(st.toText(1), "Ştefan Ţurcanu"); // comma-below letters come back as cp1250 holds them
    EXPECT_DOUBLE_EQ(std::get<double>(st.value(2)), 1.25);
    EXPECT_EQ(st.toText(3), "2019-12-31");
    EXPECT_EQ(st.toText(4), "integer");
    EXPECT_EQ(st.toText(5), "real");
    EXPECT_EQ(st.toText(6), "text");
    // Only one consumer has IDOM 3, so the second step must report the end.
    EXPECT_FALSE(st.step());
    // Blank date and trailing blanks of text.
    EXPECT_EQ(rows(*db, "SELECT CONDATA IS NULL, length(CANAL), LOC FROM Oameni WHERE IDOM = 2"),
              "1,2,Sălcuţa");
}

TEST_F(DatabaseTest, RunsTheQueriesTheProgramUses)
{
    // The answers follow from the fixture's rows. For instance 220.01 invoiced less 100.5 + 5
    // received gives 114.51. Consumer 3 has no receipt, so the LEFT JOIN gives it a NULL IDCHIT,
    // which COUNT(C.IDCHIT) does not count: 0, where COUNT(*) would say 1. CAST cuts a COTA of 2.5
    // down to 2.
    struct Case
    {
        const char *sql;
        // Cells are joined by commas and rows by bars, so a wrong row order fails the comparison
        // just as a wrong value does.
        const char *expected;
    } cases[] = {
        {"SELECT IDOM, SUM(TOTAL) FROM Facturi GROUP BY IDOM ORDER BY IDOM", "1,200.0|2,20.0|3,0.01"},
        {"SELECT A.NRF, B.NUMEP FROM Facturi A JOIN Oameni B ON A.IDOM = B.IDOM ORDER BY A.NRF",
         "1,Popescu Ion|2,Ionescu Ana|3,Popescu Ion|4,Ştefan Ţurcanu"},
        {"SELECT O.IDOM, COUNT(C.IDCHIT) FROM Oameni O LEFT JOIN Chitante C ON C.IDOM = O.IDOM "
         "GROUP BY O.IDOM ORDER BY O.IDOM",
         "1,1|2,1|3,0"},
        {"SELECT DISTINCT LOC FROM Oameni ORDER BY LOC", "Bârza|Sălcuţa"},
        {"SELECT DISTINCT ROL, CAST(ROL AS INTEGER) AS ROLX FROM Oameni ORDER BY ROLX", "3,3|12,12|100,100"},
        {"SELECT NRF FROM Facturi WHERE CAST(strftime('%Y', DATAF) AS INTEGER) = 2024 ORDER BY NRF", "3|4"},
        {"SELECT NRF FROM Facturi WHERE DATAF >= '2023-01-01' AND DATAF <= '2023-12-31'", "1|2"},
        {"SELECT NRF FROM Facturi ORDER BY DATAF DESC, NRF", "3|4|1|2"},
        {"SELECT SUM(TOTAL) - (SELECT SUM(SUMA) FROM Chitante) FROM Facturi", "114.51"},
        {"SELECT NUMEP FROM Oameni WHERE CANAL = 'DA' ORDER BY LOC, NUMEP", "Ştefan Ţurcanu|Popescu Ion"},
        {"SELECT CAST(COTA AS INTEGER), CAST(ROL AS REAL) FROM Oameni WHERE IDOM = 1", "2,12.0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rows(*db, c.sql), c.expected) << c.sql;
}

TEST_F(DatabaseTest, RowsComeInFileOrderAndRowidIsTheRecordNumber)
{
    // Record numbers start at 0, so invoice 12, the third one inserted, is rowid 2.
    EXPECT_EQ(rows(*db, "SELECT rowid, IDFACT FROM Facturi"), "0,10|1,11|2,12|3,13");
    // Deleting leaves a gap instead of renumbering: the rows after it keep rowids 2 and 3, and a
    // rowid taken before the delete still finds its record.
    db->execute("DELETE FROM Facturi WHERE IDFACT = 11");
    EXPECT_EQ(rows(*db, "SELECT rowid, IDFACT FROM Facturi"), "0,10|2,12|3,13");
    EXPECT_EQ(rows(*db, "SELECT IDFACT FROM Facturi WHERE rowid = ?", {std::int64_t{2}}), "12");
    // The deleted record is still in the file, marked; dBASE readers skip it.
    auto table = platform::DbfTable::open(folder.file("Facturi.dbf"), platform::DbfTable::Mode::ReadOnly);
    // An ASSERT, because the next line asks about record 1 and makes sense only if the records are
    // all there.
    ASSERT_EQ(table->recordCount(), 4u);
    EXPECT_TRUE(table->isDeleted(1));
}

TEST_F(DatabaseTest, InsertSelectUpdateDeleteWriteThroughToTheFile)
{
    // execute returns the number of rows changed. COTA goes from 2.5 to 3.5, which is read back
    // further down.
    EXPECT_EQ(db->execute("UPDATE Oameni SET COTA = COTA + 1, NUMEP = ? WHERE IDOM = ?",
                          {std::string("Popescu Ioan"), std::int64_t{1}}),
              1);
    // A temporary table belongs to the engine, not to the folder, so the two INSERT ... SELECT
    // statements below copy from table files into the engine and back again.
    db->execute("CREATE TEMP TABLE T (IDOM INTEGER, TOTAL REAL)");
    db->execute("INSERT INTO T SELECT IDOM, SUM(TOTAL) FROM Facturi GROUP BY IDOM");
    // T holds 200 for consumer 1, 20 for 2 and 0.01 for 3. TOTAL > 10 leaves the first two, stored
    // as receipts 101 and 102.
    EXPECT_EQ(db->execute("INSERT INTO Chitante (IDOM, IDCHIT, TIP, DATAC, SUMA) "
                          "SELECT IDOM, 100 + IDOM, 'B', '2024-05-01', TOTAL FROM T WHERE TOTAL > 10"),
              2);
    // Invoices 10 and 12. This has to come after T was filled, or the sums copied into the
    // receipts would lack consumer 1.
    EXPECT_EQ(db->execute("DELETE FROM Facturi WHERE IDOM = 1"), 2);

    // A new connection has nothing held from the writes above, so what it answers was read from
    // the files.
    Database again(folder.path());
    EXPECT_EQ(rows(again, "SELECT NUMEP, COTA FROM Oameni WHERE IDOM = 1"), "Popescu Ioan,3.5");
    EXPECT_EQ(rows(again, "SELECT IDCHIT, TIP, SUMA FROM Chitante WHERE IDCHIT > 100"),
              "101,B,200.0|102,B,20.0");
    EXPECT_EQ(rows(again, "SELECT COUNT(*) FROM Facturi"), "2");
}

TEST_F(DatabaseTest, EqualityLookupsAgreeWithScans)
{
    // Same answers whether the index serves the lookup or the engine scans (a comparison
    // inside coalesce() is no constraint the planner hands to the table).
    struct Case
    {
        // The condition holds one placeholder and is pasted into both forms of the query, so the
        // two differ only in who makes the comparison.
        const char *where;
        Value value;
    } cases[] = {
        {"IDOM = ?", std::int64_t{1}},
        {"IDOM = ?", 1.0},
        {"IDOM = ?", std::string("1")},
        {"IDOM = ?", std::string(" 1")},
        {"IDOM = ?", std::string("x")},
        {"TOTAL = ?", 99.5},
        {"TOTAL = ?", std::string("20")},
        {"TOTAL = ?", std::int64_t{20}},
        {"SERIEF = ?", std::string("AB")},
        {"SERIEF = ?", std::string("AB ")},
        {"DATAF = ?", std::string("2024-02-10")},
        {"SERIEF = ?", std::monostate{}},
        {"NRF = ?", std::int64_t{3}},
    };
    for (const Case &c : cases) {
        // Bound values of another type than the column, such as the text " 1" against a number,
        // are the delicate ones: the lookup has to convert them just as the engine's comparison
        // does. No answer is written down here, only that both ways agree. Where the comparison
        // gives NULL, coalesce turns it into 0, and the row is left out in both forms.
        std::string indexed =
            rows(*db, std::string("SELECT IDFACT FROM Facturi WHERE ") + c.where, {c.value});
        std::string scanned = rows(
            *db, std::string("SELECT IDFACT FROM Facturi WHERE coalesce(") + c.where + ", 0)", {c.value});
        EXPECT_EQ(indexed, scanned) << c.where;
    }
    // A fixed answer is needed besides the loop, which would also pass if both forms found
    // nothing.
    EXPECT_EQ(rows(*db, "SELECT IDFACT FROM Facturi WHERE IDOM = ?", {std::int64_t{1}}), "10|12");
    // After a commit the index follows the change.
    db->execute("UPDATE Facturi SET IDOM = 7 WHERE IDFACT = 10");
    // Invoice 10 moved to key 7 by the UPDATE and invoice 20 is new under it, so the lookup must
    // have both gained an old record and gained an appended one, while key 1 lost a record.
    db->execute("INSERT INTO Facturi (IDOM, IDFACT) VALUES (7, 20)");
    EXPECT_EQ(rows(*db, "SELECT IDFACT FROM Facturi WHERE IDOM = 7"), "10|20");
    EXPECT_EQ(rows(*db, "SELECT IDFACT FROM Facturi WHERE IDOM = 1"), "12");
}

// A period that is most of a large table is read record by record at first and from decoded
// columns past a point: the answers are a scan's, whether the statement reads it all or stops.
TEST_F(DatabaseTest, ALongPeriodReadsTheSameBeforeAndAfterItsColumnsAreDecoded)
{
    // The dates run over 4000 days, from 2015-01-01 to 2025-12-13, and then start again. The
    // period below leaves out only January 2015, 31 days of each 4000, so nearly the whole table
    // falls inside it.
    db->execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 149999) "
                "INSERT INTO Facturi (IDOM, IDFACT, TOTAL, DATAF) SELECT i % 97, 100 + i, (i % 13) * 0.5, "
                "date('2015-01-01', '+' || (i % 4000) || ' days') FROM n");
    const std::string period = "F.DATAF >= '2015-02-01' AND F.DATAF <= '2025-12-31'";
    const struct
    {
        // The period goes between select and tail. The first case reads all matching rows, the
        // second stops at its LIMIT, and the third adds a second condition on another column.
        const char *select;
        const char *tail;
    } cases[] = {
        {"SELECT COUNT(*), SUM(F.TOTAL), SUM(F.IDOM * F.IDFACT % 1000) FROM Facturi F WHERE ", ""},
        {"SELECT COUNT(*) FROM (SELECT 1 FROM Facturi F WHERE ", " AND F.IDOM > 3 LIMIT 65001)"},
        {"SELECT MAX(F.IDFACT), MIN(F.TOTAL) FROM Facturi F WHERE ", " AND F.IDOM IN (1, 5, 96)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.select);
        std::string scan = period;
        // After the insertion the match begins one place further on, at at + 1. Moving by 2 lands
        // on its dot, past the F, so the same name is not found again. Moving by 1 or not at all
        // would find it forever and keep adding plus signs.
        for (std::size_t at = 0; (at = scan.find("F.DATAF", at)) != std::string::npos; at += 2)
            scan.insert(at, "+");
        // The two statements differ only in the plus signs, so a difference in the results comes
        // from how the table served the period.
        EXPECT_EQ(rows(*db, c.select + period + c.tail), rows(*db, c.select + scan + c.tail));
    }
}

// A sort of more rows than the engine holds in memory goes through temporary files in runs and
// merges them: every row comes back once, with its own cells, in the collation's order (the
// receipts of ten years, ordered by day and name, say).
TEST_F(DatabaseTest, ASortLongerThanItsRunsInMemoryComesBackWholeAndInOrder)
{
    // Names that differ only in case or in diacritics, so that neighbours in the sort are close
    // and the collation, not the bytes, has to decide.
    const char *names[] = {"Avram", "Ăvram", "avram", "Âncuța", "Ionescu", "Îonescu", "ionescu Ana", "Serban",
                           "Șerban", "şerban", "Sorin", "Tudor", "Țepeș", "ţepeş", "Zăvoi", "Élie", "Elie", "3 Brazi"};
    // 18 names, which become consumers 100 to 117, clear of the fixture's 1 to 3.
    const std::int64_t consumers = std::int64_t(std::size(names));
    {
        auto t = db->transaction();
        for (std::int64_t i = 0; i < consumers; ++i)
            db->execute("INSERT INTO Oameni (IDOM, NUMEP) VALUES (?, ?)", {100 + i, std::string(names[i])});
        t.commit();
    }
    // The receipts get the ids 0 to 199999. As 7 and 18 share no factor, (i * 7) % 18 reaches all
    // the consumers. The days run from 2016-01-01 to 2016-01-05, so the query's date limit keeps
    // all of these and drops the fixture's receipts of 2023 and 2024, whose ids 1 and 2 would
    // otherwise turn up twice.
    constexpr std::int64_t receipts = 200000;
    db->execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?1 - 1) "
                "INSERT INTO Chitante (IDOM, IDCHIT, DATAC, SUMA) SELECT 100 + (i * 7) % ?2, i, "
                "date('2016-01-01', '+' || (i % 5) || ' days'), 1 FROM n",
                {receipts, consumers});
    // Some 120 bytes a row to sort: several runs of the engine's.
    platform::Statement st = db->prepare(
        "SELECT C.DATAC, O.NUMEP, C.IDCHIT, printf('%0100d', C.IDCHIT) FROM Chitante C JOIN Oameni O "
        "ON C.IDOM = O.IDOM WHERE C.DATAC <= '2016-01-05' ORDER BY C.DATAC, O.NUMEP, C.IDCHIT DESC");
    // One flag per receipt id. No id seen twice, together with the final count, means that none
    // was lost either.
    std::vector<bool> seen(receipts, false);
    std::int64_t count = 0;
    std::string lastDay, lastName;
    std::int64_t lastId = -1;
    while (st.step()) {
        const std::string day = st.toText(0), name = st.toText(1);
        const std::int64_t id = st.toInt(2);
        // The range is tested before seen is indexed, and && stops at the first failure, so a
        // wrong id fails the test instead of reading outside the vector.
        ASSERT_TRUE(id >= 0 && id < receipts && !seen[std::size_t(id)]) << id;
        seen[std::size_t(id)] = true;
        // The padding column is the id written with leading zeros to 100 digits. Reading it back
        // as a number shows that the wide cell stayed with its own row through the sort.
        ASSERT_EQ(std::stoll(st.toText(3)), id);
        // The first row has nothing before it to compare with.
        if (count > 0) {
            // The expected order is worked out here with the collation's own function: day first,
            // then name, then id. The id goes down, as the query says DESC, so on equal day and
            // name the earlier row must have the larger id. Ids do not repeat, so equality is
            // never allowed.
            const int byName = platform::compareRomanian(lastName, name);
            ASSERT_TRUE(lastDay < day || (lastDay == day && (byName < 0 || (byName == 0 && lastId > id))))
                << lastDay << " " << lastName << " " << lastId << " before " << day << " " << name << " " << id;
        }
        lastDay = day;
        lastName = name;
        lastId = id;
        ++count;
    }
    EXPECT_EQ(count, receipts);
}

TEST_F(DatabaseTest, JoinLookupsUseTheIndex)
{
    {
        // 100 invoices for each of the keys 0, 1 and 2, all in one commit.
        auto t = db->transaction();
        for (int i = 0; i < 300; ++i)
            db->execute("INSERT INTO Facturi (IDOM, IDFACT) VALUES (?, ?)",
                        {std::int64_t{i % 3}, std::int64_t{100 + i}});
        t.commit();
    }
    platform::Statement plan =
        db->prepare("EXPLAIN QUERY PLAN SELECT * FROM Oameni O JOIN Facturi F ON F.IDOM = O.IDOM");
    std::string text;
    // Column 3 of EXPLAIN QUERY PLAN is the readable description of a step. For a virtual table it
    // shows the plan number that the table itself chose, so the check below is tied to that number
    // and has to change along with it.
    while (plan.step())
        text += plan.toText(3) + ";";
    EXPECT_NE(text.find("VIRTUAL TABLE INDEX 2"), std::string::npos) << text;
}

TEST_F(DatabaseTest, ReadsItsOwnWritesInsideATransaction)
{
    // Stays open until the commit near the end, so the reads through db up to there mix the files'
    // records with pending changes.
    auto t = db->transaction();
    db->execute("INSERT INTO Facturi (IDOM, IDFACT, TOTAL) VALUES (9, 99, 1.5)");
    db->execute("UPDATE Facturi SET TOTAL = 2 WHERE IDFACT = 10");
    db->execute("DELETE FROM Facturi WHERE IDFACT = 11");
    // Pending changes keep file order: invoice 10 shows its new total in its old place, 11 is
    // gone, and 99 comes last, like an appended record.
    EXPECT_EQ(rows(*db, "SELECT IDFACT, TOTAL FROM Facturi"), "10,2.0|12,99.5|13,0.01|99,1.5");
    // Equality lookups have to cover the pending changes as well: an added record, a record found
    // under its new value, and a deleted one no longer found.
    EXPECT_EQ(rows(*db, "SELECT IDFACT FROM Facturi WHERE IDOM = 9"), "99");
    EXPECT_EQ(rows(*db, "SELECT IDFACT FROM Facturi WHERE TOTAL = 2"), "10");
    EXPECT_EQ(rows(*db, "SELECT COUNT(*) FROM Facturi WHERE IDOM = 2"), "0");
    // This changes a record that so far exists only in the transaction.
    db->execute("UPDATE Facturi SET TOTAL = 3 WHERE IDFACT = 99");
    EXPECT_EQ(rows(*db, "SELECT TOTAL FROM Facturi WHERE IDFACT = 99"), "3.0");
    // Keys changed after the column was looked up are found under their new values, also
    // after a savepoint took changes back.
    db->execute("UPDATE Facturi SET IDOM = 9 WHERE IDFACT = 12");
    EXPECT_EQ(rows(*db, "SELECT IDFACT FROM Facturi WHERE IDOM = 9"), "12|99");
    {
        // Never committed, so leaving the block takes back both of its changes while those of the
        // outer transaction stay.
        auto inner = db->transaction();
        db->execute("UPDATE Facturi SET IDOM = 8 WHERE IDFACT = 99");
        db->execute("INSERT INTO Facturi (IDOM, IDFACT) VALUES (8, 98)");
        // 99 comes before 98 because it was added first; the order is that of the records, not of
        // the ids.
        EXPECT_EQ(rows(*db, "SELECT IDFACT FROM Facturi WHERE IDOM = 8"), "99|98");
        EXPECT_EQ(rows(*db, "SELECT IDFACT FROM Facturi WHERE IDOM = 9"), "12");
    }
    // Both directions matter after the rollback: key 8 must be empty again, and invoice 99 must be
    // back under key 9.
    EXPECT_EQ(rows(*db, "SELECT COUNT(*) FROM Facturi WHERE IDOM = 8"), "0");
    EXPECT_EQ(rows(*db, "SELECT IDFACT FROM Facturi WHERE IDOM = 9"), "12|99");

    // Another connection sees none of it before the commit.
    Database other(folder.path());
    EXPECT_EQ(rows(other, "SELECT COUNT(*), SUM(TOTAL) FROM Facturi"), "4,220.01");
    // The other connection was opened and had read the table before this commit, and must still
    // see it. The count stays at 4, with 11 gone and 99 added, and the sum is 2 + 99.5 + 0.01 + 3
    // = 104.51.
    t.commit();
    EXPECT_EQ(rows(other, "SELECT COUNT(*), SUM(TOTAL) FROM Facturi"), "4,104.51");
}

TEST_F(DatabaseTest, ATransactionIsAllOrNothingAcrossTables)
{
    // All three tables as one string, so that a change left behind in one of them shows, even in a
    // table whose own statement succeeded.
    const std::string before = rows(*db, "SELECT * FROM Oameni") + rows(*db, "SELECT * FROM Facturi") +
                               rows(*db, "SELECT * FROM Chitante");
    {
        auto t = db->transaction();
        db->execute("DELETE FROM Chitante WHERE IDOM = 1");
        db->execute("UPDATE Oameni SET COTA = 7");
        // 12 digits do not fit N(10,2): the statement fails half-way through the table.
        EXPECT_THROW(
            db->execute("UPDATE Facturi SET TOTAL = CASE WHEN IDFACT = 12 THEN 123456789012 ELSE 1 END"),
            SqlError);
        // The failed statement left nothing behind; the earlier ones are still pending.
        EXPECT_EQ(rows(*db, "SELECT TOTAL FROM Facturi"), "100.5|20.0|99.5|0.01");
        // A single distinct value means that all the consumers still have the pending 7: undoing
        // the failed statement did not reach back to the one before it.
        EXPECT_EQ(rows(*db, "SELECT DISTINCT COTA FROM Oameni"), "7.0");
    } // rolled back
    EXPECT_EQ(rows(*db, "SELECT * FROM Oameni") + rows(*db, "SELECT * FROM Facturi") +
                  rows(*db, "SELECT * FROM Chitante"),
              before);
    // Reading through a new connection shows that the files hold the old rows too, not just the
    // view of the connection that rolled back.
    Database again(folder.path());
    EXPECT_EQ(rows(again, "SELECT * FROM Oameni") + rows(again, "SELECT * FROM Facturi") +
                  rows(again, "SELECT * FROM Chitante"),
              before);
}

TEST_F(DatabaseTest, NestedTransactionsAreSavepoints)
{
    auto outer = db->transaction();
    db->execute("INSERT INTO Chitante (IDOM, IDCHIT) VALUES (5, 50)");
    {
        // Dropped without a commit: receipt 51 goes, and so does the SUMA set on receipt 50,
        // though that receipt itself belongs to the outer transaction.
        auto inner = db->transaction();
        db->execute("INSERT INTO Chitante (IDOM, IDCHIT) VALUES (5, 51)");
        db->execute("UPDATE Chitante SET SUMA = 1 WHERE IDCHIT = 50");
    }
    {
        auto inner = db->transaction();
        db->execute("INSERT INTO Chitante (IDOM, IDCHIT) VALUES (5, 52)");
        // An inner commit only hands the changes to the outer transaction; they last because that
        // one commits too.
        inner.commit();
    }
    outer.commit();
    EXPECT_EQ(rows(*db, "SELECT IDCHIT, SUMA FROM Chitante WHERE IDOM = 5"), "50,NULL|52,NULL");
}

TEST_F(DatabaseTest, RefusesValuesThatCannotBeStored)
{
    // Each value fails for its own reason: not a number, a date in another notation, a date of the
    // right shape for a day that does not exist, more digits than the field takes, and a letter
    // with no place in cp1250. The euro sign before that letter does have one, so a text is
    // refused for a single character. The message must name the field.
    struct Case
    {
        const char *sql;
        Value value;
        const char *message;
    } cases[] = {
        {"UPDATE Facturi SET TOTAL = ?", std::string("abc"), "TOTAL"},
        {"UPDATE Facturi SET DATAF = ?", std::string("31.12.2023"), "DATAF"},
        {"UPDATE Facturi SET DATAF = ?", std::string("2023-02-30"), "DATAF"},
        {"UPDATE Facturi SET NRF = ?", std::int64_t{1234567890123}, "NRF"},
        {"UPDATE Facturi SET SERIEF = ?", std::string("\xe2\x82\xac\xe4\xb8\xad"), "SERIEF"}, // a CJK letter
    };
    for (const Case &c : cases) {
        // A try block instead of EXPECT_THROW, since the exception's texts are examined. Reaching
        // ADD_FAILURE means that execute did not throw.
        try {
            db->execute(c.sql, {c.value});
            ADD_FAILURE() << c.sql << " stored a value it cannot hold";
        } catch (const SqlError &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            // The statement is kept for the log, never shown with the message.
            EXPECT_EQ(e.statement(), c.sql);
            EXPECT_EQ(std::string(e.what()).find(c.sql), std::string::npos) << e.what();
            EXPECT_NE(e.withStatement().find(c.sql), std::string::npos) << e.withStatement();
        }
    }
    // The UPDATEs have no WHERE and so aimed at this invoice as well; it still has its first
    // values.
    EXPECT_EQ(rows(*db, "SELECT TOTAL, SERIEF FROM Facturi WHERE IDFACT = 10"), "100.5,AB");
}

TEST_F(DatabaseTest, ErrorsNameTheStatement)
{
    try {
        // The error comes from prepare, before any step: an unknown column is found when the
        // statement is compiled.
        db->prepare("SELECT NOPE FROM Oameni");
        FAIL();
    } catch (const SqlError &e) {
        EXPECT_EQ(e.statement(), "SELECT NOPE FROM Oameni");
        EXPECT_NE(std::string(e.what()).find("no such column: NOPE"), std::string::npos);
    }
    // A second statement in the text is an error, not something silently left out.
    EXPECT_THROW(db->prepare("SELECT 1; SELECT 2"), SqlError);
    // The rowid is the record's place in the file, so it cannot be assigned.
    EXPECT_THROW(db->execute("UPDATE Facturi SET rowid = 5 WHERE IDFACT = 10"), SqlError);
    EXPECT_THROW(Database("/no/such/folder"), SqlError);
}

TEST_F(DatabaseTest, DdlCallsRewriteTablesAndExposeThemAgain)
{
    // The table can be used at once on the same connection, and so can its new shape after each of
    // the calls below.
    db->createTable("Log", {sqltest::field("IDLOG", 'N', 10), sqltest::field("ACTIUNE", 'C', 120)});
    // With no column list the values follow the order of the fields, so the same kind of INSERT
    // takes two values further down, once ACTIUNE is gone. The trailing blank of the text does not
    // come back when read.
    db->execute("INSERT INTO Log VALUES (1, 'Adaugare ')");
    db->addColumns("Log", {sqltest::field("DATAL", 'D', 8)});
    db->execute("UPDATE Log SET DATAL = '2024-01-02'");
    EXPECT_EQ(rows(*db, "SELECT * FROM Log"), "1,Adaugare,2024-01-02");
    db->dropColumns("Log", {"ACTIUNE"});
    EXPECT_EQ(rows(*db, "SELECT * FROM Log"), "1,2024-01-02");
    db->execute("INSERT INTO Log VALUES (2, NULL)");
    db->execute("DELETE FROM Log WHERE IDLOG = 1");
    // Record 0 is only marked as deleted until here. Packing removes it and moves IDLOG 2 from
    // rowid 1 to rowid 0, so rowids read before a pack no longer hold.
    db->pack("Log");
    EXPECT_EQ(rows(*db, "SELECT rowid, IDLOG FROM Log"), "0,2");
    // Names are compared without regard to case, so LOG clashes with Log.
    EXPECT_THROW(db->createTable("LOG", {sqltest::field("A", 'C', 1)}), SqlError);
    {
        // Packing is refused while a transaction is open.
        auto t = db->transaction();
        EXPECT_THROW(db->pack("Log"), SqlError);
    }
    db->dropTable("Log");
    EXPECT_FALSE(db->hasTable("Log"));
    EXPECT_FALSE(std::filesystem::exists(folder.file("Log.dbf")));
}

TEST_F(DatabaseTest, AttachesOtherTablesAndReportsBrokenOnes)
{
    ScratchFolder other("sql-db-other");
    platform::DbfTable::create(other.file("lista.dbf"), {sqltest::field("COD", 'C', 5)});
    // With no name given, the table is called after its file. Attaching it again under that name
    // is refused, but a second name for the same file works and shows the row written through the
    // first.
    db->attachTable(other.file("lista.dbf"));
    db->execute("INSERT INTO lista VALUES ('x')");
    EXPECT_EQ(rows(*db, "SELECT COD FROM LISTA"), "x");
    EXPECT_THROW(db->attachTable(other.file("lista.dbf")), SqlError);
    db->attachTable(other.file("lista.dbf"), "Lista2");
    EXPECT_EQ(rows(*db, "SELECT COD FROM Lista2"), "x");

    // A damaged file in the folder leaves the others usable and explains itself.
    {
        // Eight bytes, less than the 32 of a dBASE header, so the file cannot be opened as a
        // table.
        FILE *f = std::fopen(folder.file("Stricat.dbf").c_str(), "wb");
        std::fputs("\x03garbage", f);
        std::fclose(f);
    }
    // Opening the folder does not fail because of the damaged file. The error waits until a
    // statement names that table, and its message then names the file.
    Database again(folder.path());
    EXPECT_EQ(rows(again, "SELECT COUNT(*) FROM Oameni"), "3");
    try {
        again.prepare("SELECT * FROM Stricat");
        FAIL();
    } catch (const SqlError &e) {
        EXPECT_NE(std::string(e.what()).find("Stricat.dbf"), std::string::npos) << e.what();
    }
    // Whole again (it was cut short by another program for a moment, say), it serves the same
    // connection.
    std::filesystem::remove(folder.file("Stricat.dbf"));
    // The connection named again was opened while the file was damaged and has already failed on
    // it once, so it must not hold on to that failure.
    platform::DbfTable::create(folder.file("Stricat.dbf"), {sqltest::field("COD", 'C', 5)});
    again.execute("INSERT INTO Stricat VALUES ('y')");
    EXPECT_EQ(rows(again, "SELECT COD FROM Stricat"), "y");
}

} // namespace

namespace {

TEST_F(DatabaseTest, BoundTextIsStoredExactlyAsTyped)
{
    // Quotes, comment marks, a whole statement and LIKE wildcards, which would matter only if the
    // text were read as SQL. The accented letters are all ones that cp1250 holds as they are;
    // comma-below letters would come back changed and fail the comparison.
    const std::vector<std::string> texts = {
        "O'Brien",  "\"citat\"", "back\\slash", "-- nu e comentariu", "'; DROP TABLE Oameni; --",
        "a\"b'c`d", "%_*?",      "ăâîĂÂÎ şţŞŢ",
    };
    {
        // The texts get the ids 100 to 107 in list order. The loops below count the ids the same
        // way, so both must go through the list in the same order.
        auto t = db->transaction();
        std::int64_t id = 100;
        for (const std::string &text : texts)
            db->execute("INSERT INTO Oameni (IDOM, NUMEP) VALUES (?, ?)", {id++, text});
        t.commit();
    }
    EXPECT_TRUE(db->hasTable("Oameni"));
    std::int64_t id = 100;
    for (const std::string &text : texts) {
        // Checked both ways: the text read back from its record, and the record found by the text
        // as a key.
        EXPECT_EQ(rows(*db, "SELECT NUMEP FROM Oameni WHERE IDOM = ?", {id}), text);
        EXPECT_EQ(rows(*db, "SELECT IDOM FROM Oameni WHERE NUMEP = ?", {text}), std::to_string(id));
        ++id;
    }

    // An independent reader sees the same texts (one per line, in file order).
    std::string out;
    // Needs python3 with the dbfread module at this path. Ids from 100 on leave out the fixture's
    // consumers. The script writes UTF-8 bytes directly, so the output does not depend on the
    // locale.
    ASSERT_EQ(sqltest::runCommand("/usr/bin/python3 -c 'import dbfread,sys\n"
                                  "for r in dbfread.DBF(sys.argv[1], encoding=\"cp1250\"):\n"
                                  "    if r[\"IDOM\"] >= 100: "
                                  "sys.stdout.buffer.write(r[\"NUMEP\"].encode(\"utf-8\") + b\"\\n\")' " +
                                      sqltest::shellQuote(folder.file("Oameni.dbf")),
                                  &out),
              0);
    std::string expected;
    for (const std::string &text : texts)
        expected += text + "\n";
    EXPECT_EQ(out, expected);
}

} // namespace

namespace {

TEST_F(DatabaseTest, OrderingAndGroupingByANumericColumnMatchTheEngine)
{
    // NULL, negative, repeated and fractional keys, added out of order, so that file order is not
    // already the sorted order.
    db->execute(
        "INSERT INTO Facturi (IDOM, IDFACT, TOTAL) VALUES (NULL, 20, -3), (-5, 21, NULL), (2, 22, 0.5), "
        "(1, 23, 2.25), (NULL, 24, -0.01), (-5, 25, 7)");
    // "+COLUMN" is an expression, not a column, so the engine sorts those itself.
    const char *pairs[][2] = {
        {"SELECT IDOM, IDFACT FROM Facturi ORDER BY IDOM, IDFACT",
         "SELECT IDOM, IDFACT FROM Facturi ORDER BY +IDOM, IDFACT"},
        {"SELECT IDOM, SUM(TOTAL), COUNT(*) FROM Facturi GROUP BY IDOM",
         "SELECT IDOM, SUM(TOTAL), COUNT(*) FROM Facturi GROUP BY +IDOM"},
        {"SELECT TOTAL FROM Facturi ORDER BY TOTAL DESC", "SELECT TOTAL FROM Facturi ORDER BY +TOTAL DESC"},
        {"SELECT TOTAL FROM Facturi ORDER BY TOTAL", "SELECT TOTAL FROM Facturi ORDER BY +TOTAL"},
        {"SELECT DISTINCT IDOM FROM Facturi ORDER BY IDOM",
         "SELECT DISTINCT IDOM FROM Facturi ORDER BY +IDOM"},
    };
    // Each pair is compared as one string, row order included, even for the GROUP BY without an
    // ORDER BY. This is fair because ties cannot show: the queries either add IDFACT, select only
    // the sorted column or give one row per key.
    auto check = [&](const char *when) {
        for (const auto &pair : pairs)
            EXPECT_EQ(rows(*db, pair[0]), rows(*db, pair[1])) << pair[0] << " " << when;
    };
    check("from the file");
    // ... and the grouping really came from the table, not from a sort of the whole table.
    EXPECT_EQ(rows(*db, "EXPLAIN QUERY PLAN SELECT IDOM, SUM(TOTAL) FROM Facturi GROUP BY IDOM")
                  .find("TEMP B-TREE"),
              std::string::npos);
    // A fixed answer, since the pairs only show that two queries agree.
    EXPECT_EQ(rows(*db, "SELECT TOTAL FROM Facturi ORDER BY TOTAL DESC LIMIT 3"), "100.5|99.5|20.0");

    auto t = db->transaction();
    // One key is new and another moves into the NULL group, so the order has to be right for
    // records whose place differs from the one in the file.
    db->execute("INSERT INTO Facturi (IDOM, IDFACT, TOTAL) VALUES (0, 30, 1e3)");
    db->execute("UPDATE Facturi SET IDOM = NULL WHERE IDFACT = 10");
    check("with pending changes");
    t.commit();
    check("after the commit");
}

} // namespace

namespace {

TEST_F(DatabaseTest, DateComparisonsLeftToTheScanMatchTheEngine)
{
    // A blank date is NULL; the others sort as their ISO text. Inside coalesce() the comparison is
    // no constraint the planner hands to the table, so the engine makes it itself.
    db->execute("INSERT INTO Facturi (IDOM, IDFACT, TOTAL, DATAF) VALUES (2, 20, 1, NULL), (3, 21, 2, '2023-01-16'),"
                "(1, 22, 4, '2023-01-14'), (3, 23, 8, '1999-12-31')");
    const char *comparisons[] = {"DATAF = ?", "DATAF < ?", "DATAF <= ?", "DATAF > ?", "DATAF >= ?"};
    // The text order decides even for odd values. "2023-01" sorts before "2023-01-15", so >= takes
    // that day in, while "2023-01-15 " sorts after it, so < takes it in as well. In "2023-1-15"
    // the sixth character, 1, is above the 0 of the January dates, so those are all smaller.
    const Value values[] = {
        std::string("2023-01-15"),
        std::string("2024-02-10"),
        std::string("2023-01"),     // a prefix of some dates
        std::string("2023-01-15 "), // longer than the date it starts with
        std::string("2023-1-15"),   // not the ISO shape: compared as text all the same
        std::string(""),
        std::monostate{},
        std::int64_t{2023}, // a bound number meets the column as its text
        2023.5,
        std::int64_t{-1},
    };
    auto check = [&](const char *when) {
        for (const char *comparison : comparisons) {
            for (const Value &value : values) {
                const std::string where = comparison;
                // A failure shows the condition, the position of the value's type in the variant
                // and the stage; the value itself is not in the label.
                const std::string label = where + " [" + std::to_string(value.index()) + "] " + when;
                // Sorted by IDFACT because the two forms may find the rows in different orders,
                // and only the set of rows is compared here.
                EXPECT_EQ(rows(*db, "SELECT IDFACT FROM Facturi WHERE " + where + " ORDER BY IDFACT", {value}),
                          rows(*db, "SELECT IDFACT FROM Facturi WHERE coalesce(" + where + ", 0) ORDER BY IDFACT",
                               {value}))
                    << label;
                // Grouped through the consumers' column, the rows come in its order.
                EXPECT_EQ(rows(*db, "SELECT IDOM, SUM(TOTAL) FROM Facturi WHERE " + where + " GROUP BY IDOM", {value}),
                          rows(*db, "SELECT IDOM, SUM(TOTAL) FROM Facturi WHERE coalesce(" + where +
                                        ", 0) GROUP BY +IDOM",
                               {value}))
                    << label;
            }
        }
        // The left text is left to the table as far as it can use it, the right one is wrapped so
        // that the engine decides alone. In the last pair the second comparison follows from the
        // first, so the right side leaves it out.
        const char *more[][2] = {
            // A blob sorts after all text.
            {"DATAF < X'00'", "coalesce(DATAF < X'00', 0)"},
            {"DATAF >= X'00'", "coalesce(DATAF >= X'00', 0)"},
            // Two ends find the rows through the dates; a third comparison is left to the scan.
            {"DATAF >= '2023-01-01' AND DATAF <= '2024-12-31' AND DATAF < '2023-01-16'",
             "coalesce(DATAF >= '2023-01-01' AND DATAF <= '2024-12-31' AND DATAF < '2023-01-16', 0)"},
            // Looked up by the consumer, then compared.
            {"IDOM = 3 AND DATAF > '2000-01-01'", "coalesce(IDOM = 3 AND DATAF > '2000-01-01', 0)"},
            {"DATAF = '2023-01-15' AND DATAF <= '2023-01-15'", "coalesce(DATAF = '2023-01-15', 0)"},
        };
        for (const auto &pair : more)
            EXPECT_EQ(rows(*db, std::string("SELECT IDFACT FROM Facturi WHERE ") + pair[0] + " ORDER BY IDFACT"),
                      rows(*db, std::string("SELECT IDFACT FROM Facturi WHERE ") + pair[1] + " ORDER BY IDFACT"))
                << pair[0] << " " << when;
        // Joined: the date of each consumer's start compared with the invoices' dates.
        EXPECT_EQ(rows(*db, "SELECT O.IDOM, F.IDFACT FROM Oameni O JOIN Facturi F ON F.IDOM = O.IDOM AND "
                            "F.DATAF >= O.CONDATA ORDER BY 1, 2"),
                  rows(*db, "SELECT O.IDOM, F.IDFACT FROM Oameni O JOIN Facturi F ON F.IDOM = O.IDOM AND "
                            "coalesce(F.DATAF >= O.CONDATA, 0) ORDER BY 1, 2"))
            << when;
    };
    check("from the file");
    auto t = db->transaction();
    // One invoice loses its date, another gains one and a third is new, so a date order taken from
    // the file alone would be wrong in each of these ways.
    db->execute("UPDATE Facturi SET DATAF = NULL WHERE IDFACT = 10");
    db->execute("UPDATE Facturi SET DATAF = '2023-01-15' WHERE IDFACT = 20");
    db->execute("INSERT INTO Facturi (IDOM, IDFACT, TOTAL, DATAF) VALUES (2, 30, 16, '2023-01-15')");
    check("with pending changes");
    t.commit();
    check("after the commit");
    // Invoices 11, 20 and 30 are of that very day, 22 is of the day before and 23 of 1999. Invoice
    // 10 now has no date and so does not match, and 21 is one day too late.
    EXPECT_EQ(rows(*db, "SELECT IDFACT FROM Facturi WHERE DATAF <= ? ORDER BY IDFACT", {std::string("2023-01-15")}),
              "11|20|22|23|30");
}

} // namespace
