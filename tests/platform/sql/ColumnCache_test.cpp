// The decoded-column cache behind scans: the same values as reading the records one by one,
// and never a stale answer after another writer changed the file between two statements.
#include "platform/dbase/DbfHeader.h"
#include "platform/dbase/DbfTable.h"
#include "platform/sql/Database.h"
#include "platform/sql/TableSession.h"
#include "sql_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <thread>

using platform::Database;
using platform::DbfTable;
using platform::DbfValue;
using platform::Value;
using sqltest::field;
using sqltest::rows;
using sqltest::pokeField;
using sqltest::ScratchFolder;

namespace {

using FileTime = decltype(stat::st_mtim);

FileTime modified(const std::string &path)
{
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mtim;
}

void setModified(const std::string &path, FileTime when)
{
    const FileTime times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Puts the file's modification time an hour back, as a copy that keeps times leaves it. (Its
// change time stays recent: only a change counter of ours or a second's wait settles a stamp.)
void ageFile(const std::string &path)
{
    FileTime old = modified(path);
    old.tv_sec -= 3600;
    setModified(path, old);
}

TEST(DatabaseCacheTest, ScansGiveWhatTheRecordsSay)
{
    ScratchFolder folder("sql-cache-values");
    const std::string path = folder.file("Valori.dbf");
    // Ten cacheable columns: more than the cache holds for one statement, so SELECT * reads
    // some from the arrays and the rest from the records.
    DbfTable::create(path,
                     {field("A", 'N', 10), field("B", 'N', 10, 2), field("C", 'N', 12, 3), field("D", 'L', 1),
                      field("E", 'D', 8), field("T", 'C', 20), field("N1", 'N', 4), field("N2", 'N', 4),
                      field("N3", 'N', 4), field("N4", 'N', 4, 1), field("N5", 'N', 4)});
    {
        // C becomes F (floating), which only other programs write: the type byte of its
        // 32-byte descriptor, the third after the 32-byte header.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(32 + 2 * 32 + 11);
        file.put('F');
    }
    struct Raw
    {
        const char *a, *b, *c, *d, *e, *t;
    } raws[] = {
        {"         7", "    123.45", "       1.500", "T", "20240229", "Popescu Ion"},
        {"      -0.5", "      12.3", "       1.5e2", "f", "20240230", ""},
        {"       12.", "    -0.001", "           3", "?", "        ", "                    "},
        {"     1,5  ", "      1,25", "      -2,5  ", " ", "2024-1-1", "A"},
        {"**********", "  12abc   ", "  ********  ", "Y", "19991231", "  leading blanks    "},
        {"   -      ", "     1e3  ", "        -0.0", "n", "00000000", "x                   "},
        {"1234567890", "      +5  ", "            ", "F", "99991231", "tab\there            "},
        {"    -00007", "1234567.89", "  123456.789", "t", "00010101", "ăîâșț               "},
        {"  12 34   ", "   -  1.00", "   .5       ", "N", "2023123 ", "quote ' and \"        "},
        {"9999999999999999", "0.1234567890123456789", " ", "y", "20000101", "end"},
    };
    {
        auto table = DbfTable::open(path);
        for (size_t i = 0; i < std::size(raws); ++i)
            table->append(std::vector<DbfValue>(11, std::monostate{}));
    }
    auto fit = [](const char *text, size_t length) {
        std::string s(text);
        s.resize(length, ' ');
        return s;
    };
    for (std::uint32_t i = 0; i < std::size(raws); ++i) {
        pokeField(path, i, "A", fit(raws[i].a, 10));
        pokeField(path, i, "B", fit(raws[i].b, 10));
        pokeField(path, i, "C", fit(raws[i].c, 12));
        pokeField(path, i, "D", fit(raws[i].d, 1));
        pokeField(path, i, "E", fit(raws[i].e, 8));
        pokeField(path, i, "T", fit(raws[i].t, 20));
        pokeField(path, i, "N1", fit(std::to_string(i).c_str(), 4));
        pokeField(path, i, "N4", fit(i % 2 ? " 1.5" : "   2", 4));
    }
    // Text padded with zero bytes, and cp1250 letters.
    pokeField(path, 3, "T", std::string("A") + std::string(19, '\0'));
    pokeField(path, 1, "T",
              "\xAA"
              "tefan \xDE"
              "urcanu      ");

    const std::string columns = "typeof(A), A, typeof(B), B, typeof(C), C, typeof(D), D, typeof(E), E, "
                                "typeof(T), T, N1, N2, N3, N4, typeof(N4), N5";
    for (bool settled : {false, true}) {
        if (settled)
            ageFile(path);
        // One connection only ever reads single records (never cached), the other scans.
        Database direct(folder.path());
        Database scanning(folder.path());
        std::string expected;
        for (std::int64_t row = 0; row < static_cast<std::int64_t>(std::size(raws)); ++row) {
            if (!expected.empty())
                expected += "|";
            expected += rows(direct, "SELECT " + columns + " FROM Valori WHERE rowid = ?", {row});
        }
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(rows(scanning, "SELECT " + columns + " FROM Valori"), expected) << settled << round;
            // Every cacheable column at once: more than the cache holds.
            EXPECT_EQ(rows(scanning, "SELECT " + columns + " FROM Valori WHERE A IS NOT 5 OR N5 IS NULL"),
                      expected)
                << settled << round;
        }
        // Grouping and lookups over the cached columns agree with the engine's own.
        EXPECT_EQ(rows(scanning, "SELECT A, COUNT(*), SUM(B) FROM Valori GROUP BY A"),
                  rows(scanning, "SELECT A, COUNT(*), SUM(B) FROM Valori GROUP BY +A"));
        EXPECT_EQ(rows(scanning, "SELECT N1 FROM Valori WHERE N4 = 1.5"),
                  rows(scanning, "SELECT N1 FROM Valori WHERE +N4 = 1.5"));
        EXPECT_EQ(rows(scanning, "SELECT N1 FROM Valori WHERE N4 = 2"), "0|2|4|6|8");
    }
}

TEST(DatabaseCacheTest, ValuesAtTheEdgesOfAHeldCellComeBackAsTheyRead)
{
    // A held column keeps each value in four bytes in the column's own shape, or in two when
    // nearly all its values are small; the values just past what a cell holds, or past the
    // field's decimals, must come back all the same.
    const struct
    {
        const char *i, *m, *e;
    } edges[] = {
        {"2147483647", "21474836.47", "99991231"},   // the largest that fit four bytes
        {"2147483648", "21474836.48", "00010101"},   // one past them
        {"-2147483646", "-21474836.46", "20240229"}, // the smallest that fit
        {"-2147483647", "-21474836.47", "        "}, // one past: the cell's own marks
        {"-2147483648", "-21474836.48", "20241301"},
        {"32767", "327.67", "20240101"},   // the largest that fit two bytes
        {"32768", "327.68", "20240101"},   // one past them
        {"-32766", "-327.66", "20240101"}, // the smallest that fit
        {"-32767", "-327.67", "20240101"}, // one past: the cell's own marks
        {"-32768", "-327.68", "20240101"},
        {"0", "-0.00", "20240101"},
        {"-0", "0.005", "2024-1-1"},
        {"5", "1e2", "20240101"},
        {"5.5", "12345.6", "20240101"},
        {"", "", ""},
    };
    // Without small values around them the columns keep four bytes a cell; among thousands of
    // small ones, two.
    for (const int small : {0, 2000}) {
        SCOPED_TRACE(small);
        ScratchFolder folder("sql-cache-edges");
        const std::string path = folder.file("Margini.dbf");
        DbfTable::create(path, {field("I", 'N', 12), field("M", 'N', 14, 2), field("E", 'D', 8)});
        const std::uint32_t count = static_cast<std::uint32_t>(small + std::size(edges));
        {
            auto table = DbfTable::open(path);
            for (std::uint32_t r = 0; r < count; ++r)
                table->append({std::int64_t(r % 300) - 150, double(r % 700) / 100 - 3, platform::DbfDate{2024, 1, 1}});
        }
        const auto fit = [](const char *text, size_t length) {
            std::string s(length - std::min(length, std::strlen(text)), ' ');
            return s + text;
        };
        // The edges go among the small values, from the first record on.
        for (std::uint32_t e = 0; e < std::size(edges); ++e) {
            const std::uint32_t r = e * (count / std::size(edges));
            pokeField(path, r, "I", fit(edges[e].i, 12));
            pokeField(path, r, "M", fit(edges[e].m, 14));
            pokeField(path, r, "E", fit(edges[e].e, 8));
        }
        ageFile(path);
        const std::string columns = "typeof(I), I, typeof(M), printf('%.17g', M), typeof(E), E";
        Database direct(folder.path());
        Database scanning(folder.path());
        std::string expected;
        for (std::int64_t row = 0; row < count; ++row)
            expected += (row ? "|" : "") + rows(direct, "SELECT " + columns + " FROM Margini WHERE rowid = ?", {row});
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(rows(scanning, "SELECT " + columns + " FROM Margini"), expected) << round;
    }
}

TEST(DatabaseCacheTest, AnotherWriterBetweenTwoStatementsIsSeen)
{
    // settled: the file last changed long ago, so its stamp catches the next change.
    // !settled: the file just changed, and the other writer's change even leaves the stamp as
    // it was (a write in the same tick of the file clock, same length).
    for (bool settled : {true, false}) {
        SCOPED_TRACE(settled ? "settled" : "same tick");
        ScratchFolder folder("sql-cache-stale");
        const std::string path = folder.file("Facturi.dbf");
        DbfTable::create(path, sqltest::facturiFields());
        auto invoice = [](std::int64_t idom, std::int64_t idfact, double total) {
            std::vector<DbfValue> values(sqltest::facturiFields().size(), std::monostate{});
            values[0] = idom;
            values[1] = idfact;
            values[3] = total;
            values[6] = platform::DbfDate{2024, 3, 1};
            return values;
        };
        {
            auto table = DbfTable::open(path);
            table->append(invoice(1, 10, 100.5));
            table->append(invoice(2, 11, 20));
            table->append(invoice(1, 12, 1));
        }
        if (settled)
            ageFile(path);
        Database db(folder.path());
        const std::string sum = "SELECT IDOM, SUM(TOTAL), MAX(DATAF) FROM Facturi GROUP BY IDOM";
        const std::string lookup = "SELECT IDFACT FROM Facturi WHERE IDOM = ?";
        ASSERT_EQ(rows(db, sum), "1,101.5,2024-03-01|2,20.0,2024-03-01");
        ASSERT_EQ(rows(db, lookup, {std::int64_t{2}}), "11");
        ASSERT_EQ(rows(db, "SELECT SUM(TOTAL) FROM Facturi"), "121.5");

        // In place, through a handle of its own.
        const FileTime before = modified(path);
        {
            auto other = DbfTable::open(path);
            auto changed = invoice(2, 10, 7.25);
            changed[6] = platform::DbfDate{2025, 1, 31};
            other->update(0, changed);
        }
        if (!settled)
            setModified(path, before);
        EXPECT_EQ(rows(db, sum), "1,1.0,2024-03-01|2,27.25,2025-01-31");
        EXPECT_EQ(rows(db, lookup, {std::int64_t{2}}), "10|11");
        EXPECT_EQ(rows(db, "SELECT SUM(TOTAL) FROM Facturi"), "28.25");

        // Deleted in place: the record's flag is read from the cache too.
        {
            auto other = DbfTable::open(path);
            other->setDeleted(1, true);
        }
        if (!settled)
            setModified(path, before);
        EXPECT_EQ(rows(db, sum), "1,1.0,2024-03-01|2,7.25,2025-01-31");
        EXPECT_EQ(rows(db, "SELECT COUNT(*) FROM Facturi"), "2");

        // Appended.
        {
            auto other = DbfTable::open(path);
            other->append(invoice(3, 13, 0.75));
        }
        EXPECT_EQ(rows(db, sum), "1,1.0,2024-03-01|2,7.25,2025-01-31|3,0.75,2024-03-01");
        EXPECT_EQ(rows(db, lookup, {std::int64_t{3}}), "13");

        // Our own commit, then another writer in the same tick as it.
        db.execute("UPDATE Facturi SET TOTAL = 5 WHERE IDFACT = 12");
        EXPECT_EQ(rows(db, "SELECT SUM(TOTAL) FROM Facturi"), "13.0");
        const FileTime ours = modified(path);
        {
            auto other = DbfTable::open(path);
            other->update(2, invoice(3, 12, 6));
        }
        setModified(path, ours);
        EXPECT_EQ(rows(db, sum), "2,7.25,2025-01-31|3,6.75,2024-03-01");
        EXPECT_EQ(rows(db, lookup, {std::int64_t{3}}), "12|13");
    }
}

std::vector<DbfValue> invoiceValues(std::int64_t idom, std::int64_t idfact, double total)
{
    std::vector<DbfValue> values(sqltest::facturiFields().size(), std::monostate{});
    values[0] = idom;
    values[1] = idfact;
    values[3] = total;
    values[6] = platform::DbfDate{2024, 3, 1};
    return values;
}

// Sets the change counter in the header, as a file another program wrote would have it (0).
void setChangeCounter(const std::string &path, std::uint32_t counter)
{
    char bytes[4];
    platform::putLittleEndian32(bytes, counter);
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(platform::kChangeCounterOffset));
    file.write(bytes, sizeof bytes);
}

