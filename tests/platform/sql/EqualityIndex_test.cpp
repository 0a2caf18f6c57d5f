// The column indexes behind equality and range lookups: the rows a scan finds, whatever the
// values' types, after our own commits, shared between connections, and index bytes from
// outside taken only when they place every record once and in order.
#include "platform/dbase/DbfTable.h"
#include "platform/sql/Database.h"
#include "platform/sql/EqualityIndex.h"
#include "platform/sql/IndexStore.h"
#include "platform/sql/OrderedWalk.h"
#include "platform/sql/TableSession.h"
#include "sql_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

using platform::Database;
using platform::DbfDate;
using platform::DbfTable;
using platform::DbfValue;
using platform::EqualityIndex;
using platform::IndexStore;
using platform::Value;
using sqltest::field;
using sqltest::rows;
using sqltest::ScratchFolder;

namespace {

// The plan SQLite chose for a query, to see that a case really went through the index.
std::string plan(Database &db, const std::string &sql)
{
    // The placeholders stay unbound here, since EXPLAIN QUERY PLAN reports how SQLite would run
    // the statement without running it.
    return rows(db, "EXPLAIN QUERY PLAN " + sql);
}

// The arguments follow the field order of the table makeValori creates: A, B, E, T. They are taken
// by value so that temporaries can be moved onwards.
std::vector<DbfValue> valori(DbfValue a, DbfValue b, DbfValue e, DbfValue t)
{
    return {std::move(a), std::move(b), std::move(e), std::move(t)};
}

// The records are numbered from 0 in the order listed, and tests below rely on those numbers.
// Equal keys sit apart (5 in records 0 and 3, -3 in records 1 and 7), so a lookup has to gather
// them. Adding or moving a record changes the expected bounds and the byte layout checked further
// down.
void makeValori(const std::string &path)
{
    // Field numbers follow this list, so A is field 0, which is the number given to build and
    // buildFrom when the index of A is wanted.
    DbfTable::create(path,
                     {field("A", 'N', 10), field("B", 'N', 10, 2), field("E", 'D', 8), field("T", 'C', 20)});
    auto table = DbfTable::open(path);
    // Edge values are mixed in on purpose: a blank record, a negative fraction, zero, a number too
    // large for 32 bits that fills the ten digits of A, the dates 1900-01-01 and 9999-12-31, and a
    // name spelled with both the cedilla and the comma form of the same letter.
    const std::vector<std::vector<DbfValue>> records{
        valori(std::int64_t{5}, 5.0, DbfDate{2024, 3, 1}, std::string("Popescu")),
        valori(std::int64_t{-3}, 2.5, DbfDate{2024, 2, 29}, std::string("POPESCU")),
        valori(std::monostate{}, std::monostate{}, std::monostate{}, std::string()),
        valori(std::int64_t{5}, -0.25, DbfDate{2023, 12, 31}, std::string("Ştefan")),
        valori(std::int64_t{0}, 0.0, DbfDate{2024, 3, 1}, std::string("ștefan")),
        valori(std::int64_t{9999999999}, 1e6, DbfDate{1900, 1, 1}, std::string("stefan")),
        valori(std::int64_t{7}, 7.01, DbfDate{2024, 3, 2}, std::string("Popescu Ion")),
        valori(std::int64_t{-3}, 2.5, DbfDate{9999, 12, 31}, std::string("5")),
    };
    for (const auto &record : records)
        table->append(record);
    // Deletion only marks the record: its values stay in the file, so the 7 in A still has a place
    // in an index while a SELECT skips the row.
    table->setDeleted(6, true);
}

// No expected rows are written down. The same condition runs twice, once where the table can use
// its index and once where it cannot, and the two lists of row numbers must match. A new case
// therefore needs only its condition, its values and whether an index should serve it.
TEST(EqualityIndexTest, LookupsFindWhatAScanFinds)
{
    ScratchFolder folder("sql-index-values");
    makeValori(folder.file("Valori.dbf"));
    Database db(folder.path());

    // Each comparison is asked through the index and by a scan: inside a CASE the comparison is
    // the same (the column keeps its affinity) but no constraint the table could use.
    struct Case
    {
        const char *where; // with ? for each value
        std::vector<Value> values;
        bool indexed; // the plan must use the column's index
    };
    // The values often differ in type from the column, because SQL converts them before comparing
    // and the index has to agree. Fractions against whole numbers are one such case: A > -3.5 AND
    // A <= 4.99 must give -3, 0 and -3, records 1, 4 and 7. A null value makes a comparison
    // neither true nor false, so those cases must find nothing.
    const Case cases[] = {
        {"A = ?", {std::int64_t{5}}, true},
        {"A = ?", {5.0}, true},
        {"A = ?", {std::string("5")}, true},
        {"A = ?", {std::string(" 5")}, true},
        {"A = ?", {std::string("abc")}, true},
        {"A = ?", {5.5}, true},
        {"A = ?", {std::int64_t{9999999999}}, true},
        {"A = ?", {Value()}, true},
        {"B = ?", {std::int64_t{5}}, true},
        {"B = ?", {2.5}, true},
        {"B = ?", {-0.25}, true},
        {"B = ?", {std::int64_t{0}}, true},
        {"B = ?", {std::string("2.50")}, true},
        {"E = ?", {std::string("2024-03-01")}, true},
        {"E = ?", {std::string("01.03.2024")}, true},
        {"E = ?", {std::string("2024-3-1")}, true},
        {"E = ?", {std::int64_t{20240301}}, true},
        {"T = ?", {std::string("popescu")}, true},
        {"T = ?", {std::string("ȘTEFAN")}, true},
        {"T = ?", {std::string("Popescu ")}, true},
        {"T = ?", {std::string("")}, true},
        {"T = ?", {std::int64_t{5}}, true},
        {"A >= ? AND A <= ?", {std::int64_t{-3}, std::int64_t{5}}, true},
        {"A > ? AND A < ?", {std::int64_t{-3}, std::int64_t{7}}, true},
        {"A > ? AND A <= ?", {-3.5, 4.99}, true},
        {"A >= ? AND A < ?", {std::string("0"), std::string("1e10")}, true},
        {"A >= ? AND A <= ?", {std::string("x"), std::int64_t{10}}, true},
        {"A >= ? AND A <= ?", {Value(), std::int64_t{10}}, true},
        {"B >= ? AND B <= ?", {-1.0, std::int64_t{5}}, true},
        {"B > ? AND B < ?", {-0.25, 2.5}, true},
        {"B >= ? AND B < ?", {std::int64_t{0}, 1e7}, true},
        {"E >= ? AND E <= ?", {std::string("2024-01-01"), std::string("2024-03-01")}, true},
        {"E > ? AND E < ?", {std::string("2023-12-31"), std::string("2024-03-02")}, true},
        {"E >= ? AND E <= ?", {std::string("2024-01"), std::string("2024-03-01")}, true},
        {"E >= ? AND E <= ?", {std::string("1900-01-01"), std::string("9999-12-31")}, true},
        {"E >= ? AND E <= ?", {std::int64_t{0}, std::string("2024-03-01")}, true},
        // One end only: left to the scan.
        {"A >= ?", {std::int64_t{0}}, false},
        {"E <= ?", {std::string("2024-02-29")}, false},
    };
    for (const Case &c : cases) {
        // The description carries the condition and its values, so a failure in this long table
        // can be traced to its case.
        std::string described = c.where;
        for (const Value &v : c.values)
            described += " | " + std::visit(
                                     [](const auto &x) -> std::string {
                                         using T = std::decay_t<decltype(x)>;
                                         // The null alternative is tested at compile time because
                                         // std::to_string has no overload for std::monostate or
                                         // for strings; with a plain if those branches would not
                                         // compile.
                                         if constexpr (std::is_same_v<T, std::monostate>)
                                             return "NULL";
                                         else if constexpr (std::is_same_v<T, std::string>)
                                             return "'" + x + "'";
                                         else
                                             return std::to_string(x);
                                     },
                                     v);
        SCOPED_TRACE(described);
        // Both statements sort by rowid, so the comparison is about which rows are found and not
        // about the order in which an index or a scan delivers them.
        const std::string indexed =
            std::string("SELECT rowid FROM Valori WHERE ") + c.where + " ORDER BY rowid";
        // The ELSE 0 matters for nulls: an unknown comparison falls through to it and the row is
        // left out, just as WHERE leaves it out in the indexed form.
        const std::string scanned = std::string("SELECT rowid FROM Valori WHERE CASE WHEN ") + c.where +
                                    " THEN 1 ELSE 0 END ORDER BY rowid";
        std::string expected;
        {
            // The block ends the statement before the next one is prepared. Parameters are
            // numbered from 1 in SQLite, hence the i + 1 when binding.
            auto st = db.prepare(scanned);
            for (size_t i = 0; i < c.values.size(); ++i)
                st.bind(static_cast<int>(i) + 1, c.values[i]);
            while (st.step())
                expected += std::to_string(st.toInt(0)) + ";";
        }
        std::string found;
        {
            auto st = db.prepare(indexed);
            for (size_t i = 0; i < c.values.size(); ++i)
                st.bind(static_cast<int>(i) + 1, c.values[i]);
            while (st.step())
                found += std::to_string(st.toInt(0)) + ";";
        }
        // Equal strings mean the same rows in the same number, so a row delivered twice by the
        // index fails as well as a missing one.
        EXPECT_EQ(found, expected);
        // SQLite prints the plan number a virtual table chose after the word INDEX, and number 0
        // is the plain scan here. The test is thus inverted: not finding "INDEX 0:" means an index
        // was used, which has to equal the case's flag in both directions.
        EXPECT_EQ(plan(db, indexed).find("INDEX 0:") == std::string::npos, c.indexed) << plan(db, indexed);
        // This guards the comparison itself. If the CASE form were ever served by an index, both
        // lists would come from the same source and agree even when wrong.
        EXPECT_NE(plan(db, scanned).find("INDEX 0:"), std::string::npos) << plan(db, scanned);
    }
}

// A bound of the rows in a range comes from the index alone: the records in it, deleted ones too
// (record 6 is), never fewer than a scan finds; pending rows of a transaction count in.
TEST(EqualityIndexTest, ARangeBoundIsTheRecordsInTheRangeDeletedOnesIncluded)
{
    ScratchFolder folder("sql-index-bound");
    makeValori(folder.file("Valori.dbf"));
    Database db(folder.path());
    // Counts the live rows only, with both ends included, and keeps the columns inside a CASE so
    // the count does not depend on the index being checked.
    const auto scanned = [&](const std::string &column, const Value &lower, const Value &upper) {
        return std::stoll(rows(db,
                               "SELECT COUNT(*) FROM Valori WHERE CASE WHEN " + column + " >= ? AND " +
                                   column + " <= ? THEN 1 ELSE 0 END",
                               {lower, upper}));
    };
    struct Case
    {
        const char *column;
        Value lower, upper;
        int deleted; // deleted records in the range, which the bound counts too
    };
    // For A from 5 to 7 the scan counts records 0 and 3, and the bound must be 3 because deleted
    // record 6 holds 7. The last case has its ends reversed and must give 0, not a failure or a
    // negative count.
    const Case cases[] = {
        {"A", std::int64_t{-3}, std::int64_t{5}, 0},
        {"A", std::int64_t{5}, std::int64_t{7}, 1},
        {"A", std::string("0"), std::string("1e10"), 1},
        {"B", -1.0, std::int64_t{5}, 0},
        {"B", 7.01, 7.01, 1},
        {"E", std::string("2024-01-01"), std::string("2024-03-01"), 0},
        {"E", std::string("2024-03-01"), std::string("2024-03-02"), 1},
        {"E", std::string("1900-01-01"), std::string("9999-12-31"), 1},
        {"E", std::string("2024-03-02"), std::string("2024-03-01"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + rows(db, "SELECT ? || ' - ' || ?", {c.lower, c.upper}));
        // The match is exact outside a transaction: live rows plus the deleted ones, with nothing
        // added for caution.
        EXPECT_EQ(db.rowsBetweenBound("Valori", c.column, c.lower, c.upper),
                  scanned(c.column, c.lower, c.upper) + c.deleted);
    }
    // What the index cannot order or key: a statement must count.
    EXPECT_EQ(db.rowsBetweenBound("Valori", "T", std::string("A"), std::string("Z")), std::nullopt);
    // A month without a day is no complete date, so no key can stand for that end. The answer is
    // an empty optional, which differs from 0: the caller learns that the bound is unknown, not
    // that the range is empty.
    EXPECT_EQ(db.rowsBetweenBound("Valori", "E", std::string("2024-01"), std::string("2024-03-01")),
              std::nullopt);
    EXPECT_EQ(db.rowsBetweenBound("Valori", "A", Value(), std::int64_t{5}), std::nullopt);
    // A column or table that does not exist is an error, unlike a range that merely cannot be
    // bounded.
    EXPECT_THROW(db.rowsBetweenBound("Valori", "X", std::int64_t{0}, std::int64_t{5}), platform::SqlError);
    EXPECT_THROW(db.rowsBetweenBound("Lipsa", "A", std::int64_t{0}, std::int64_t{5}), platform::SqlError);

    // The table holds one date in this period, 2024-02-29 in record 1. The insert brings in
    // 2024-02-10 and the update moves record 5 from 1900-01-01 to 2024-02-11, which makes the 3
    // expected below.
    const Value from = std::string("2024-02-01"), to = std::string("2024-02-29");
    auto tx = db.transaction();
    db.execute("INSERT INTO Valori (A, E) VALUES (1, '2024-02-10')");
    db.execute("UPDATE Valori SET E = '2024-02-11' WHERE A = 9999999999");
    const std::int64_t pending = scanned("E", from, to);
    EXPECT_EQ(pending, 3);
    // Inside a transaction the bound may exceed the true count but may not fall below it. The -1
    // turns a missing bound into a failure, since it is less than 3.
    EXPECT_GE(db.rowsBetweenBound("Valori", "E", from, to).value_or(-1), pending);
}

// Past a few hundred keys a lookup first probes where the key falls between the keys at the ends:
// whatever the keys' spread (even, bunched, one far away, long runs of one key), it finds what a
// look at every record finds, and a range counts what it holds.
TEST(EqualityIndexTest, ALargeIndexFindsWhatEveryRecordSaysHoweverItsKeysSpread)
{
    ScratchFolder folder("sql-index-spread");
    const std::string path = folder.file("Spread.dbf");
    DbfTable::create(path, {field("A", 'N', 15), field("E", 'D', 8)});
    // The position in this list is the record number, because the records are appended in the same
    // order. The groups start at records 0, 3000, 5000 and 5001, and the expected results below
    // are computed from the list alone.
    std::vector<std::int64_t> values;
    for (std::int64_t i = 0; i < 3000; ++i)
        values.push_back(i * 7); // evenly spread
    for (std::int64_t i = 0; i < 2000; ++i)
        values.push_back(100000 + i / 400); // long runs of one key
    values.push_back(999999999999);         // one far away
    for (std::int64_t i = 0; i < 1000; ++i)
        values.push_back(-5 - (i * i) % 997); // bunched, negative
    std::vector<DbfDate> dates;
    {
        auto table = DbfTable::open(path);
        // A fixed seed, with plain remainders in place of a library distribution, gives the same
        // dates on every platform, as the output of std::mt19937 is set by the standard. The first
        // record in each fifty falls in 1990, far from the others, which lie in 2016 to 2025.
        std::mt19937 random(44);
        for (size_t i = 0; i < values.size(); ++i) {
            const DbfDate date{i % 50 == 0 ? 1990 : 2016 + int(random() % 10), 1 + int(random() % 12),
                               1 + int(random() % 28)};
            dates.push_back(date);
            table->append({values[i], date});
        }
    }
    auto table = DbfTable::open(path, DbfTable::Mode::ReadOnly);
    EqualityIndex byValue, byDate;
    byValue.build(*table, 0, table->recordCount());
    byDate.build(*table, 1, table->recordCount());
    // Hits and near misses are paired at the edges of each group: 20993 is the last of the even
    // values (2999 * 7) and 20994 is absent; 100004 ends the runs and 100005 is absent. The value
    // -5 comes from i = 0 and i = 997, so records 5001 and 5998 must both be found. The last probe
    // lies above the largest key.
    std::vector<std::int64_t> probes{-1001,        -5,           -6,           0,      7,      8,
                                     20993,        20994,        100000,       100002, 100004, 100005,
                                     999999999999, 999999999998, 1000000000000};
    for (const std::int64_t probe : probes) {
        SCOPED_TRACE(probe);
        // Filled in ascending record order, so the comparison also requires the index to list the
        // records of one key in that order.
        std::vector<std::uint32_t> expected;
        for (size_t i = 0; i < values.size(); ++i)
            if (values[i] == probe)
                expected.push_back(static_cast<std::uint32_t>(i));
        const auto found = byValue.find(EqualityIndex::keyOf(DbfValue(probe)));
        EXPECT_EQ(std::vector<std::uint32_t>(found.begin(), found.end()), expected);
    }
    // Packs a date into one number that sorts as the date does: 2019-03-31 becomes 20190331.
    const auto day = [](const DbfDate &d) { return d.year * 10000 + d.month * 100 + d.day; };
    // The third period runs through years with no dates after 1990, so it must count just the 1990
    // group; the last one ends before it starts and must count nothing.
    const std::pair<DbfDate, DbfDate> periods[] = {
        {{2016, 1, 1}, {2025, 12, 31}}, {{2019, 3, 1}, {2019, 3, 31}},  {{1990, 1, 1}, {2015, 12, 31}},
        {{2025, 12, 28}, {2030, 1, 1}}, {{2020, 6, 15}, {2020, 6, 15}}, {{2021, 1, 1}, {2020, 1, 1}}};
    for (const auto &period : periods) {
        const DbfDate &from = period.first, &to = period.second;
        SCOPED_TRACE(std::to_string(day(from)) + " " + std::to_string(day(to)));
        // The false in each bound means the end itself belongs to the range, matching the >= and
        // <= of the count below.
        const EqualityIndex::Bound lower{EqualityIndex::keyOf(DbfValue(from)), false};
        const EqualityIndex::Bound upper{EqualityIndex::keyOf(DbfValue(to)), false};
        const auto inside = std::count_if(dates.begin(), dates.end(), [&](const DbfDate &d) {
            return day(d) >= day(from) && day(d) <= day(to);
        });
        // The count and the list of records are asked for separately and must agree with the same
        // number, so neither can drift from the other.
        EXPECT_EQ(byDate.countBetween(&lower, &upper), static_cast<std::size_t>(inside));
        EXPECT_EQ(byDate.range(&lower, &upper).size(), static_cast<std::size_t>(inside));
    }
}

// The records another workstation appended past an index file are read into an index of their
// own (read in parts at once when they are many, as a whole table is): the two together are the
// index of the whole table, merged in memory, written merged, and walked in order.
TEST(EqualityIndexTest, AnIndexAndTheRecordsPastItAreOneIndex)
{
    ScratchFolder folder("sql-index-tail");
    const std::string path = folder.file("Tail.dbf");
    // Enough records for a build in several parts; keys repeat across any split, some are blank.
    constexpr std::uint32_t kRecords = 70000;
    {
        Database db(folder.path());
        db.createTable(
            "Tail", {field("A", 'N', 15), field("B", 'N', 10, 2), field("E", 'D', 8), field("T", 'C', 20)});
        // Each column is null at its own interval, and at i = 0 all four are null together. The
        // keys of A repeat every 5000 rows: i = 1 and i = 5001 both give 2819. With the split at
        // 5000 commits used below, equal keys therefore lie on both sides of a boundary.
        db.execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 69999) "
                   "INSERT INTO Tail SELECT CASE WHEN i % 11 = 0 THEN NULL ELSE (i * 7919) % 5000 - 100 END, "
                   "CASE WHEN i % 13 = 0 THEN NULL ELSE ((i * 104729) % 900) / 4.0 END, "
                   "CASE WHEN i % 17 = 0 THEN NULL ELSE printf('%04d-%02d-01', 2016 + i % 10, 1 + (i * 31) % "
                   "12) END, "
                   "CASE WHEN i % 19 = 0 THEN NULL ELSE "
                   "CASE i % 5 WHEN 0 THEN 'Popescu' WHEN 1 THEN 'POPESCU' WHEN 2 THEN 'Ştefan' WHEN 3 THEN "
                   "'ștefan' "
                   "ELSE 'Ionescu' END END FROM n");
        db.execute("DELETE FROM Tail WHERE rowid % 23 = 0");
    }
    auto table = DbfTable::open(path, DbfTable::Mode::ReadOnly);
    // Collects the record numbers in the order the walk yields them, until next returns false. A
    // null tail means the first index covers everything by itself.
    const auto walked = [](std::shared_ptr<const EqualityIndex> index,
                           std::shared_ptr<const EqualityIndex> tail, bool descending) {
        platform::OrderedWalk walk(std::move(index), std::move(tail), descending);
        std::vector<std::uint32_t> order;
        for (std::uint32_t record = 0; walk.next(&record);)
            order.push_back(record);
        return order;
    };
    for (int f = 0; f < 4; ++f) {
        SCOPED_TRACE("field " + std::to_string(f));
        auto whole = std::make_shared<EqualityIndex>();
        // This index, built in one call, is the reference: the merged, written, walked and joined
        // forms below are all measured against it.
        whole->build(*table, f, kRecords);
        // The same index made one record at a time: the parts of the build come together in order.
        std::vector<EqualityIndex::Change> all;
        // Each change has an empty key as its old value, since the records are new to an index
        // that starts out empty. Comparing bytes makes the check strict: keys, record order,
        // blanks and counts all have to match.
        for (std::uint32_t record = 0; record < kRecords; ++record)
            all.push_back({record, EqualityIndex::Key(), EqualityIndex::keyOf(table->value(record, f))});
        ASSERT_EQ(EqualityIndex().withChanges(all, kRecords).toBytes(), whole->toBytes());
        // The outer splits leave one side with a single record. With the split at 1 the held index
        // has only record 0, which is blank, so the merge meets a side without any keys.
        for (const std::uint32_t split : {1u, 40000u, kRecords - 1}) {
            SCOPED_TRACE("index of the first " + std::to_string(split) + " records");
            auto held = std::make_shared<EqualityIndex>();
            held->build(*table, f, split);
            auto past = std::make_shared<EqualityIndex>();
            // The tail starts at the split itself, so the two indexes neither share a record nor
            // leave one out. Its record numbers are those of the whole table and do not restart at
            // 0.
            past->buildFrom(*table, f, split, kRecords);
            EXPECT_EQ(held->withTail(*past).toBytes(), whole->toBytes());
            std::string written;
            // Here the merge happens while writing and the pieces are simply put end to end; the
            // result must be the bytes that withTail and toBytes give.
            held->inPieces([&written](std::string_view piece) { written += piece; }, past.get());
            EXPECT_EQ(written, whole->toBytes());
            // Equal keys need care when walking downwards, because their records may come from
            // both indexes; the order must still be that of the single index.
            for (const bool descending : {false, true})
                EXPECT_EQ(walked(held, past, descending), walked(whole, nullptr, descending)) << descending;
        }
        // The records appended by commits one after another, each commit's as the bytes it noted,
        // read back and joined: the same index again, however the commits split them.
        const std::vector<std::uint32_t> commits = {0, 1, 2, 5000, 5001, 40000, kRecords - 1, kRecords};
        std::vector<EqualityIndex> pieces;
        for (size_t i = 0; i + 1 < commits.size(); ++i) {
            EqualityIndex piece;
            piece.buildFrom(*table, f, commits[i], commits[i + 1]);
            EqualityIndex read;
            // The arguments after the bytes are the end of the piece and its first record. A
            // failed read stops the test here, since joining an incomplete set would say nothing.
            ASSERT_TRUE(read.fromBytes(piece.toBytes(), commits[i + 1], commits[i])) << i;
            pieces.push_back(std::move(read));
        }
        EXPECT_EQ(EqualityIndex::joined(std::move(pieces)).toBytes(), whole->toBytes());
    }
}

