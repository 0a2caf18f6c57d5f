// Index files beside large tables, with other processes: one process builds and keeps the
// index, the next loads it, and a table changed since, by another workstation or by another
// dBASE program (python3-dbf), is never answered from the stale file or from a connection's
// own copy.
#include "platform/dbase/DbfTable.h"
#include "platform/sql/Database.h"
#include "platform/sql/EqualityIndex.h"
#include "platform/sql/IndexStore.h"
#include "platform/sql/TableSession.h"
#include "sql_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using platform::Database;
using platform::DbfTable;
using platform::DbfValue;
using platform::IndexStore;
using sqltest::rows;
using sqltest::ScratchFolder;
using sqltest::shellQuote;

namespace {

const std::string peerTool = QUENTA_PEER;
const std::string dbfsqlTool = QUENTA_BINARY_DIR "/bin/dbfsql";
const std::string lookup = "SELECT IDFACT FROM Facturi WHERE IDOM = ? ORDER BY IDFACT";

// 600 invoices of consumers 0 to 29; IDFACT is the record number.
void makeInvoices(const ScratchFolder &folder)
{
    DbfTable::create(folder.file("Facturi.dbf"), sqltest::facturiFields());
    auto table = DbfTable::open(folder.file("Facturi.dbf"));
    for (std::int64_t i = 0; i < 600; ++i) {
        std::vector<DbfValue> values(sqltest::facturiFields().size(), std::monostate{});
        values[0] = i % 30;
        values[1] = i;
        values[3] = 1.5;
        table->append(values);
    }
}

// A file's times count as settled once they are more than a second old; the change time cannot
// be set back, so the tests wait.
void letTheTableSettle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
}

struct PeerLookup
{
    std::string found;  // "a,b,c"
    std::string counts; // "built B loaded L"
};

// The first two lines another process prints for the job and its arguments.
std::pair<std::string, std::string> peerLines(const std::string &job)
{
    std::string out;
    const int status = sqltest::runCommand(shellQuote(peerTool) + " " + job, &out);
    EXPECT_EQ(status, 0) << out;
    const size_t line = out.find('\n');
    std::pair<std::string, std::string> lines{out.substr(0, line), {}};
    if (line != std::string::npos)
        lines.second = out.substr(line + 1, out.find('\n', line + 1) - line - 1);
    return lines;
}

// A lookup by another process, tables of any size keeping their index files.
PeerLookup peerLookup(const ScratchFolder &folder, std::int64_t idom)
{
    const auto [found, counts] = peerLines("lookup " + shellQuote(folder.path()) + " " + shellQuote(lookup) +
                                           " " + std::to_string(idom));
    return {found, counts};
}

// The same, read by a scan in this process: what the answer must be.
std::string scanned(Database &db, std::int64_t idom)
{
    std::string found;
    auto st = db.prepare("SELECT IDFACT FROM Facturi WHERE +IDOM = ? ORDER BY +IDFACT");
    st.bind(1, idom);
    while (st.step())
        found += (found.empty() ? "" : ",") + std::to_string(st.toInt(0));
    return found;
}

std::string ourLookup(Database &db, std::int64_t idom)
{
    std::string found;
    auto st = db.prepare(lookup);
    st.bind(1, idom);
    while (st.step())
        found += (found.empty() ? "" : ",") + std::to_string(st.toInt(0));
    return found;
}

std::string indexFile(const ScratchFolder &folder)
{
    return IndexStore::filePath(folder.file("Facturi.dbf"), 0);
}

// Another value in the byte of the file at that place.
void changeByte(const std::string &file, std::uintmax_t at)
{
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(at));
    f.put('\x7f');
}

bool python3DbfAvailable()
{
    return sqltest::runCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null") == 0;
}

// python3-dbf sets IDOM of the invoice IDFACT in place, then puts the file's modification time
// back as it was, as a copy that keeps times would: only the change time still tells.
void python3DbfSetIdom(const ScratchFolder &folder, std::int64_t idfact, std::int64_t idom)
{
    const std::string script = "import dbf, os, sys\n"
                               "path = sys.argv[1]\n"
                               "before = os.stat(path)\n"
                               "t = dbf.Table(path)\n"
                               "t.open(dbf.READ_WRITE)\n"
                               "for r in t:\n"
                               "    if r.idfact == int(sys.argv[2]):\n"
                               "        dbf.write(r, idom=int(sys.argv[3]))\n"
                               "t.close()\n"
                               "os.utime(path, ns=(before.st_atime_ns, before.st_mtime_ns))\n";
    std::string out;
    ASSERT_EQ(sqltest::runCommand("/usr/bin/python3 -c " + shellQuote(script) + " " +
                                      shellQuote(folder.file("Facturi.dbf")) + " " + std::to_string(idfact) +
                                      " " + std::to_string(idom) + " 2>&1",
                                  &out),
              0)
        << out;
}