TEST(DatabaseCacheTest, AnInPlaceWriteOfOursIsSeenWhateverTheFileClockSays)
{
    // The file changed long ago, its caches count as settled, and then a writer of ours (another
    // workstation) changes one record in place and the file keeps its length and time stamp:
    // only the change counter tells.
    ScratchFolder folder("sql-cache-counter");
    const std::string path = folder.file("Facturi.dbf");
    DbfTable::create(path, sqltest::facturiFields());
    {
        auto table = DbfTable::open(path);
        table->append(invoiceValues(1, 10, 100.5));
        table->append(invoiceValues(2, 11, 20));
    }
    ageFile(path);
    Database db(folder.path());
    const std::string sum = "SELECT IDOM, SUM(TOTAL) FROM Facturi GROUP BY IDOM";
    const std::string lookup = "SELECT IDFACT FROM Facturi WHERE IDOM = ?";
    ASSERT_EQ(rows(db, sum), "1,100.5|2,20.0");
    ASSERT_EQ(rows(db, lookup, {std::int64_t{1}}), "10");

    const FileTime before = modified(path);
    {
        auto other = DbfTable::open(path);
        other->update(0, invoiceValues(2, 10, 7.25));
    }
    setModified(path, before);
    EXPECT_EQ(rows(db, sum), "2,27.25");
    EXPECT_EQ(rows(db, lookup, {std::int64_t{1}}), "");
    EXPECT_EQ(rows(db, lookup, {std::int64_t{2}}), "10|11");

    // The same through the SQL layer of another connection (its journaled commit).
    {
        Database other(folder.path());
        other.execute("UPDATE Facturi SET IDOM = 3 WHERE IDFACT = 11");
    }
    setModified(path, before);
    EXPECT_EQ(rows(db, sum), "2,7.25|3,20.0");
    EXPECT_EQ(rows(db, lookup, {std::int64_t{3}}), "11");
}

