// The commit journal: its format, recovery at open, and the kill -9 test.
#include "platform/dbase/DbfHeader.h"
#include "platform/dbase/DbfJournal.h"
#include "platform/dbase/DbfTable.h"
#include "QueryRows.h"
#include "platform/sql/Database.h"
#include "sql_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

using platform::Database;
using platform::DbfJournal;
using platform::JournalTable;
using sqltest::ScratchFolder;

namespace {

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string query(Database &db, const std::string &sql)
{
    return test_support::QueryRows(db, sql);
}

TEST(JournalTest, SerializesAndRejectsAnythingIncomplete)
{
    std::vector<JournalTable> tables = {
        {"Facturi.dbf", 1234, {{0, std::string("\x03\x7e\x0c\x0c", 4)}, {400, "abc"}}},
        {"/abs/Oameni.dbf", 0, {}}};
    std::string bytes = DbfJournal::serialize(tables);
    std::vector<JournalTable> back;
    ASSERT_TRUE(DbfJournal::parse(bytes, &back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].path, "Facturi.dbf");
    EXPECT_EQ(back[0].originalSize, 1234u);
    ASSERT_EQ(back[0].ranges.size(), 2u);
    EXPECT_EQ(back[0].ranges[0].bytes, std::string("\x03\x7e\x0c\x0c", 4));
    EXPECT_EQ(back[0].ranges[1].offset, 400u);
    EXPECT_EQ(back[1].path, "/abs/Oameni.dbf");

    // Every cut-short prefix (a crash while writing it) and every flipped byte is refused.
    for (size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(DbfJournal::parse(bytes.substr(0, length), &back)) << length;
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::string damaged = bytes;
        damaged[i] = static_cast<char>(damaged[i] ^ 0x40);
        EXPECT_FALSE(DbfJournal::parse(damaged, &back)) << i;
    }
}

TEST(JournalTest, OpeningAFolderPlaysBackACompleteJournal)
{
    ScratchFolder folder("sql-journal");
    platform::DbfTable::create(folder.file("T.dbf"), {sqltest::field("A", 'N', 5)});
    {
        Database db(folder.path());
        db.execute("INSERT INTO T VALUES (1), (2)");
    }
    const std::string before = readFile(folder.file("T.dbf"));
    {
        Database db(folder.path());
        db.execute("INSERT INTO T VALUES (3)");
        db.execute("UPDATE T SET A = 9 WHERE A = 1");
    }
    const std::string after = readFile(folder.file("T.dbf"));
    ASSERT_NE(before, after);

    // A journal as a commit would have left it when the process died after applying.
    std::vector<JournalTable> journal = {{"T.dbf", before.size(), {{0, before.substr(0, 32)}}}};
    const size_t firstRecord = after.size() - 1 - 3 * 6;
    journal[0].ranges.push_back({firstRecord, before.substr(firstRecord)});
    writeFile(folder.file(DbfJournal::fileName), DbfJournal::serialize(journal));
    {
        Database db(folder.path());
        EXPECT_EQ(query(db, "SELECT A FROM T"), "1;2;");
    }
    // Every byte as before but the change counter, which moves past the one of the commit so
    // that no reader takes the rolled-back file for one it has seen.
    const std::string rolledBack = readFile(folder.file("T.dbf"));
    const std::uint32_t committedCounter = platform::readLittleEndian32(after.data() + 16);
    ASSERT_GT(committedCounter, platform::readLittleEndian32(before.data() + 16));
    std::string expected = before;
    platform::putLittleEndian32(expected.data() + 16, committedCounter + 1);
    EXPECT_EQ(rolledBack, expected);
    EXPECT_FALSE(std::filesystem::exists(folder.file(DbfJournal::fileName)));

    // A journal cut short is dropped without touching the tables.
    std::string bytes = DbfJournal::serialize({{"T.dbf", 10, {{0, "xxxxxxxxxx"}}}});
    writeFile(folder.file(DbfJournal::fileName), bytes.substr(0, bytes.size() - 3));
    {
        Database db(folder.path());
        EXPECT_EQ(query(db, "SELECT A FROM T"), "1;2;");
    }
    EXPECT_EQ(readFile(folder.file("T.dbf")), rolledBack);
    EXPECT_FALSE(std::filesystem::exists(folder.file(DbfJournal::fileName)));
}

// A journal is read from the data folder, where a backup archive, a remote restore or anyone
// with write access to the share may have put it. Recovery must never write outside the
// folder, nor into anything of it but its tables: such a journal is refused whole, stays
// in place for a person to look at, and every file stays as it was.
TEST(JournalTest, AJournalNamingAnythingButATableOfTheFolderIsRefusedAndKept)
{
    ScratchFolder folder("sql-journal-hostile");
    ScratchFolder outside("sql-journal-victim");
    platform::DbfTable::create(folder.file("T.dbf"), {sqltest::field("A", 'N', 5)});
    {
        Database db(folder.path());
        db.execute("INSERT INTO T VALUES (1)");
    }
    const std::string table = readFile(folder.file("T.dbf"));
    const std::string victim = outside.file("victim.dbf");
    const std::string precious = "precious bytes of another file";
    writeFile(victim, precious);
    writeFile(folder.file("Ixo.i"), "[INDEX]\r\nIDOM=5\r\n");
    ASSERT_EQ(::symlink(victim.c_str(), folder.file("Link.dbf").c_str()), 0);
    ASSERT_EQ(::symlink(victim.c_str(), folder.file("IXO.I").c_str()), 0);
    ASSERT_EQ(::link(victim.c_str(), folder.file("Hard.dbf").c_str()), 0);
    std::filesystem::create_directory(folder.file("Dosar.dbf"));
    ASSERT_EQ(::mkfifo(folder.file("Fifo.dbf").c_str(), 0600), 0);
    const std::string outsideName = std::filesystem::path(outside.path()).filename().string();

    struct Case
    {
        std::string name;
        const char *why;
    };
    const Case cases[] = {
        {victim, "numele nu este al unei tabele din dosar"},
        {"../" + outsideName + "/victim.dbf", "numele nu este al unei tabele din dosar"},
        {"..\\" + outsideName + "\\victim.dbf", "numele nu este al unei tabele din dosar"},
        {"Setari.ini", "numele nu este al unei tabele din dosar"},
        // The settings file may be put back as a whole, from its whole old content only.
        {"Ixo.i", "nu este scris intreg in jurnal"},
        {"IXO.I", "este o legatura catre alt fisier"},
        {"Link.dbf", "este o legatura catre alt fisier"},
        {"Hard.dbf", "are si alte nume (legatura fizica)"},
        {"Dosar.dbf", "nu este un fisier obisnuit"},
        {"Fifo.dbf", "nu este un fisier obisnuit"},
        {"Lipsa.dbf", "nu poate fi deschis: dosarul sau fisierul nu exista"},
    };
    const std::string journalPath = folder.file(DbfJournal::fileName);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The table's own entry comes first: it must not be played back either.
        const std::vector<JournalTable> journal = {{"T.dbf", 3, {{0, "XYZ"}}}, {c.name, 5, {{1, "EVIL"}}}};
        const std::string bytes = DbfJournal::serialize(journal);
        writeFile(journalPath, bytes);
        try {
            Database db(folder.path());
            query(db, "SELECT count(*) FROM T");
            ADD_FAILURE() << "the journal was accepted";
        } catch (const std::exception &e) {
            const std::string text = e.what();
            EXPECT_NE(text.find("Jurnalul " + journalPath), std::string::npos) << text;
            EXPECT_NE(text.find(c.why), std::string::npos) << text;
        }
        EXPECT_EQ(readFile(victim), precious);
        EXPECT_EQ(readFile(folder.file("T.dbf")), table);
        EXPECT_EQ(readFile(folder.file("Ixo.i")), "[INDEX]\r\nIDOM=5\r\n");
        EXPECT_EQ(readFile(journalPath), bytes);
    }
    // Once a person has taken the journal away the folder opens as before.
    std::filesystem::remove(journalPath);
    Database db(folder.path());
    EXPECT_EQ(query(db, "SELECT A FROM T"), "1;");
}