// The index is asked again after each round of mixed changes, so an entry that a commit failed to
// add, move or remove shows up as a difference from the scan in that round or a later one.
TEST(EqualityIndexTest, OurCommitsKeepTheIndexesTrue)
{
    ScratchFolder folder("sql-index-commits");
    const std::string path = folder.file("Facturi.dbf");
    DbfTable::create(path, sqltest::facturiFields());
    Database db(folder.path());
    std::mt19937 random(36);
    // Yields 0 to n - 1, so pick(22) - 1 below gives -1 to 20: keys at both ends that the first
    // 200 rows, with 0 to 19, do not have.
    auto pick = [&](int n) { return std::int64_t(random() % std::uint32_t(n)); };
    for (int i = 0; i < 200; ++i)
        db.execute("INSERT INTO Facturi (IDOM, IDFACT, TOTAL, DATAF) VALUES (?, ?, ?, ?)",
                   {pick(20), std::int64_t{i}, double(pick(1000)) / 4,
                    "2024-0" + std::to_string(1 + pick(9)) + "-1" + std::to_string(pick(10))});
    // The unary plus leaves the value as it is but makes the term an expression, which SQLite does
    // not offer to an index. The loop goes up to 21, a value no row ever gets, so an empty result
    // is checked too.
    auto check = [&](const std::string &when) {
        SCOPED_TRACE(when);
        for (std::int64_t idom = -1; idom <= 21; ++idom)
            EXPECT_EQ(rows(db, "SELECT rowid FROM Facturi WHERE IDOM = ? ORDER BY rowid", {idom}),
                      rows(db, "SELECT rowid FROM Facturi WHERE +IDOM = ? ORDER BY rowid", {idom}))
                << idom;
        EXPECT_EQ(rows(db, "SELECT rowid FROM Facturi WHERE DATAF >= ? AND DATAF <= ? ORDER BY rowid",
                       {std::string("2024-03-01"), std::string("2024-06-15")}),
                  rows(db, "SELECT rowid FROM Facturi WHERE +DATAF >= ? AND +DATAF <= ? ORDER BY rowid",
                       {std::string("2024-03-01"), std::string("2024-06-15")}));
        // Grouping can rely on the column's order, so rows of one key delivered apart would show
        // up as split or repeated groups.
        EXPECT_EQ(rows(db, "SELECT IDOM, COUNT(*) FROM Facturi GROUP BY IDOM"),
                  rows(db, "SELECT IDOM, COUNT(*) FROM Facturi GROUP BY +IDOM"));
    };
    check("built");
    for (int round = 0; round < 12; ++round) {
        // A transaction of a few changes of every kind, some undone by a savepoint.
        auto tx = db.transaction();
        // Changes in one transaction can touch the same row more than once, or a row already
        // deleted, in which case the statement affects nothing. The index has to come out right
        // from their combined effect.
        for (int change = 0; change < 6; ++change) {
            switch (pick(4)) {
            // New rows get numbers from 1000 up, distinct over all rounds, so the update and
            // delete cases, which choose below 200, never hit them.
            case 0:
                db.execute(
                    "INSERT INTO Facturi (IDOM, IDFACT, DATAF) VALUES (?, ?, ?)",
                    {pick(22) - 1, std::int64_t{1000 + round * 10 + change}, std::string("2024-05-05")});
                break;
            case 1:
                db.execute("UPDATE Facturi SET IDOM = ?, DATAF = ? WHERE IDFACT = ?",
                           {pick(22) - 1, std::string("2024-04-0") + std::to_string(1 + pick(9)), pick(200)});
                break;
            case 2: db.execute("DELETE FROM Facturi WHERE IDFACT = ?", {pick(200)}); break;
            default:
                db.execute("SAVEPOINT s");
                db.execute("UPDATE Facturi SET IDOM = NULL WHERE IDOM = ?", {pick(20)});
                // About half of these updates are undone, so keys must return to where they were.
                // ROLLBACK TO keeps the savepoint open, which is why RELEASE follows in both
                // cases.
                if (pick(2) == 0)
                    db.execute("ROLLBACK TO s");
                db.execute("RELEASE s");
            }
        }
        tx.commit();
        check("round " + std::to_string(round));
    }
}