TEST(IndexFileTest, AFileServesTheNextProcessesUntilTheTableChanges)
{
    IndexStore::setFileThreshold(1);
    ScratchFolder folder("sql-index-file");
    makeInvoices(folder);
    letTheTableSettle();
    Database db(folder.path());
    const std::string seven = scanned(db, 7);
    ASSERT_EQ(seven.substr(0, 10), "7,37,67,97");

    // The first process reads the table and keeps the index; the next one loads it.
    EXPECT_EQ(peerLookup(folder, 7).found, seven);
    EXPECT_TRUE(std::filesystem::exists(indexFile(folder)));
    const PeerLookup second = peerLookup(folder, 7);
    EXPECT_EQ(second.found, seven);
    EXPECT_EQ(second.counts, "built 0 loaded 1");
    // This process too, and its connection keeps it.
    EXPECT_EQ(ourLookup(db, 7), seven);

    // Another workstation moves invoice 3 to consumer 7.
    std::string out;
    ASSERT_EQ(sqltest::runCommand(shellQuote(dbfsqlTool) + " " + shellQuote(folder.path()) +
                                      " 'UPDATE Facturi SET IDOM = 7 WHERE IDFACT = 3'",
                                  &out),
              0)
        << out;
    const std::string withThree = scanned(db, 7);
    ASSERT_NE(withThree, seven);
    EXPECT_EQ(ourLookup(db, 7), withThree);
    const PeerLookup afterChange = peerLookup(folder, 7);
    EXPECT_EQ(afterChange.found, withThree);
    EXPECT_EQ(afterChange.counts, "built 1 loaded 0");

    if (!python3DbfAvailable())
        GTEST_SKIP() << "python3-dbf is not installed: the change by another dBASE program is not tried";
    // Settled again, a process keeps the new index; then python3-dbf moves invoice 4 to
    // consumer 7 in place, leaving the header's change counter and the modification time as
    // they were.
    letTheTableSettle();
    EXPECT_EQ(peerLookup(folder, 7).found, withThree);
    EXPECT_EQ(peerLookup(folder, 7).counts, "built 0 loaded 1");
    EXPECT_EQ(ourLookup(db, 7), withThree);
    python3DbfSetIdom(folder, 4, 7);
    const std::string withFour = scanned(db, 7);
    ASSERT_NE(withFour, withThree);
    EXPECT_EQ(ourLookup(db, 7), withFour);
    const PeerLookup afterPython = peerLookup(folder, 7);
    EXPECT_EQ(afterPython.found, withFour);
    EXPECT_EQ(afterPython.counts, "built 1 loaded 0");
}