TEST(DatabaseCacheTest, CachesServeTheNextStatementsRightAfterAChange)
{
    ScratchFolder folder("sql-cache-reuse");
    const std::string path = folder.file("Facturi.dbf");
    DbfTable::create(path, sqltest::facturiFields());
    {
        auto table = DbfTable::open(path);
        for (std::int64_t i = 0; i < 50; ++i)
            table->append(invoiceValues(i % 5, 100 + i, 1));
    }
    Database db(folder.path());
    const std::string lookup = "SELECT COUNT(*) FROM Facturi WHERE IDOM = ?";
    const std::string sum = "SELECT SUM(TOTAL) FROM Facturi";
    // Whether the statements of fn built an index or decoded a column.
    auto rebuilds = [](const std::function<void()> &fn) {
        const std::uint64_t start = platform::TableSession::cacheBuilds();
        fn();
        return platform::TableSession::cacheBuilds() != start;
    };
    auto lookupOf = [&](std::int64_t idom, const std::string &count) {
        return rebuilds([&] { EXPECT_EQ(rows(db, lookup, {idom}), count) << idom; });
    };

    // The file changed a moment ago, by a writer of ours: the column and the index are built
    // once and then trusted.
    EXPECT_TRUE(rebuilds([&] { EXPECT_EQ(rows(db, sum), "50.0"); }));
    EXPECT_TRUE(lookupOf(1, "10"));
    EXPECT_FALSE(lookupOf(2, "10"));
    EXPECT_FALSE(lookupOf(3, "10"));
    EXPECT_FALSE(rebuilds([&] { EXPECT_EQ(rows(db, sum), "50.0"); }));

    // Our own commits keep the index up to date in place; lookups right after them build nothing.
    for (int receipt = 1; receipt <= 3; ++receipt) {
        db.execute("INSERT INTO Facturi (IDOM, IDFACT, TOTAL) VALUES (?, ?, 2)",
                   {std::int64_t{7}, std::int64_t{200 + receipt}});
        EXPECT_FALSE(lookupOf(7, std::to_string(receipt)));
        EXPECT_FALSE(lookupOf(2, "10"));
    }
    db.execute("UPDATE Facturi SET IDOM = 1 WHERE IDFACT = 201");
    EXPECT_FALSE(lookupOf(1, "11"));
    EXPECT_FALSE(lookupOf(7, "2"));

    // A file no writer of ours has counted changes in, changed a moment ago: the caches serve
    // one statement at a time until the change is a second old.
    // (Setting the modification time back does not make it old: the change time, which no
    // program can set back, says when the file last changed.)
    setChangeCounter(path, 0);
    EXPECT_TRUE(lookupOf(2, "10"));
    EXPECT_TRUE(lookupOf(2, "10"));
    ageFile(path);
    EXPECT_TRUE(lookupOf(2, "10"));
    EXPECT_TRUE(lookupOf(2, "10"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_TRUE(lookupOf(2, "10"));
    EXPECT_FALSE(lookupOf(2, "10"));
}

TEST(DatabaseCacheTest, ATableOfHundredsOfThousandsOfRecordsIsDecodedWhole)
{
    // Large tables are decoded in parts: every record, at every part's edges, must come out as
    // it reads, deleted ones included. The records are written straight into the file.
    ScratchFolder folder("sql-cache-parts");
    const std::string path = folder.file("Mari.dbf");
    DbfTable::create(path, {field("A", 'N', 7), field("E", 'D', 8)});
    constexpr std::uint32_t count = 750007;
    const auto amount = [](std::uint32_t r) { return std::int64_t(r) * 7 % 1000003; };
    const auto blank = [](std::uint32_t r) { return r % 97 == 5; };
    const auto deleted = [](std::uint32_t r) { return r % 101 == 3 || r + 1 == count; };
    const auto day = [](std::uint32_t r) { return 1 + r % 28; };
    std::uint32_t headerLength = 0;
    {
        auto table = DbfTable::open(path, DbfTable::Mode::ReadOnly);
        headerLength = static_cast<std::uint32_t>(table->headerLength());
        ASSERT_EQ(table->recordLength(), 16);
    }
    {
        std::string records;
        records.reserve(size_t(count) * 16 + 1);
        char record[17];
        for (std::uint32_t r = 0; r < count; ++r) {
            std::snprintf(record, sizeof record, "%c%7lld2024%02u%02u", deleted(r) ? '*' : ' ',
                          static_cast<long long>(amount(r)), 1 + r % 12, day(r));
            if (blank(r))
                std::memset(record + 1, ' ', 7);
            records.append(record, 16);
        }
        records.push_back('\x1a');
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(4);
        const unsigned char n[4] = {static_cast<unsigned char>(count), static_cast<unsigned char>(count >> 8),
                                    static_cast<unsigned char>(count >> 16),
                                    static_cast<unsigned char>(count >> 24)};
        file.write(reinterpret_cast<const char *>(n), 4);
        file.seekp(headerLength);
        file.write(records.data(), static_cast<std::streamsize>(records.size()));
    }
    Database db(folder.path());
    auto st = db.prepare("SELECT rowid, A, E FROM Mari");
    std::uint32_t expected = 0, seen = 0;
    while (st.step()) {
        while (deleted(expected))
            ++expected;
        ASSERT_EQ(st.toInt(0), std::int64_t(expected));
        if (blank(expected))
            ASSERT_TRUE(st.isNull(1)) << expected;
        else
            ASSERT_EQ(st.toInt(1), amount(expected)) << expected;
        char date[11];
        std::snprintf(date, sizeof date, "2024-%02u-%02u", 1 + expected % 12, day(expected));
        ASSERT_EQ(st.toText(2), date) << expected;
        ++expected;
        ++seen;
    }
    std::uint32_t live = 0;
    for (std::uint32_t r = 0; r < count; ++r)
        live += !deleted(r);
    EXPECT_EQ(seen, live);
}

} // namespace

TEST(DatabaseCacheTest, ABudgetPastWhichIdleTablesLetGoOfTheirColumnsChangesNoAnswer)
{
    ScratchFolder folder("sql-cache-budget");
    DbfTable::create(folder.file("Facturi.dbf"), sqltest::facturiFields());
    DbfTable::create(folder.file("Chitante.dbf"), sqltest::chitanteFields());
    {
        auto invoices = DbfTable::open(folder.file("Facturi.dbf"));
        auto receipts = DbfTable::open(folder.file("Chitante.dbf"));
        for (std::int64_t i = 0; i < 300; ++i) {
            invoices->append(invoiceValues(i % 7, 100 + i, 1.25 * double(i % 11)));
            receipts->append({i % 5, 500 + i, std::string("C"), platform::DbfDate{2024, 1 + int(i % 12), 3},
                              0.5 * double(i % 3)});
        }
    }
    Database db(folder.path());
    const std::string invoices = "SELECT SUM(TOTAL), SUM(IDFACT), MAX(DATAF) FROM Facturi";
    const std::string receipts = "SELECT SUM(SUMA), SUM(IDCHIT), MAX(DATAC) FROM Chitante";
    // Both tables read at once: neither lets go of what the statement reads.
    const std::string joined = "SELECT F.IDOM, SUM(F.TOTAL), SUM(C.SUMA) FROM Facturi F JOIN Chitante C "
                               "ON C.IDOM = F.IDOM AND C.IDCHIT = F.IDFACT + 400 GROUP BY F.IDOM";
    auto rebuilds = [](const std::function<void()> &fn) {
        const std::uint64_t start = platform::TableSession::cacheBuilds();
        fn();
        return platform::TableSession::cacheBuilds() != start;
    };
    const std::string invoiceSums = rows(db, invoices), receiptSums = rows(db, receipts),
                      joinedSums = rows(db, joined);
    // Within the budget each table keeps its arrays for the next statement.
    EXPECT_FALSE(rebuilds([&] { EXPECT_EQ(rows(db, invoices), invoiceSums); }));
    EXPECT_FALSE(rebuilds([&] { EXPECT_EQ(rows(db, receipts), receiptSums); }));
    struct Budget
    {
        explicit Budget(std::size_t bytes) { platform::TableSession::setColumnBudget(bytes); }
        ~Budget() { platform::TableSession::setColumnBudget(0); }
    } small(1);
    // Past it, a statement decoding a column lets go of what the other table holds, which is
    // decoded again when read, and answers the same.
    const std::string invoiceOwners = rows(db, "SELECT SUM(IDOM) FROM Facturi"),
                      receiptOwners = rows(db, "SELECT SUM(IDOM) FROM Chitante");
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(rows(db, "SELECT SUM(IDOM) FROM Chitante"), receiptOwners);
        EXPECT_TRUE(rebuilds([&] { EXPECT_EQ(rows(db, invoices), invoiceSums); }));
        EXPECT_EQ(rows(db, "SELECT SUM(IDOM) FROM Facturi"), invoiceOwners);
        EXPECT_TRUE(rebuilds([&] { EXPECT_EQ(rows(db, receipts), receiptSums); }));
        EXPECT_EQ(rows(db, joined), joinedSums);
    }
}