// The size kAbsent stands for a settings file that did not exist; on a table it would have the
// playback write the ranges and then fail to cut the file to that length, with the table
// already changed. A table entry is refused unless its old length is one a file can have and
// every range lies inside it, before any table of the journal is touched.
TEST(JournalTest, ATableEntryWithALengthNoCommitWritesIsRefusedBeforeAnyWrite)
{
    ScratchFolder folder("sql-journal-sizes");
    platform::DbfTable::create(folder.file("T.dbf"), {sqltest::field("A", 'N', 5)});
    platform::DbfTable::create(folder.file("U.dbf"), {sqltest::field("B", 'N', 5)});
    {
        Database db(folder.path());
        db.execute("INSERT INTO T VALUES (1)");
        db.execute("INSERT INTO U VALUES (2)");
    }
    const std::string t = readFile(folder.file("T.dbf"));
    const std::string u = readFile(folder.file("U.dbf"));
    const JournalTable wellFormed{"T.dbf", t.size(), {{0, t.substr(0, 8)}}};
    const JournalTable cases[] = {
        {"U.dbf", DbfJournal::kAbsent, {{0, "EVIL"}}},  {"U.dbf", DbfJournal::kAbsent, {}},
        {"U.dbf", std::uint64_t(1) << 63, {}},          {"U.dbf", u.size(), {{u.size() - 2, "EVIL"}}},
        {"U.dbf", u.size(), {{u.size() + 10, "EVIL"}}}, {"U.dbf", 0, {{0, "E"}}},
    };
    const std::string journalPath = folder.file(DbfJournal::fileName);
    for (const JournalTable &c : cases) {
        SCOPED_TRACE(std::to_string(c.originalSize) + " " +
                     (c.ranges.empty() ? std::string("-") : std::to_string(c.ranges.front().offset)));
        const std::string bytes = DbfJournal::serialize({wellFormed, c});
        writeFile(journalPath, bytes);
        try {
            Database db(folder.path());
            ADD_FAILURE() << "the journal was accepted";
        } catch (const std::exception &e) {
            EXPECT_NE(std::string(e.what()).find("\"U.dbf\", care nu este scris intreg in jurnal"),
                      std::string::npos)
                << e.what();
        }
        EXPECT_EQ(readFile(folder.file("T.dbf")), t);
        EXPECT_EQ(readFile(folder.file("U.dbf")), u);
        EXPECT_EQ(readFile(journalPath), bytes);
    }
    std::filesystem::remove(journalPath);
    Database db(folder.path());
    EXPECT_EQ(query(db, "SELECT A FROM T"), "1;");
}