// A commit of ours that only appends leaves a note beside the index files: the next reader takes
// the file kept before it and reads only the new records. Any other change since, noted or not,
// and a note not as written, send the reader to the table.
TEST(IndexFileTest, AppendsAreReadPastTheFileAndAnythingElseReadsTheTable)
{
    IndexStore::setFileThreshold(1);
    const bool python = python3DbfAvailable();
    const auto notes = [](const ScratchFolder &folder) {
        return IndexStore::appendsPath(folder.file("Facturi.dbf"));
    };
    const struct
    {
        const char *what;
        std::function<void(Database &, const ScratchFolder &)> then;
        const char *counts;
    } cases[] = {
        {"appends only", {}, "built 0 loaded 1"},
        {"then an invoice changed by a commit",
         [](Database &db, const ScratchFolder &) {
             db.execute("UPDATE Facturi SET IDOM = 7 WHERE IDFACT = 3");
         },
         "built 1 loaded 0"},
        {"then a record changed in place by another program",
         [](Database &, const ScratchFolder &folder) { python3DbfSetIdom(folder, 4, 7); },
         "built 1 loaded 0"},
        {"a note damaged", [&](Database &, const ScratchFolder &folder) { changeByte(notes(folder), 30); },
         "built 1 loaded 0"},
        {"the notes cut short",
         [&](Database &, const ScratchFolder &folder) {
             std::filesystem::resize_file(notes(folder), std::filesystem::file_size(notes(folder)) - 1);
         },
         "built 1 loaded 0"},
        {"the notes gone",
         [&](Database &, const ScratchFolder &folder) { std::filesystem::remove(notes(folder)); },
         "built 1 loaded 0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (!python && std::string(c.what).find("another program") != std::string::npos)
            continue;
        ScratchFolder folder("sql-index-appends");
        makeInvoices(folder);
        letTheTableSettle();
        EXPECT_EQ(peerLookup(folder, 7).counts, "built 1 loaded 0");
        ASSERT_TRUE(std::filesystem::exists(indexFile(folder)));
        {
            // Another workstation: two commits, two notes in a chain.
            Database writer(folder.path());
            writer.execute("INSERT INTO Facturi (IDOM, IDFACT) VALUES (7, 600)");
            writer.execute("INSERT INTO Facturi (IDOM, IDFACT) VALUES (8, 601), (7, 602)");
            ASSERT_TRUE(std::filesystem::exists(notes(folder)));
            if (c.then)
                c.then(writer, folder);
        }
        Database reader(folder.path());
        const std::string expected = scanned(reader, 7);
        ASSERT_NE(expected.find(",600,602"), std::string::npos) << expected;
        const PeerLookup peer = peerLookup(folder, 7);
        EXPECT_EQ(peer.found, expected);
        EXPECT_EQ(peer.counts, c.counts);
        EXPECT_EQ(ourLookup(reader, 7), expected);
        EXPECT_EQ(ourLookup(reader, 8), scanned(reader, 8));
    }
}

// A commit that deletes records or changes other columns leaves the column's file in use too, its
// appended records read past it, by equality and by range, in the committing connection as in the
// next process; a change of the column itself, or of anything unnoted, sends the reader to the table.
TEST(IndexFileTest, CommitsThatLeaveTheColumnAloneKeepItsFileInUse)
{
    IndexStore::setFileThreshold(1);
    const std::string byRange = "SELECT IDFACT FROM Facturi WHERE IDOM >= ? AND IDOM <= 8";
    const struct
    {
        const char *what;
        std::vector<std::string> sql; // commits after two appending ones
        const char *counts;
    } cases[] = {
        {"invoices deleted, an appended one among them",
         {"DELETE FROM Facturi WHERE IDFACT IN (3, 7, 600)"},
         "built 0 loaded 1"},
        {"another column changed",
         {"UPDATE Facturi SET TOTAL = 9.25, NRF = 4 WHERE IDFACT IN (37, 601)"},
         "built 0 loaded 1"},
        {"deleted, then the column changed",
         {"DELETE FROM Facturi WHERE IDFACT = 67", "UPDATE Facturi SET IDOM = 8 WHERE IDFACT = 97"},
         "built 1 loaded 0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder("sql-index-kept");
        makeInvoices(folder);
        letTheTableSettle();
        EXPECT_EQ(peerLookup(folder, 7).counts, "built 1 loaded 0");
        ASSERT_TRUE(std::filesystem::exists(indexFile(folder)));
        {
            // Another workstation that has read the column from its file first.
            Database writer(folder.path());
            EXPECT_EQ(ourLookup(writer, 7), scanned(writer, 7));
            writer.execute("INSERT INTO Facturi (IDOM, IDFACT) VALUES (7, 600)");
            writer.execute("INSERT INTO Facturi (IDOM, IDFACT) VALUES (8, 601), (7, 602)");
            EXPECT_EQ(ourLookup(writer, 7), scanned(writer, 7));
            EXPECT_EQ(rows(writer, byRange, {std::int64_t{7}}),
                      rows(writer, "SELECT IDFACT FROM Facturi WHERE +IDOM >= ? AND +IDOM <= 8",
                           {std::int64_t{7}}));
            for (const std::string &sql : c.sql)
                writer.execute(sql);
        }
        Database reader(folder.path());
        const std::string expected = scanned(reader, 7);
        const PeerLookup peer = peerLookup(folder, 7);
        EXPECT_EQ(peer.found, expected);
        EXPECT_EQ(peer.counts, c.counts);
        EXPECT_EQ(ourLookup(reader, 7), expected);
        EXPECT_EQ(ourLookup(reader, 8), scanned(reader, 8));
        const std::string ranged =
            rows(reader, "SELECT IDFACT FROM Facturi WHERE +IDOM >= ? AND +IDOM <= 8", {std::int64_t{7}});
        // Again and again, until the records past the file are merged into its index.
        for (int i = 0; i < 400; ++i)
            ASSERT_EQ(rows(reader, byRange, {std::int64_t{7}}), ranged) << i;
        EXPECT_EQ(ourLookup(reader, 7), expected);
        // The range as another process reads it, past the file.
        std::string out;
        ASSERT_EQ(sqltest::runCommand(shellQuote(peerTool) + " lookup " + shellQuote(folder.path()) + " " +
                                          shellQuote(byRange) + " 7",
                                      &out),
                  0)
            << out;
        std::string commas = ranged;
        std::replace(commas.begin(), commas.end(), '|', ',');
        EXPECT_EQ(out.substr(0, out.find('\n')), commas);
    }
}

// Another process's statement, tables of any size noting their commits beside their index files.
void peerExecute(const ScratchFolder &folder, const std::string &sql)
{
    std::string out;
    ASSERT_EQ(sqltest::runCommand(shellQuote(peerTool) + " execute " + shellQuote(folder.path()) + " " +
                                      shellQuote(sql),
                                  &out),
              0)
        << out;
}

// The IDOM index kept in its file at the table's stamp as it is now, as bytes; empty when the file
// holds another stamp or none.
std::string keptNow(const ScratchFolder &folder)
{
    const std::string path = folder.file("Facturi.dbf");
    const platform::TableSession session(path);
    const auto table = DbfTable::open(path, DbfTable::Mode::ReadOnly);
    const IndexStore::Column column{path, 0, table->fields()[0], table->headerLength(),
                                    static_cast<std::uint32_t>(table->recordLength())};
    const std::shared_ptr<const platform::EqualityIndex> index = IndexStore::load(column, session.stamp());
    return index ? index->toBytes() : std::string();
}

// The IDOM index read from the table.
std::string readFromTheTable(const ScratchFolder &folder)
{
    const auto table = DbfTable::open(folder.file("Facturi.dbf"), DbfTable::Mode::ReadOnly);
    platform::EqualityIndex index;
    index.build(*table, 0, table->recordCount());
    return index.toBytes();
}

// Another workstation appended more records past the index file than a lookup should read each
// time: the first process that reads them once the table has settled keeps the index with them in
// the file, the same as one read from the table. Right after the commit nothing is kept; a file
// whose blocks are not as written is never merged; a change by another program since sends the
// reader to the table.
TEST(IndexFileTest, ALongTailIsMergedIntoTheFileOnceTheTableSettles)
{
    IndexStore::setFileThreshold(1);
    // Fewer than a whole read of the table is worth, more than the peer reads each time.
    const std::string run =
        "WITH RECURSIVE n(i) AS (SELECT 12000 UNION ALL SELECT i + 1 FROM n WHERE i < 12999) "
        "INSERT INTO Facturi (IDOM, IDFACT) SELECT i % 31, i FROM n";
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "a block of the file damaged" : "the file as written");
        ScratchFolder folder("sql-index-merged");
        {
            // An index file of a few blocks, of which a lookup of consumer 7 reads the first ones.
            Database writer(folder.path());
            writer.createTable("Facturi", sqltest::facturiFields());
            writer.execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 11999) "
                           "INSERT INTO Facturi (IDOM, IDFACT) SELECT i % 30, i FROM n");
        }
        letTheTableSettle();
        EXPECT_EQ(peerLookup(folder, 7).counts, "built 1 loaded 0");
        const std::string before = keptNow(folder);
        ASSERT_FALSE(before.empty());
        peerExecute(folder, run);
        Database db(folder.path());
        const std::string expected = scanned(db, 7);
        if (damaged)
            changeByte(indexFile(folder), std::filesystem::file_size(indexFile(folder)) - 5);

        // Read right after the commit: answered, nothing kept.
        PeerLookup peer = peerLookup(folder, 7);
        EXPECT_EQ(peer.found, expected);
        EXPECT_EQ(keptNow(folder), "");
        // Once settled: the file holds the index with them, or, damaged, none made of its blocks.
        letTheTableSettle();
        peer = peerLookup(folder, 7);
        EXPECT_EQ(peer.found, expected);
        if (!damaged)
            EXPECT_EQ(peer.counts, "built 0 loaded 1");
        const std::string kept = keptNow(folder);
        if (damaged)
            EXPECT_TRUE(kept.empty() || kept == readFromTheTable(folder));
        else
            EXPECT_EQ(kept, readFromTheTable(folder));
        EXPECT_EQ(peerLookup(folder, 7).found, expected);

        if (damaged || !python3DbfAvailable())
            continue;
        // python3-dbf moves an old invoice to consumer 7 in place: the merged file is stale.
        python3DbfSetIdom(folder, 4, 7);
        const std::string withFour = scanned(db, 7);
        ASSERT_NE(withFour, expected);
        peer = peerLookup(folder, 7);
        EXPECT_EQ(peer.found, withFour);
        EXPECT_EQ(peer.counts, "built 1 loaded 0");
    }
}