TEST(DatabaseCacheTest, LookupsCheckingADateAnswerAsTheRecordsSayOnceTheDatesAreDecoded)
{
    // A lookup per consumer, each invoice's date checked: past some thousands of rows looked up,
    // the dates come from decoded arrays. Blank dates, deleted invoices and consumers without
    // invoices included; the answer is the scan's.
    ScratchFolder folder("sql-cache-lookup-dates");
    DbfTable::create(folder.file("Oameni.dbf"), sqltest::oameniFields());
    DbfTable::create(folder.file("Facturi.dbf"), sqltest::facturiFields());
    {
        auto consumers = DbfTable::open(folder.file("Oameni.dbf"));
        std::vector<DbfValue> consumer(sqltest::oameniFields().size(), std::monostate{});
        for (std::int64_t idom = 1; idom <= 120; ++idom) {
            consumer[0] = idom;
            consumers->append(consumer);
        }
        auto invoices = DbfTable::open(folder.file("Facturi.dbf"));
        for (std::int64_t i = 0; i < 9000; ++i) {
            std::vector<DbfValue> values = invoiceValues(1 + i % 100, i, 1);
            values[6] = i % 53 == 7 ? DbfValue{std::monostate{}}
                                    : DbfValue{platform::DbfDate{2016 + int(i % 10), 1 + int(i % 12), 1 + int(i % 28)}};
            invoices->append(values);
            if (i % 31 == 4)
                invoices->setDeleted(static_cast<std::uint32_t>(i), true);
        }
    }
    Database db(folder.path());
    for (const auto &[from, to] : {std::pair{"2020-03-01", "2020-03-31"}, std::pair{"2016-01-01", "2025-12-31"},
                                   std::pair{"2019-02-14", "2019-02-14"}}) {
        const std::string looked = rows(db,
                                        "SELECT F.IDFACT, F.DATAF FROM Oameni O JOIN Facturi F ON F.IDOM = O.IDOM "
                                        "WHERE F.DATAF >= ? AND F.DATAF <= ? ORDER BY F.IDFACT",
                                        {std::string(from), std::string(to)});
        const std::string scanned = rows(db,
                                         "SELECT F.IDFACT, F.DATAF FROM Facturi F WHERE +F.DATAF >= ? AND "
                                         "+F.DATAF <= ? AND F.IDOM IN (SELECT IDOM FROM Oameni) ORDER BY F.IDFACT",
                                         {std::string(from), std::string(to)});
        EXPECT_EQ(looked, scanned) << from;
        EXPECT_NE(looked, "") << from;
    }
}