TEST(EqualityIndexTest, TheConnectionsOfAProcessShareAnIndex)
{
    ScratchFolder folder("sql-index-shared");
    const std::string path = folder.file("Facturi.dbf");
    DbfTable::create(path, sqltest::facturiFields());
    Database first(folder.path());
    for (std::int64_t i = 0; i < 100; ++i)
        first.execute("INSERT INTO Facturi (IDOM, IDFACT) VALUES (?, ?)", {i % 7, i});
    Database second(folder.path());
    // Measures how far the build counter moves while fn runs. It counts for the process, not for
    // one connection, which is what lets the test tell sharing from building twice.
    auto builds = [](const std::function<void()> &fn) {
        const std::uint64_t start = platform::TableSession::cacheBuilds();
        fn();
        return platform::TableSession::cacheBuilds() - start;
    };
    const std::string lookup = "SELECT COUNT(*) FROM Facturi WHERE IDOM = ?";
    // Of the numbers 0 to 99, fourteen leave remainder 3 when divided by 7 (3, 10, up to 94). The
    // first lookup has to build the index; the second connection must find it ready.
    EXPECT_EQ(builds([&] { EXPECT_EQ(rows(first, lookup, {std::int64_t{3}}), "14"); }), 1u);
    EXPECT_EQ(builds([&] { EXPECT_EQ(rows(second, lookup, {std::int64_t{3}}), "14"); }), 0u);
    // A commit of one connection hands the index, with the change, to the other.
    first.execute("UPDATE Facturi SET IDOM = 3 WHERE IDFACT = 0");
    EXPECT_EQ(builds([&] { EXPECT_EQ(rows(second, lookup, {std::int64_t{3}}), "15"); }), 0u);
    // Row 0 left key 0 in the update, so its fifteen rows have become fourteen; the old key must
    // lose the record, not just the new one gain it.
    EXPECT_EQ(builds([&] { EXPECT_EQ(rows(first, lookup, {std::int64_t{0}}), "14"); }), 0u);
    // A change the process did not make is read anew by both.
    {
        // The append goes straight to the file, past both connections, and the block closes the
        // table before they look again. Field 0 is the key that is looked up, which takes the
        // count from 15 to 16.
        auto table = DbfTable::open(path);
        std::vector<DbfValue> values(sqltest::facturiFields().size(), std::monostate{});
        values[0] = std::int64_t{3};
        values[1] = std::int64_t{500};
        table->append(values);
    }
    // Whichever connection looks first does the reading, and the other one shares the result, so
    // the outside change costs one build in total.
    EXPECT_EQ(builds([&] { EXPECT_EQ(rows(second, lookup, {std::int64_t{3}}), "16"); }), 1u);
    EXPECT_EQ(builds([&] { EXPECT_EQ(rows(first, lookup, {std::int64_t{3}}), "16"); }), 0u);
}