// A commit of ours that appends notes the keys of what it appended beside each index file, and the
// next readers take them from there instead of reading those records. A block not as written, a
// file cut short or gone, or a commit that noted nothing, has its records read from the table; the
// answers are the same whichever way they were found.
TEST(IndexFileTest, AppendedRecordsAreTakenAsTheirCommitsNotedThem)
{
    IndexStore::setFileThreshold(1);
    const auto pieces = [](const ScratchFolder &folder) {
        return IndexStore::appendedPath(folder.file("Facturi.dbf"), 0);
    };
    const auto cutShort = [&](const ScratchFolder &folder) {
        std::filesystem::resize_file(pieces(folder), std::filesystem::file_size(pieces(folder)) - 1);
    };
    const std::string three = "INSERT INTO Facturi (IDOM, IDFACT) VALUES (7, 600), (8, 601), (7, 602)";
    const std::string forty =
        "WITH RECURSIVE n(i) AS (SELECT 700 UNION ALL SELECT i + 1 FROM n WHERE i < 739) "
        "INSERT INTO Facturi (IDOM, IDFACT) SELECT i % 9, i FROM n";
    const struct
    {
        const char *what;
        std::function<void(const ScratchFolder &)> then;
        std::uint64_t taken; // records whose keys came from the notes
    } cases[] = {
        {"as noted", {}, 43},
        {"the first commit's block damaged",
         [&](const ScratchFolder &folder) { changeByte(pieces(folder), 130); }, 40},
        {"the newest block cut short", cutShort, 0},
        {"the file gone", [&](const ScratchFolder &folder) { std::filesystem::remove(pieces(folder)); }, 0},
        {"a commit after the file was cut short",
         [&](const ScratchFolder &folder) {
             cutShort(folder);
             peerExecute(folder, "INSERT INTO Facturi (IDOM, IDFACT) VALUES (7, 800)");
         },
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder("sql-index-noted");
        makeInvoices(folder);
        letTheTableSettle();
        EXPECT_EQ(peerLookup(folder, 7).counts, "built 1 loaded 0");
        peerExecute(folder, three);
        peerExecute(folder, forty);
        ASSERT_TRUE(std::filesystem::exists(pieces(folder)));
        if (c.then)
            c.then(folder);
        Database reader(folder.path());
        const std::string expected = scanned(reader, 7);
        ASSERT_NE(expected.find(",600,602,700,709"), std::string::npos) << expected;
        const std::uint64_t taken = IndexStore::notedRecordsTaken();
        EXPECT_EQ(ourLookup(reader, 7), expected);
        EXPECT_EQ(IndexStore::notedRecordsTaken() - taken, c.taken);
        EXPECT_EQ(ourLookup(reader, 8), scanned(reader, 8));
        EXPECT_EQ(
            rows(reader,
                 "SELECT IDFACT FROM Facturi WHERE IDOM >= 7 AND IDOM <= 8 ORDER BY IDOM DESC, IDFACT"),
            rows(reader,
                 "SELECT IDFACT FROM Facturi WHERE +IDOM >= 7 AND +IDOM <= 8 ORDER BY +IDOM DESC, +IDFACT"));
        EXPECT_EQ(peerLookup(folder, 7).found, expected);
    }
}

// A bound of the rows in a range is read from the index file and the records another workstation
// appended past it, without reading the table.
TEST(IndexFileTest, ARangeBoundTakesTheFileAndTheRecordsAppendedPastIt)
{
    IndexStore::setFileThreshold(1);
    ScratchFolder folder("sql-index-bound");
    makeInvoices(folder);
    letTheTableSettle();
    EXPECT_EQ(peerLookup(folder, 7).counts, "built 1 loaded 0");
    {
        Database writer(folder.path());
        writer.execute("INSERT INTO Facturi (IDOM, IDFACT) VALUES (7, 600), (31, 601), (6, 602)");
    }
    Database reader(folder.path());
    const std::uint64_t builds = platform::TableSession::cacheBuilds();
    EXPECT_EQ(reader.rowsBetweenBound("Facturi", "IDOM", std::int64_t{6}, std::int64_t{7}), 42);
    EXPECT_EQ(platform::TableSession::cacheBuilds(), builds);
    EXPECT_EQ(rows(reader, "SELECT COUNT(*) FROM Facturi WHERE +IDOM >= 6 AND +IDOM <= 7"), "42");
}

TEST(IndexFileTest, AFreshlyChangedTableKeepsNoFile)
{
    IndexStore::setFileThreshold(1);
    ScratchFolder folder("sql-index-fresh");
    makeInvoices(folder);
    // Changed a moment ago: another change could still land in the same tick of the file clock.
    const std::uint64_t saves = IndexStore::saves();
    Database db(folder.path());
    EXPECT_EQ(ourLookup(db, 5), scanned(db, 5));
    EXPECT_EQ(IndexStore::saves(), saves);
    EXPECT_FALSE(std::filesystem::exists(indexFile(folder)));
}

TEST(IndexFileTest, ADamagedOrForeignFileIsNotUsed)
{
    IndexStore::setFileThreshold(1);
    ScratchFolder folder("sql-index-damaged");
    makeInvoices(folder);
    letTheTableSettle();
    const std::string expected = peerLookup(folder, 11).found;
    const std::string file = indexFile(folder);
    ASSERT_TRUE(std::filesystem::exists(file));
    const auto size = std::filesystem::file_size(file);
    const std::string otherColumn = IndexStore::filePath(folder.file("Facturi.dbf"), 1);

    const struct
    {
        const char *what;
        std::function<void()> damage;
    } cases[] = {
        {"a byte of the index changed", [&] { changeByte(file, size - 3); }},
        {"cut short", [&] { std::filesystem::resize_file(file, size - 12); }},
        {"the index of another column",
         [&] {
             std::filesystem::copy_file(otherColumn, file, std::filesystem::copy_options::overwrite_existing);
         }},
        {"a link to a file elsewhere",
         [&] {
             std::filesystem::remove(file);
             std::filesystem::create_symlink(otherColumn, file);
         }},
    };
    // The index of IDFACT, to be passed off as IDOM's.
    Database db(folder.path());
    IndexStore::setFileThreshold(1);
    ASSERT_EQ(rows(db, "SELECT IDOM FROM Facturi WHERE IDFACT = ?", {std::int64_t{40}}), "10");
    ASSERT_TRUE(std::filesystem::exists(otherColumn));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(file);
        EXPECT_EQ(peerLookup(folder, 11).counts, "built 1 loaded 0");
        c.damage();
        const PeerLookup after = peerLookup(folder, 11);
        EXPECT_EQ(after.found, expected);
        EXPECT_EQ(after.counts, "built 1 loaded 0");
    }
}