// A commit that moves counters carries the settings file's whole old content: played back, it
// is the old file byte for byte (or no file, when there was none), and the checked writer's
// temporary that the dead commit left beside it is gone.
TEST(JournalTest, PlayingBackPutsTheSettingsFileBackWhole)
{
    ScratchFolder folder("sql-journal-settings");
    platform::DbfTable::create(folder.file("T.dbf"), {sqltest::field("A", 'N', 5)});
    const std::string table = readFile(folder.file("T.dbf"));
    const std::string oldSettings = "[INDEX]\r\nIDCHIT=7\r\n";
    struct Case
    {
        const char *name;
        bool existed;
    };
    for (const Case c : {Case{"Ixo.i", true}, Case{"IXO.I", true}, Case{"Ixo.i", false}}) {
        SCOPED_TRACE(std::string(c.name) + (c.existed ? "" : " (new)"));
        writeFile(folder.file(c.name), "[INDEX]\r\nIDCHIT=8\r\n");
        writeFile(folder.file(std::string(c.name) + ".~ab12cd.tmp"), "[INDEX]\r\nIDCHIT=9");
        writeFile(folder.file("Ixo.i.keep"), "not a temporary");
        JournalTable settings{c.name, DbfJournal::kAbsent, {}};
        if (c.existed)
            settings = {c.name, oldSettings.size(), {{0, oldSettings}}};
        // The table was written too: the journal holds its old header.
        const std::vector<JournalTable> journal = {{"T.dbf", table.size(), {{0, table.substr(0, 32)}}}, settings};
        writeFile(folder.file(DbfJournal::fileName), DbfJournal::serialize(journal));
        {
            Database db(folder.path());
            EXPECT_EQ(query(db, "SELECT COUNT(*) FROM T"), "0;");
        }
        EXPECT_EQ(std::filesystem::exists(folder.file(c.name)), c.existed);
        if (c.existed)
            EXPECT_EQ(readFile(folder.file(c.name)), oldSettings);
        EXPECT_FALSE(std::filesystem::exists(folder.file(std::string(c.name) + ".~ab12cd.tmp")));
        EXPECT_TRUE(std::filesystem::exists(folder.file("Ixo.i.keep")));
        EXPECT_FALSE(std::filesystem::exists(folder.file(DbfJournal::fileName)));
        std::filesystem::remove(folder.file(c.name));
    }
}

