// Totals per key read in one pass over a table: the very values of the grouped statement, in
// its order, whichever way the records are split between the pass's parts and rounds.
#include "platform/dbase/DbfTable.h"
#include "platform/sql/Database.h"
#include "platform/sql/KeyTotals.h"
#include "platform/sql/TableSession.h"
#include "sql_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

using platform::Database;
using platform::DbfTable;
using platform::DbfValue;
using platform::KeyTotals;
using platform::TotalsRequest;
using sqltest::field;
using sqltest::pokeField;
using sqltest::ScratchFolder;

namespace {

const TotalsRequest kRequest{"K", {{"A"}, {"A", "B"}, {"I"}, {"I", "A"}}, "D"};

std::string show(const std::vector<KeyTotals> &groups)
{
    std::ostringstream out;
    out.precision(17);
    for (const KeyTotals &g : groups) {
        out << (g.key ? std::to_string(*g.key) : std::string("NULL")) << ": " << g.rows;
        for (double sum : g.sums)
            out << " " << sum;
        out << " dated " << g.dated << " " << g.first << "-" << g.last << "\n";
    }
    return out.str();
}

// The statement's own answer, read through the engine.
std::vector<KeyTotals> byStatement(Database &db, const std::string &table, const TotalsRequest &request)
{
    std::vector<KeyTotals> groups;
    platform::Statement st = db.prepare(platform::TotalsStatement(table, request));
    while (st.step())
        groups.push_back(platform::TotalsOfRow(st, request));
    return groups;
}

struct Rounds
{
    Rounds(std::uint32_t chunk, std::uint32_t part) { platform::SetKeyTotalsRounds(chunk, part); }
    ~Rounds() { platform::SetKeyTotalsRounds(0, 0); }
};

class KeyTotalsTest : public ::testing::Test
{
protected:
    ScratchFolder folder{"sql-key-totals"};
    std::string path = folder.file("Sume.dbf");