// Builds the index of A in a small table and hands back its bytes.
std::string valoriIndexBytes(const ScratchFolder &folder, std::uint32_t *count)
{
    makeValori(folder.file("Valori.dbf"));
    auto table = DbfTable::open(folder.file("Valori.dbf"), DbfTable::Mode::ReadOnly);
    EqualityIndex index;
    // Deleted record 6 is indexed like the others, so the eight records of the table are all
    // accounted for.
    index.build(*table, 0, table->recordCount());
    *count = table->recordCount();
    return index.toBytes();
}

TEST(EqualityIndexTest, IndexBytesFromOutsideAreTakenOnlyWhole)
{
    ScratchFolder folder("sql-index-bytes");
    std::uint32_t count = 0;
    const std::string bytes = valoriIndexBytes(folder, &count);
    EqualityIndex read;
    // Reading must succeed on intact bytes first; otherwise the refusals below could pass for the
    // wrong reason.
    ASSERT_TRUE(read.fromBytes(bytes, count));
    EXPECT_EQ(read.toBytes(), bytes);

    // The layout: record count, blank count, four space counts, distinct keys (8 bytes); the
    // blank records; then per space its keys (8 bytes) and its records (4 bytes), each array at a
    // multiple of eight. A holds one blank (record 2) and seven whole numbers: -3, -3, 0, 5, 5, 7,
    // 9999999999 in records 1, 7, 4, 0, 3, 6, 5.
    ASSERT_EQ(bytes.size(), 128u);
    // The header takes 4 + 4 + 4 * 4 + 8 = 32 bytes. One blank record ends at 36 and is padded to
    // 40; seven keys end at 96; seven records end at 124 and are padded to 128, the size checked
    // above.
    const size_t blanks = 32;
    const size_t wholeKeys = 40;
    const size_t wholeRecords = wholeKeys + 7 * 8;
    // Works on a copy, so each damaged case starts from the intact bytes and differs only in the
    // words it names.
    auto word = [](std::string s, size_t at, std::uint32_t value) {
        std::memcpy(&s[at], &value, 4);
        return s;
    };
    // Exchanges the first and third keys, -3 and 0. The first two are both -3, so exchanging those
    // would change nothing.
    auto swapKeys = [&](std::string s) {
        std::swap_ranges(s.begin() + long(wholeKeys), s.begin() + long(wholeKeys + 8),
                         s.begin() + long(wholeKeys + 16));
        return s;
    };
    // Most cases keep the size right and break a single rule, so a check of the length alone would
    // not catch them. With a blank count of 2, for instance, 2 + 7 no longer gives 8 records; and
    // since the records are 0 to 7, the number 8 is the first one outside.
    const struct
    {
        const char *what;
        std::string bytes;
        std::uint32_t count;
    } damaged[] = {
        {"empty", "", count},
        {"cut short", bytes.substr(0, bytes.size() - 1), count},
        {"a byte too many", bytes + '\0', count},
        {"another record count", bytes, count + 1},
        {"counts that do not add up", word(bytes, 4, 2), count},
        {"a record past the table", word(bytes, wholeRecords, count), count},
        {"a record twice", word(bytes, wholeRecords, 7), count},
        {"keys out of order", swapKeys(bytes), count},
        {"records of one key out of order", word(word(bytes, wholeRecords, 7), wholeRecords + 4, 1), count},
        {"the blank record under a key too", word(bytes, wholeRecords, 2), count},
        {"another number of distinct keys", word(bytes, 24, 6), count},
        {"a blank record past the table", word(bytes, blanks, count), count},
    };
    for (const auto &d : damaged) {
        EqualityIndex index;
        EXPECT_FALSE(index.fromBytes(d.bytes, d.count)) << d.what;
    }

    // The bytes of the records from one on alone (as a commit that appended them notes them) are
    // taken only for exactly those records.
    auto table = DbfTable::open(folder.file("Valori.dbf"), DbfTable::Mode::ReadOnly);
    EqualityIndex piece;
    // Records 3 to 7 hold 5, 0, 9999999999, 7 and -3, so this piece has no blanks.
    piece.buildFrom(*table, 0, 3, count);
    const std::string pieceBytes = piece.toBytes();
    EqualityIndex readPiece;
    ASSERT_TRUE(readPiece.fromBytes(pieceBytes, count, 3));
    EXPECT_EQ(readPiece.toBytes(), pieceBytes);
    // These bytes are undamaged and only the claimed start is wrong. From 4 on, record 3 lies
    // outside the range; from 2 on, record 2 is missing. Taking either would lead to a joined
    // index with a record twice or not at all.
    const struct
    {
        const char *what;
        const std::string &bytes;
        std::uint32_t first;
    } misplaced[] = {
        {"the whole index taken for the records from 3 on", bytes, 3},
        {"the records from 3 on taken for the whole table", pieceBytes, 0},
        {"the records from 3 on taken for those from 4 on", pieceBytes, 4},
        {"the records from 3 on taken for those from 2 on", pieceBytes, 2},
        {"a first record past the table", pieceBytes, count + 1},
    };
    for (const auto &m : misplaced) {
        EqualityIndex index;
        EXPECT_FALSE(index.fromBytes(m.bytes, count, m.first)) << m.what;
    }
}