// A large index file is read in place, a block at a time: a block damaged since it was written
// is found when a lookup first reads it, and the lookup is answered from the table instead.
TEST(IndexFileTest, ADamagedBlockFoundByALookupIsReadFromTheTable)
{
    IndexStore::setFileThreshold(1);
    ScratchFolder folder("sql-index-blocks");
    DbfTable::create(folder.file("Facturi.dbf"), sqltest::facturiFields());
    {
        auto table = DbfTable::open(folder.file("Facturi.dbf"));
        std::vector<DbfValue> values(sqltest::facturiFields().size(), std::monostate{});
        for (std::int64_t i = 0; i < 20000; ++i) {
            values[0] = i % 30;
            values[1] = i;
            table->append(values);
        }
    }
    letTheTableSettle();
    // Only the index of IDOM: the rows come unordered and are sorted here.
    const auto lookupOnly = [](Database &db, std::int64_t idom) {
        std::vector<std::int64_t> ids;
        auto st = db.prepare("SELECT IDFACT FROM Facturi WHERE IDOM = ?");
        st.bind(1, idom);
        while (st.step())
            ids.push_back(st.toInt(0));
        std::sort(ids.begin(), ids.end());
        std::string found;
        for (const std::int64_t id : ids)
            found += (found.empty() ? "" : ",") + std::to_string(id);
        return found;
    };
    std::string expected;
    {
        Database db(folder.path());
        expected = lookupOnly(db, 7);
        ASSERT_EQ(expected, scanned(db, 7));
    }
    const std::string file = indexFile(folder);
    const auto size = std::filesystem::file_size(file);
    ASSERT_GT(size, 3u * 65536);
    {
        // A byte of every block but the first (which holds the counts) changed.
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        for (std::uint64_t at = size - 5; at > 70000; at -= 65536) {
            f.seekg(static_cast<std::streamoff>(at));
            const char c = static_cast<char>(f.get());
            f.seekp(static_cast<std::streamoff>(at));
            f.put(static_cast<char>(c ^ 0x5a));
        }
    }
    const std::uint64_t loads = IndexStore::loads(), saves = IndexStore::saves();
    {
        Database db(folder.path());
        EXPECT_EQ(lookupOnly(db, 7), expected);
        const std::string last = lookupOnly(db, 29);
        EXPECT_EQ(last, scanned(db, 29));
    }
    EXPECT_EQ(IndexStore::loads(), loads + 1);
    EXPECT_EQ(IndexStore::saves(), saves + 1); // the file is whole again
    Database db(folder.path());
    EXPECT_EQ(lookupOnly(db, 7), expected);
    EXPECT_EQ(IndexStore::loads(), loads + 2);
    EXPECT_EQ(IndexStore::saves(), saves + 1);
}