    void SetUp() override
    {
        DbfTable::create(path, {field("K", 'N', 6), field("A", 'N', 10, 2), field("B", 'N', 10, 2),
                                field("I", 'N', 8), field("D", 'D', 8), field("T", 'C', 10)});
        auto table = DbfTable::open(path);
        // Amounts whose doubles add up differently in another order, keys in no order, and each
        // kind of blank: a key, a term of a sum, a date.
        for (int i = 0; i < 300; ++i) {
            const std::int64_t key = (i * 7919) % 23;
            std::vector<DbfValue> row{
                key,
                0.1 * (i % 13) + 0.01 * (i % 7),
                i % 11 == 0 ? DbfValue() : DbfValue(1.07 * (i % 5)),
                std::int64_t(i * 3),
                i % 9 == 0 ? DbfValue() : DbfValue(platform::DbfDate{2015 + i % 10, 1 + i % 12, 1 + i % 28}),
                std::string("x")};
            if (i % 37 == 5)
                row[0] = std::monostate{};
            table->append(row);
        }
    }
};

TEST_F(KeyTotalsTest, ThePassGivesTheStatementsGroupsAcrossPartsAndRounds)
{
    {
        // Deleted records count nowhere; "12." is a whole key; an integer sum stays whole.
        Database db(folder.path());
        db.execute("DELETE FROM Sume WHERE rowid % 17 = 3");
    }
    pokeField(path, 4, "K", "   12.");
    pokeField(path, 6, "A", "          "); // a blank term: that record adds nothing to its sums with A
    Database db(folder.path());
    const std::string expected = show(byStatement(db, "Sume", kRequest));
    ASSERT_NE(expected.find("NULL: "), std::string::npos) << expected;
    struct Case
    {
        std::uint32_t chunk, part;
    } cases[] = {{0, 0}, {7, 10}, {1, 1}, {64, 100}, {299, 1}};
    for (const Case &c : cases) {
        const Rounds rounds(c.chunk, c.part);
        SCOPED_TRACE(std::to_string(c.chunk) + " a round, " + std::to_string(c.part) + " a part");
        platform::TableSession session(path);
        const auto passed = platform::ReadKeyTotals(session, kRequest);
        ASSERT_TRUE(passed.has_value());
        EXPECT_EQ(show(*passed), expected);
        EXPECT_EQ(show(db.keyTotals("Sume", kRequest)), expected);
    }
}

// Where the pass cannot answer as the statement would, the statement answers.
TEST_F(KeyTotalsTest, WhatThePassCannotAnswerTheStatementDoes)
{
    const Rounds rounds(5, 8);
    {
        // A key with a fraction groups apart from its whole neighbours.
        pokeField(path, 10, "K", "   2.5");
        platform::TableSession session(path);
        EXPECT_FALSE(platform::ReadKeyTotals(session, kRequest).has_value());
        Database db(folder.path());
        EXPECT_EQ(show(db.keyTotals("Sume", kRequest)), show(byStatement(db, "Sume", kRequest)));
        pokeField(path, 10, "K", "     2");
    }
    {
        // A text column, an unknown one and a date summed are the statement's to answer.
        platform::TableSession session(path);
        for (const TotalsRequest &request :
             {TotalsRequest{"T", {{"A"}}, ""}, TotalsRequest{"K", {{"Z"}}, ""},
              TotalsRequest{"K", {{"D"}}, ""}, TotalsRequest{"K", {{"A"}}, "A"}})
            EXPECT_FALSE(platform::ReadKeyTotals(session, request).has_value()) << request.key;
    }
    {
        // A transaction sees its own pending records.
        Database db(folder.path());
        auto tx = db.transaction();
        db.execute("INSERT INTO Sume (K, A, B, I, D) VALUES (99, 1.5, 2, 4, '2030-01-02')");
        db.execute("UPDATE Sume SET A = A + 1 WHERE K = 3");
        const std::string expected = show(byStatement(db, "Sume", kRequest));
        EXPECT_NE(expected.find("99: 1 1.5 3.5 4 5.5 dated 1 20300102-20300102"), std::string::npos)
            << expected;
        EXPECT_EQ(show(db.keyTotals("Sume", kRequest)), expected);
    }
}

// Another connection's commit between two reads is in the second: nothing of the first is kept.
TEST_F(KeyTotalsTest, AChangeByAnotherConnectionIsInTheNextTotals)
{
    const Rounds rounds(16, 32);
    Database reader(folder.path());
    const std::string before = show(reader.keyTotals("Sume", kRequest));
    {
        Database writer(folder.path());
        writer.execute("UPDATE Sume SET A = 1000 WHERE rowid = 40");
        writer.execute("INSERT INTO Sume (K, A, I) VALUES (5, 0.5, 1)");
        writer.execute("DELETE FROM Sume WHERE rowid = 41");
    }
    const std::string after = show(reader.keyTotals("Sume", kRequest));
    EXPECT_NE(after, before);
    EXPECT_EQ(after, show(byStatement(reader, "Sume", kRequest)));
}

} // namespace

// Keys far apart, below zero and past what a table of small keys holds, each gather its own
// records as the statement groups them, however the records of one key are spread.
TEST_F(KeyTotalsTest, KeysFarApartGroupAsTheStatementGroupsThem)
{
    const std::string wide = folder.file("Departe.dbf");
    DbfTable::create(wide, {field("K", 'N', 14), field("A", 'N', 10, 2)});
    const std::int64_t keys[] = {-9999999999999, -1, 0, 1, 4194303, 4194304, 4194305, 99999999999999, 77};
    {
        auto table = DbfTable::open(wide);
        for (int i = 0; i < 120; ++i)
            table->append({keys[(i * 5) % std::size(keys)], 0.1 * (i % 9) + 0.03 * i});
    }
    const TotalsRequest request{"K", {{"A"}}, ""};
    Database db(folder.path());
    const std::string expected = show(byStatement(db, "Departe", request));
    ASSERT_NE(expected.find("99999999999999: "), std::string::npos) << expected;
    const Rounds rounds(11, 20);
    platform::TableSession session(wide);
    const auto passed = platform::ReadKeyTotals(session, request);
    ASSERT_TRUE(passed.has_value());
    EXPECT_EQ(show(*passed), expected);
}