TEST(JournalTest, TableNamesAJournalMayHold)
{
    for (const char *name : {"Facturi.dbf", "CONTURI.DBF", "a.Dbf", "Tmp 1.dbf", "\xe2\xe3.dbf"})
        EXPECT_TRUE(DbfJournal::isTableName(name)) << name;
    for (const char *name : {"", ".dbf", "Ixo.i", "quenta.journal", "/tmp/x.dbf", "../x.dbf", "a/b.dbf",
                             "a\\b.dbf", "C:x.dbf", "x.dbf\n", "x\x01.dbf", "x.dbf.bak", "..", "."})
        EXPECT_FALSE(DbfJournal::isTableName(name)) << name;
    for (const char *name : {"Ixo.i", "IXO.I", "ixo.I"})
        EXPECT_TRUE(DbfJournal::isWholeFileName(name)) << name;
    for (const char *name : {"Ixo.ini", "Ixo.i.lck", "../Ixo.i", "Facturi.dbf", "quenta.lock", "Ixo.i "})
        EXPECT_FALSE(DbfJournal::isWholeFileName(name)) << name;
}

struct Generation
{
    long long gen = -1;
    long long count = 0;
};

// Every table must be wholly at one generation: same GEN on every record, the record count and
// the sums that generation implies, and the three tables at the same generation.
Generation checkConsistent(Database &db, const std::string &table)
{
    platform::Statement st =
        db.prepare("SELECT COUNT(*), MIN(GEN), MAX(GEN), SUM(ID), SUM(SUMA) FROM " + table);
    EXPECT_TRUE(st.step());
    Generation g;
    g.count = st.toInt(0);
    g.gen = st.toInt(1);
    EXPECT_EQ(st.toInt(1), st.toInt(2)) << table << " mixes generations";
    EXPECT_EQ(g.count, 200 + 50 * g.gen) << table;
    EXPECT_EQ(st.toInt(3), g.count * (g.count + 1) / 2) << table;
    return g;
}