TEST(IndexFileTest, AReadOnlyFolderIsReadWithoutAFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders";
    IndexStore::setFileThreshold(1);
    ScratchFolder folder("sql-index-readonly");
    makeInvoices(folder);
    letTheTableSettle();
    ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
    const PeerLookup found = peerLookup(folder, 2);
    ::chmod(folder.path().c_str(), 0755);
    Database db(folder.path());
    EXPECT_EQ(found.found, scanned(db, 2));
    EXPECT_EQ(found.counts, "built 1 loaded 0");
    EXPECT_FALSE(std::filesystem::exists(indexFile(folder)));
}

// The invoices' totals by consumer that the period print asks for, kept beside the table.

// 600 invoices of consumers 0 to 29, some of them without a consumer and some without a date.
void makeDatedInvoices(const ScratchFolder &folder)
{
    DbfTable::create(folder.file("Facturi.dbf"), sqltest::facturiFields());
    auto table = DbfTable::open(folder.file("Facturi.dbf"));
    for (std::int64_t i = 0; i < 600; ++i) {
        std::vector<DbfValue> values(sqltest::facturiFields().size(), std::monostate{});
        if (i % 41 != 7)
            values[0] = i % 30;
        values[1] = i;
        values[3] = 0.1 * double(i % 17) + 12.35;
        if (i % 13 != 0)
            values[6] = platform::DbfDate{2016 + int(i % 10), 1 + int(i % 12), 1 + int(i % 28)};
        table->append(values);
    }
}

struct PeerTotals
{
    std::string totals;  // "key rows sum dated first last;..."
    std::string counts;  // "loaded L saved S"
    std::string carried; // "carried C": taken from totals kept at an earlier stamp
};

// The totals by another process, tables of any size keeping them in files.
PeerTotals peerTotals(const ScratchFolder &folder)
{
    std::string out;
    EXPECT_EQ(sqltest::runCommand(shellQuote(peerTool) + " totals " + shellQuote(folder.path()), &out), 0)
        << out;
    PeerTotals lines;
    std::istringstream in(out);
    std::getline(in, lines.totals);
    std::getline(in, lines.counts);
    std::getline(in, lines.carried);
    return lines;
}

