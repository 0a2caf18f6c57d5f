// Counters held against their tables: the floor of each, and the counters taken and read above it.
#include "frame/core/Counters.h"
#include "frame/core/Schema.h"
#include "frame/core/SettingsStore.h"
#include "platform/sql/Database.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace frame;

namespace {

class CountersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<platform::Database>(dir.path().toStdString());
        CreateDatabase(*db);
        store.attach(db.get());
    }
    void TearDown() override { store.attach(nullptr); }

    QTemporaryDir dir;
    std::unique_ptr<platform::Database> db;
    SettingsStore store{dir.path(), dir.path()};
};

TEST_F(CountersTest, AFloorIsOnePastTheHighestIdOrTheNewestDocumentsNumber)
{
    for (const char *key : {"IDFACT", "NRF", "NRC", "NRB", "IDLOG"})
        EXPECT_EQ(CounterFloor(*db, key), 1) << key;
    EXPECT_EQ(CounterFloor(*db, "LASTPACKA"), std::nullopt);
    EXPECT_EQ(CounterFloor(*db, "IDTMP"), std::nullopt);

    // The numbering started again in a new year: the newest invoice holds the last number given,
    // though older ones hold higher. Ids need not come in file order.
    db->execute(
        "INSERT INTO Facturi (IDOM, IDFACT, SERIEF, NRF, DATAF) VALUES (1, 7, 'APA', 900, '2025-12-10'), "
        "(1, 12, 'APA', 2, '2026-01-10'), (1, 9, 'APA', 901, '2025-12-10'), (1, NULL, 'APA', 5, NULL)");
    // Card payments and payment orders between the receipts: each kind by its own newest.
    db->execute("INSERT INTO Chitante (IDOM, IDCHIT, TIP, NRC) VALUES (1, 3, 'C', 40), (1, 4, 'B', 7), "
                "(1, 5, 'O', 0), (1, 6, 'B', 8), (1, 8, 'O', 0)");
    const struct
    {
        const char *key;
        std::int64_t floor;
    } cases[] = {{"IDFACT", 13}, {"NRF", 3}, {"IDCHIT", 9}, {"NRC", 41}, {"NRB", 9}, {"idfact", 13}};
    for (const auto &c : cases)
        EXPECT_EQ(CounterFloor(*db, c.key), c.floor) << c.key;
}

TEST_F(CountersTest, IdsAreTakenAndReadNeverBelowTheirTable)
{
    db->execute("INSERT INTO Distrib (IDDIS) VALUES (4), (6)");
    db->execute("INSERT INTO Facturi (IDOM, IDFACT, NRF) VALUES (1, 60, 10)");
    // Missing, behind, ahead of the table: an id the table holds is never handed out.
    EXPECT_EQ(store.NextID("IDDIS"), 7);
    EXPECT_EQ(store.ReadIndex("IDDIS"), 8);
    store.WriteIndex("IDFACT", 3);
    EXPECT_EQ(store.NextID("IDFACT", 5), 61);
    EXPECT_EQ(store.ReadSharedIni("INDEX", "IDFACT"), "66");
    store.WriteIndex("IDDIS", 100);
    EXPECT_EQ(store.NextID("IDDIS"), 100);
    EXPECT_EQ(store.ReadIndex("NRF"), 11);
    store.WriteIndex("NRF", 500);
    EXPECT_EQ(store.ReadIndex("NRF"), 500);
    EXPECT_EQ(store.ReadIndex("LASTPACKA"), 1);
}

TEST_F(CountersTest, TheDamageSaidOfASettingsFile)
{
    // Nothing to number twice yet: no damage, whatever the file.
    EXPECT_EQ(SettingsDamage(*db, store), "");
    db->execute("INSERT INTO Oameni (IDOM) VALUES (5)");
    EXPECT_EQ(SettingsDamage(*db, store), "lipseste");
    store.WriteSharedIni("CONST", "UPGRADEV", "263");
    EXPECT_EQ(SettingsDamage(*db, store), "lipseste contorul IDOM");
    store.WriteIndex("IDOM", 3);
    EXPECT_EQ(SettingsDamage(*db, store), "contorul IDOM a ramas in urma tabelei sale");
    store.WriteIndex("IDOM", 6);
    EXPECT_EQ(SettingsDamage(*db, store), "");
    // A receipts' number set back by a cash-register income is no damage.
    db->execute("INSERT INTO Chitante (IDOM, IDCHIT, TIP, NRC) VALUES (5, 1, 'C', 40)");
    store.WriteIndex("IDCHIT", 2);
    store.WriteIndex("NRC", 12);
    EXPECT_EQ(SettingsDamage(*db, store), "");
    EXPECT_EQ(store.ReadIndex("NRC"), 41);
}

} // namespace