TEST(JournalTest, KilledCommitsLeaveEveryTableAllOldOrAllNew)
{
    ScratchFolder folder("sql-crash");
    // A rollback waits for the scanner's reads to drain; on a loaded machine that can take
    // longer than a workstation's usual patience.
    const std::chrono::seconds patience(120);
    {
        Database db(folder.path(), patience);
        for (const char *name : {"Unu", "Doi", "Trei"}) {
            db.createTable(name, {sqltest::field("ID", 'N', 10), sqltest::field("GEN", 'N', 10),
                                  sqltest::field("SUMA", 'N', 12, 2), sqltest::field("NUME", 'C', 30)});
            auto t = db.transaction();
            for (int id = 1; id <= 200; ++id)
                db.execute("INSERT INTO " + std::string(name) + " VALUES (?, 0, 0, 'Început')",
                           {std::int64_t{id}});
            t.commit();
        }
    }
    std::mt19937 random(20240601);
    std::uniform_int_distribution<int> delay(0, 250);
    long long lastGeneration = 0;
    int recovered = 0;
    int witnessed = 0;
    // A workstation open across the kills: when it next writes, the dead peer's half commit is
    // rolled back first, never made permanent beside its own change.
    Database witness(folder.path(), patience);
    witness.createTable("Martor", {sqltest::field("ID", 'N', 10)});
    // And one reading all along, whose scans must never see a half commit nor die of a signal.
    const std::string scannerOut = folder.file("scans.txt");
    const std::string scanner = std::string(QUENTA_PEER) + " scan " + sqltest::shellQuote(folder.path()) +
                                " Unu 3600 > " + sqltest::shellQuote(scannerOut);
    FILE *scanning = ::popen(("exec " + scanner).c_str(), "w");
    ASSERT_NE(scanning, nullptr);
    for (int round = 0; round < 30; ++round) {
        const std::string child = QUENTA_CRASH_CHILD;
        const std::string dir = folder.path();
        char *args[] = {const_cast<char *>(child.c_str()), const_cast<char *>(dir.c_str()), nullptr};
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, child.c_str(), &actions, nullptr, args, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        // Paced by the child's progress, not by the clock, so a slow machine still sees kills
        // land inside commits: wait until it is open and has finished 0-2 commits, then let it
        // run a random while into the next one.
        char signal = 0;
        ASSERT_EQ(::read(pipeFds[0], &signal, 1), 1) << "the child did not start";
        for (int commits = round % 3; commits > 0; --commits)
            ASSERT_EQ(::read(pipeFds[0], &signal, 1), 1) << "the child stopped committing";
        if (round % 2 == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
        } else {
            // Every other kill aims at the apply itself: once the journal is there, the tables
            // are being written.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!std::filesystem::exists(folder.file(DbfJournal::fileName)) &&
                   std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            std::this_thread::sleep_for(std::chrono::microseconds(delay(random) * 4));
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(pipeFds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own: status " << status;

        if (std::filesystem::exists(folder.file(DbfJournal::fileName))) {
            ++recovered;
            if (recovered % 2 == 1) {
                auto t = witness.transaction();
                witness.execute("INSERT INTO Martor (ID) VALUES (?)", {std::int64_t{round}});
                t.commit();
                ++witnessed;
                EXPECT_FALSE(std::filesystem::exists(folder.file(DbfJournal::fileName)));
            }
        }
        Database db(folder.path(), patience);
        Generation unu = checkConsistent(db, "Unu");
        Generation doi = checkConsistent(db, "Doi");
        Generation trei = checkConsistent(db, "Trei");
        EXPECT_EQ(unu.gen, doi.gen);
        EXPECT_EQ(unu.gen, trei.gen);
        EXPECT_GE(unu.gen, lastGeneration);
        lastGeneration = unu.gen;

        // An independent reader agrees on every file.
        std::string out;
        std::string script = "import dbfread,sys\n"
                             "for n in sys.argv[1:]:\n"
                             "    t = dbfread.DBF(n, encoding='cp1250')\n"
                             "    rs = list(t)\n"
                             "    print(len(rs), min(r['GEN'] for r in rs), max(r['GEN'] for r in rs))\n";
        ASSERT_EQ(sqltest::runCommand("/usr/bin/python3 -c " + sqltest::shellQuote(script) + " " +
                                          sqltest::shellQuote(db.tablePath("Unu")) + " " +
                                          sqltest::shellQuote(db.tablePath("Doi")) + " " +
                                          sqltest::shellQuote(db.tablePath("Trei")),
                                      &out),
                  0);
        std::string line =
            std::to_string(unu.count) + " " + std::to_string(unu.gen) + " " + std::to_string(unu.gen) + "\n";
        EXPECT_EQ(out, line + line + line);
        if (::testing::Test::HasFailure())
            break;
    }
    EXPECT_GT(lastGeneration, 0) << "no commit completed in 30 rounds";
    EXPECT_GT(recovered, 0) << "no kill landed inside a commit";
    EXPECT_GT(witness.rollbacksOfOthers(), 0) << "the witness never rolled a peer back";
    {
        Database db(folder.path(), patience);
        EXPECT_EQ(sqltest::rows(db, "SELECT COUNT(*) FROM Martor"), std::to_string(witnessed));
    }
    // Closing its input stops the scanner; it must end on its own, not by a signal.
    const int scannerStatus = ::pclose(scanning);
    EXPECT_TRUE(WIFEXITED(scannerStatus) && WEXITSTATUS(scannerStatus) == 0) << "status " << scannerStatus;
    std::ifstream scans(scannerOut);
    std::string line;
    int seen = 0;
    while (std::getline(scans, line)) {
        long long count = 0, low = 0, high = 0, sum = 0;
        if (std::sscanf(line.c_str(), "%lld %lld %lld %lld", &count, &low, &high, &sum) != 4) {
            ADD_FAILURE() << "scan failed: " << line;
            continue;
        }
        ++seen;
        EXPECT_EQ(low, high) << "a scan saw two generations: " << line;
        EXPECT_EQ(count, 200 + 50 * low) << line;
        EXPECT_EQ(sum, count * (count + 1) / 2) << line;
    }
    EXPECT_GT(seen, 0);
    std::printf("crash test: %lld generations committed, %d journals rolled back\n", lastGeneration,
                recovered);
}

} // namespace