// What the totals must be: the grouped statement's own answer, as the peer prints them.
std::string statedTotals(Database &db)
{
    const platform::TotalsRequest request{"IDOM", {{"TOTAL"}}, "DATAF"};
    std::ostringstream out;
    out.precision(17);
    platform::Statement st = db.prepare(platform::TotalsStatement("Facturi", request));
    while (st.step()) {
        const platform::KeyTotals g = platform::TotalsOfRow(st, request);
        out << (g.key ? std::to_string(*g.key) : std::string("-")) << ' ' << g.rows << ' ' << g.sums[0] << ' '
            << g.dated << ' ' << g.first << ' ' << g.last << ';';
    }
    return out.str();
}

std::string totalsFile(const ScratchFolder &folder)
{
    return IndexStore::totalsPath(folder.file("Facturi.dbf"), "IDOM-TOTAL@DATAF");
}

TEST(IndexFileTest, KeptTotalsServeTheNextProcessesUntilTheTableChanges)
{
    ScratchFolder folder("sql-totals-file");
    makeDatedInvoices(folder);
    letTheTableSettle();
    Database db(folder.path());
    const std::string first = statedTotals(db);
    ASSERT_NE(first.find("- "), std::string::npos) << "invoices without a consumer: " << first;

    // The first process reads the table and keeps the totals; the next one loads them.
    const PeerTotals built = peerTotals(folder);
    EXPECT_EQ(built.totals, first);
    EXPECT_EQ(built.counts, "loaded 0 saved 1");
    EXPECT_TRUE(std::filesystem::exists(totalsFile(folder)));
    const PeerTotals loaded = peerTotals(folder);
    EXPECT_EQ(loaded.totals, first);
    EXPECT_EQ(loaded.counts, "loaded 1 saved 0");

    // Another workstation changes an invoice's total, then deletes one: each time the table is read
    // again, and what was changed a moment ago is not kept.
    const char *const changes[] = {"UPDATE Facturi SET TOTAL = 99.99 WHERE IDFACT = 3",
                                   "DELETE FROM Facturi WHERE IDFACT = 4"};
    std::string before = first;
    for (const char *change : changes) {
        SCOPED_TRACE(change);
        std::string out;
        ASSERT_EQ(sqltest::runCommand(shellQuote(dbfsqlTool) + " " + shellQuote(folder.path()) + " " +
                                          shellQuote(change),
                                      &out),
                  0)
            << out;
        const std::string now = statedTotals(db);
        ASSERT_NE(now, before);
        const PeerTotals afterChange = peerTotals(folder);
        EXPECT_EQ(afterChange.totals, now);
        EXPECT_EQ(afterChange.counts, "loaded 0 saved 0");
        before = now;
    }

    if (!python3DbfAvailable())
        GTEST_SKIP() << "python3-dbf is not installed: the change by another dBASE program is not tried";
    // Settled again, a process keeps the new totals; then python3-dbf moves invoice 5 to consumer
    // 7 in place, leaving the header's change counter and the modification time as they were.
    letTheTableSettle();
    EXPECT_EQ(peerTotals(folder).counts, "loaded 0 saved 1");
    EXPECT_EQ(peerTotals(folder).counts, "loaded 1 saved 0");
    python3DbfSetIdom(folder, 5, 7);
    const std::string withFive = statedTotals(db);
    ASSERT_NE(withFive, before);
    const PeerTotals afterPython = peerTotals(folder);
    EXPECT_EQ(afterPython.totals, withFive);
    EXPECT_EQ(afterPython.counts.substr(0, 8), "loaded 0");
}