TEST(EqualityIndexTest, IndexFilesStayInTheirFolder)
{
    // The file goes into a subfolder beside the table, named after the table with its extension
    // and letter case kept, then the field number. Names that are empty, dots only, or contain a
    // control character, a backslash or a colon give an empty path, as does a negative field.
    const struct
    {
        const char *table;
        int field;
        const char *file; // empty: no file may be written
    } cases[] = {
        {"/data/Facturi.dbf", 1, "/data/quenta.index/Facturi.dbf.1.qix"},
        {"/data/Conturi.DBF", 0, "/data/quenta.index/Conturi.DBF.0.qix"},
        {"Facturi.dbf", 2, "./quenta.index/Facturi.dbf.2.qix"},
        {"/Facturi.dbf", 0, "/quenta.index/Facturi.dbf.0.qix"},
        {"/data/a b.dbf", 0, "/data/quenta.index/a b.dbf.0.qix"},
        {"/data/Facturi.dbf", -1, ""},
        {"", 0, ""},
        {"/data/", 0, ""},
        {"/data/..", 0, ""},
        {"/data/.", 0, ""},
        {"..", 0, ""},
        {"/data/Fac\nturi.dbf", 0, ""},
        {"/data/Fac\\..\\turi.dbf", 0, ""},
        {"/data/C:Facturi.dbf", 0, ""},
        {"/data/\x7f.dbf", 0, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IndexStore::filePath(c.table, c.field), c.file) << c.table;
    // The length is given because a C string would end at the zero byte; that is also why this
    // case cannot stand in the table above. The 13 counts the zero byte as one character.
    EXPECT_EQ(IndexStore::filePath(std::string("/data/a\0b.dbf", 13), 0), "");
}

} // namespace