TEST(IndexFileTest, KeptTotalsAreCarriedAcrossCommitsThatOnlyAppend)
{
    ScratchFolder folder("sql-totals-carried");
    makeDatedInvoices(folder);
    letTheTableSettle();
    // This process's commits are noted, as those of a workstation with a large table.
    IndexStore::setFileThreshold(1);
    Database db(folder.path());
    const auto keepAnew = [&] {
        letTheTableSettle();
        ASSERT_EQ(peerTotals(folder).counts, "loaded 0 saved 1");
    };
    keepAnew();
    const struct
    {
        const char *what;
        const char *change;
        bool carried; // the next process adds the records appended since to the totals kept before
    } cases[] = {
        // Sums of fractions that a double cannot hold: carried on, they must be the very doubles
        // the statement adds up; new consumers come in the keys' order.
        {"invoices appended, of a new consumer, without one, with no date, deleted at once",
         "INSERT INTO Facturi (IDOM, IDFACT, TOTAL, DATAF) VALUES (3, 900, 0.1, '2015-02-03'), "
         "(45, 901, 0.7, '2027-01-01'), (NULL, 902, 1.3, '2020-05-05'), (5, 903, 2.2, NULL), "
         "(6, 904, 99, '2001-01-01'); DELETE FROM Facturi WHERE IDFACT = 904",
         true},
        {"a field the totals do not read changed, an invoice appended",
         "UPDATE Facturi SET NRF = 77 WHERE IDFACT = 10; "
         "INSERT INTO Facturi (IDOM, IDFACT, TOTAL, DATAF) VALUES (7, 905, 3.3, '2026-01-01')",
         true},
        {"an invoice deleted", "DELETE FROM Facturi WHERE IDFACT = 11", false},
        {"a total changed", "UPDATE Facturi SET TOTAL = 1.5 WHERE IDFACT = 12", false},
        {"an invoice moved to another consumer", "UPDATE Facturi SET IDOM = 3 WHERE IDFACT = 13", false},
        {"a date changed", "UPDATE Facturi SET DATAF = '2030-01-01' WHERE IDFACT = 14", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = statedTotals(db);
        // One commit, however many statements.
        platform::Transaction t = db.transaction();
        std::string statements = c.change;
        for (std::size_t end = 0; end != std::string::npos; statements.erase(0, end + 2)) {
            end = statements.find("; ");
            db.execute(statements.substr(0, end));
        }
        t.commit();
        const std::string now = statedTotals(db);
        ASSERT_NE(now, before);
        const PeerTotals next = peerTotals(folder);
        EXPECT_EQ(next.totals, now);
        EXPECT_EQ(next.counts, "loaded 0 saved 0") << "changed a moment ago";
        EXPECT_EQ(next.carried, c.carried ? "carried 1" : "carried 0");
        if (!c.carried)
            keepAnew();
    }

    // A commit between that was not noted (by a process that keeps no notes for a table this
    // small) breaks the chain; settled, the totals carried on are kept at the new stamp.
    ASSERT_EQ(sqltest::runCommand(shellQuote(dbfsqlTool) + " " + shellQuote(folder.path()) + " " +
                                  shellQuote("INSERT INTO Facturi (IDOM, IDFACT, TOTAL) VALUES (1, 950, 1)")),
              0);
    db.execute("INSERT INTO Facturi (IDOM, IDFACT, TOTAL) VALUES (1, 951, 1)");
    EXPECT_EQ(peerTotals(folder).carried, "carried 0");
    keepAnew();
    db.execute("INSERT INTO Facturi (IDOM, IDFACT, TOTAL) VALUES (2, 952, 2.5)");
    letTheTableSettle();
    const PeerTotals settled = peerTotals(folder);
    EXPECT_EQ(settled.totals, statedTotals(db));
    EXPECT_EQ(settled.counts, "loaded 0 saved 1");
    EXPECT_EQ(settled.carried, "carried 1");
    const PeerTotals loaded = peerTotals(folder);
    EXPECT_EQ(loaded.totals, statedTotals(db));
    EXPECT_EQ(loaded.counts, "loaded 1 saved 0");
}

TEST(IndexFileTest, ADamagedOrForeignTotalsFileIsNotUsed)
{
    ScratchFolder folder("sql-totals-damaged");
    makeDatedInvoices(folder);
    letTheTableSettle();
    Database db(folder.path());
    const std::string expected = statedTotals(db);
    ASSERT_EQ(peerTotals(folder).counts, "loaded 0 saved 1");
    const std::string file = totalsFile(folder);
    const auto size = std::filesystem::file_size(file);
    // The totals of another request of the same table, to be passed off as these.
    IndexStore::setFileThreshold(1);
    ASSERT_FALSE(db.keyTotals("Facturi", {"IDOM", {{"IDFACT"}}, ""}).empty());
    const std::string otherRequest = IndexStore::totalsPath(folder.file("Facturi.dbf"), "IDOM-IDFACT");
    ASSERT_TRUE(std::filesystem::exists(otherRequest));
    const std::string kept = folder.file("kept.qkt");
    std::filesystem::copy_file(file, kept);

    const struct
    {
        const char *what;
        std::function<void()> damage;
    } cases[] = {
        {"a byte of a sum changed", [&] { changeByte(file, size - 30); }},
        {"cut short", [&] { std::filesystem::resize_file(file, size - 56); }},
        {"longer than written",
         [&] { std::filesystem::resize_file(file, size + (std::uintmax_t(1) << 30)); }},
        {"the totals of another request",
         [&] {
             std::filesystem::copy_file(otherRequest, file,
                                        std::filesystem::copy_options::overwrite_existing);
         }},
        {"a link to the file as it was written",
         [&] {
             std::filesystem::remove(file);
             std::filesystem::create_symlink(kept, file);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(file);
        std::filesystem::copy_file(kept, file);
        ASSERT_EQ(peerTotals(folder).counts, "loaded 1 saved 0");
        c.damage();
        const PeerTotals after = peerTotals(folder);
        EXPECT_EQ(after.totals, expected);
        EXPECT_EQ(after.counts.substr(0, 8), "loaded 0");
    }
}

} // namespace
