// Table creation, every upgrade step on older layouts, an interrupted upgrade
// completed by the next start, and packing beside another workstation.
#include "FrameTest.h"

#include "frame/core/Schema.h"
#include "frame/core/Services.h"
#include "frame/core/Templates.h"
#include "platform/dbase/DbfTable.h"
#include "platform/sql/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

using namespace frame;
using platform::DbfField;
using platform::DbfValue;

namespace {

// QProcess wants an application object.
class CoreApplication : public ::testing::Environment
{
public:
    // QCoreApplication keeps references to argc and argv for its whole life, so they are static
    // here; plain locals would dangle as soon as this method returns.
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "Schema_test";
        static char *argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { app.reset(); }
    std::unique_ptr<QCoreApplication> app;
};
// googletest takes ownership of the environment and runs its SetUp before the first test. The
// variable exists so that the registration runs during static initialisation, ahead of
// RUN_ALL_TESTS.
[[maybe_unused]] ::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new CoreApplication);

// The length of a numeric field is its full width in characters, decimals included, as dBASE
// counts it.
DbfField N(const char *name, int length, int decimals = 0)
{
    return {name, 'N', length, decimals};
}
DbfField C(const char *name, int length)
{
    return {name, 'C', length, 0};
}
// A date takes no length argument because dBASE stores it as eight characters, YYYYMMDD.
DbfField D(const char *name)
{
    return {name, 'D', 8, 0};
}

// Another workstation: a frame_test_worker process, ended by closing its input.
class Workstation
{
public:
    Workstation(const QString &command, const QString &path)
    {
        process.start(QStringLiteral(FRAME_TEST_WORKER), {command, path});
        // A program that does not start, a timeout or any other first line leaves ready false, and
        // the constructor does not throw. Tests therefore assert ready before they rely on the
        // lock or connection; otherwise a refusal would be tested with nobody in the way.
        ready = process.waitForReadyRead(10000) && process.readLine().trimmed() == "ready";
    }
    // A worker still running ten seconds after its input closes is killed. The wait after that
    // lets the process go before the scope ends, so the next stage of a test does not meet its
    // locks.
    ~Workstation()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(10000))
            process.kill();
        process.waitForFinished();
    }
    QProcess process;
    bool ready = false;
};

// Holds the folders of one test and opens nothing by itself, so a test can lay down old tables and
// settings before the first open(). Services objects built one after another on the same folders
// play successive program starts.
class SchemaTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        folders = makeFolders();
    }
    std::unique_ptr<Services> open() { return std::make_unique<Services>(folders, "PC - test"); }
    // Creates the file, then appends the rows through a separate open. Rows may be shorter than
    // the field list: each is copied and resized, and the missing trailing values become default
    // DbfValue objects. A Facturi row of two values, for example, is padded to its fifteen fields.
    void table(const char *file, const std::vector<DbfField> &fields,
               const std::vector<std::vector<DbfValue>> &rows)
    {
        const std::string path = (folders.DataFolder + "/" + file).toStdString();
        platform::DbfTable::create(path, fields);
        auto t = platform::DbfTable::open(path);
        for (auto row : rows) {
            row.resize(fields.size());
            t->append(row);
        }
    }
    // A data folder as version 1.00 left it: every column step and every version step pending.
    void oldFolder()
    {
        // Three consumers with TIP 0, 1 and 2, whose shares separate the cases of the person
        // count: 3.0 is ignored for the flat rate, 2.5 sits on the rounding boundary and 1.49 just
        // under one. CISERIA, CINR, CANAL, NRPERS and the contract and stop columns are absent.
        table(
            "Oameni.dbf",
            {N("IDOM", 10), C("LOC", 32), C("ROL", 9), C("ADRESA", 40), C("NUMEP", 40), C("CNP", 13),
             N("TIP", 6), C("SERIEC", 40), N("IDX", 10), N("COTA", 10, 2), N("REST", 10, 2)},
            {{std::int64_t{1}, "Sat", "1", "", "Pop Ion", "", std::int64_t{0}, "", std::int64_t{0}, 3.0, 0.0},
             {std::int64_t{2}, "Sat", "2", "", "Ene Ana", "", std::int64_t{1}, "", std::int64_t{0}, 2.5, 0.0},
             {std::int64_t{3}, "Sat", "3", "", "Bloc A", "", std::int64_t{2}, "", std::int64_t{0}, 1.49,
              0.0}});
        // ABONAMENT and NRLUNI are absent. IDOM 1 and 2 refer to the consumers above, so a shift
        // of consumer ids has to move these rows with them.
        table("Facturi.dbf",
              {N("IDOM", 10), N("IDFACT", 10), N("IDDIS", 10), N("CONSUMA", 10, 2), N("PIERDERE", 10, 2),
               N("PRETUA", 10, 2), N("PRETUC", 10, 2), N("TOTAL", 10, 2), C("SERIEF", 24), N("NRF", 12),
               D("DATAF"), N("IDX0", 10), N("IDX1", 10), C("OBS1", 160), C("OBS2", 160)},
              {{std::int64_t{1}, std::int64_t{1}}, {std::int64_t{2}, std::int64_t{2}}});
        table("Distrib.dbf",
              {N("IDDIS", 10), C("LOC", 32), C("NUMEP", 40), C("ROL", 9), C("SERIEC", 40), N("TIP", 6),
               N("CONSUM", 10, 2), N("PIERDERE", 10, 2), D("DATAF"), C("SERIEF", 24), N("NRF", 12)},
              {{std::int64_t{1}}});
        // The receipt belongs to consumer 2 and has no TIP, PENAL or RESTANTA column.
        table("Chitante.dbf",
              {N("IDOM", 10), N("IDCHIT", 10), N("NRC", 12), C("SERIEC", 24), D("DATAC"), C("PLATITOR", 24),
               N("SUMA", 10, 2)},
              {{std::int64_t{2}, std::int64_t{1}, std::int64_t{5}, "A", platform::DbfDate{2004, 3, 1}, "Ana",
                9.5}});
        // One SUMA column stands where the current layout has INCASAT and PLATIT.
        table("Plati.dbf",
              {N("IDRC", 10), D("DATAR"), C("DOCJUS", 24), C("SERIE", 24), N("NR", 12), C("REPREZ", 60),
               N("SUMA", 10, 2)},
              {{std::int64_t{1}, platform::DbfDate{2004, 3, 2}, "", "", std::int64_t{1}, "Motorina", 12.5},
               {std::int64_t{2}, platform::DbfDate{2004, 3, 3}, "", "", std::int64_t{2}, "Hartie", 7.0}});
        // IDOM=4 is the next id to give out, one past the three consumers above. There is no
        // UPGRADEPAS entry, so no step counts as done.
        writeFile(folders.DataFolder + "/Ixo.i", "[CONST]\r\nUPGRADEV=100\r\n[INDEX]\r\nIDOM=4\r\n");
    }
    // Reads the first column of each row as text. NULL becomes the word NULL, so an expected empty
    // string also proves that the column was filled. The queries carry no ORDER BY, so the
    // expected lists follow the order in which the rows were appended.
    std::vector<std::string> column(platform::Database &db, const std::string &sql)
    {
        std::vector<std::string> values;
        platform::Statement s = db.prepare(sql);
        while (s.step())
            values.push_back(s.isNull(0) ? "NULL" : s.toText(0));
        return values;
    }
    // Builds a new store for each call, so the value comes from the shared settings file and not
    // from anything the Services under test may hold in memory.
    QString constValue(const char *key)
    {
        return SettingsStore(folders.DataFolder, folders.LocalDataFolder).ReadSharedIni("CONST", key);
    }

    Folders folders;
};

using Strings = std::vector<std::string>;

TEST_F(SchemaTest, AnEmptyFolderGetsTheEightTablesInTheirLayoutsAndEveryVersionStep)
{
    auto services = open();
    // The tables have to exist before the steps run, and the folder starts empty. It has no
    // UPGRADEV either, so a new folder goes through the version steps just as an old one does.
    CreateDatabase(services->db());
    // The sewerage step saves the settings as the administration form does: no company name yet.
    const SaveOutcome save = UpgradeSchema(*services, home);
    // A refused save does not stop the upgrade: the outcome goes back to the caller while the
    // later steps still run, as the 263 checked below shows.
    EXPECT_EQ(save.field, CompanyField::DenumSoc);
    EXPECT_EQ(save.message, "Nu ati scris denumirea Unitatii!");

    // Names are compared with their case; Conturi.DBF is the one with an upper-case extension.
    const QStringList files = QDir(folders.DataFolder).entryList({"*.dbf", "*.DBF"}, QDir::Files, QDir::Name);
    EXPECT_EQ(files, QStringList({"Chitante.dbf", "Conturi.DBF", "Distrib.dbf", "Facturi.dbf", "Furniz.dbf",
                                  "Log.dbf", "Oameni.dbf", "Plati.dbf"}));
    // The layouts as another dBASE reader sees them.
    QProcess python;
    // Reading through the Python module dbfread shows a mistake that this program's own writer and
    // reader might share. Each file prints one line in argument order, so the arguments and the
    // expected text must keep the same order. The test needs python3 at this path with dbfread
    // installed.
    python.start(
        "/usr/bin/python3",
        {"-c",
         "import dbfread,sys\n"
         "for f in sys.argv[1:]:\n"
         "  t=dbfread.DBF(f)\n"
         "  print(f.split('/')[-1]+':'+','.join('%s %s(%d,%d)'%(x.name,x.type,x.length,x.decimal_count)"
         " for x in t.fields))",
         folders.DataFolder + "/Log.dbf", folders.DataFolder + "/Oameni.dbf",
         folders.DataFolder + "/Facturi.dbf", folders.DataFolder + "/Furniz.dbf",
         folders.DataFolder + "/Plati.dbf", folders.DataFolder + "/Chitante.dbf",
         folders.DataFolder + "/Distrib.dbf", folders.DataFolder + "/Conturi.DBF"});
    ASSERT_TRUE(python.waitForFinished(30000));
    // Standard error goes into the failure message, so a missing module can be told apart from a
    // wrong layout.
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QString expected =
        "Log.dbf:IDLOG N(10,0),DATAL D(8,0),ORA C(12,0),ACTIUNE C(120,0),UTILIZATOR C(16,0)\n"
        "Oameni.dbf:IDOM N(10,0),LOC C(32,0),ROL C(9,0),ADRESA C(40,0),NUMEP C(40,0),CNP C(13,0),CISERIA "
        "C(4,0),"
        "CINR C(10,0),TIP N(6,0),SERIEC C(40,0),IDX N(10,0),COTA N(10,2),NRPERS N(6,0),CANAL C(2,0),REST "
        "N(10,2),"
        "CONNR C(16,0),CONDATA D(8,0),CSTOP C(1,0),CDATASTOP D(8,0)\n"
        "Facturi.dbf:IDOM N(10,0),IDFACT N(10,0),IDDIS N(10,0),CONSUMA N(10,2),PIERDERE N(10,2),PRETUA "
        "N(10,2),"
        "PRETUC N(10,2),ABONAMENT N(10,2),TOTAL N(10,2),NRLUNI N(6,2),SERIEF C(24,0),NRF N(12,0),DATAF "
        "D(8,0),"
        "IDX0 N(10,0),IDX1 N(10,0),OBS1 C(160,0),OBS2 C(160,0)\n"
        "Furniz.dbf:IDFF N(10,0),SERIEF C(24,0),NRF N(12,0),DATAF D(8,0),NUME C(60,0),CUI C(16,0),ADRESA "
        "C(100,0),"
        "BAZA N(10,2),TVA N(10,2),TVAP N(6,0),TOTAL N(10,2),OBS C(120,0)\n"
        "Plati.dbf:IDRC N(10,0),DATAR D(8,0),DOCJUS C(24,0),SERIE C(24,0),NR N(12,0),REPREZ C(60,0),"
        "INCASAT N(10,2),PLATIT N(10,2)\n"
        "Chitante.dbf:IDOM N(10,0),IDCHIT N(10,0),TIP C(1,0),NRC N(12,0),SERIEC C(24,0),DATAC D(8,0),"
        "PLATITOR C(24,0),PENAL N(10,2),SUMA N(10,2),RESTANTA N(10,2)\n"
        "Distrib.dbf:IDDIS N(10,0),LOC C(32,0),NUMEP C(40,0),ROL C(9,0),SERIEC C(40,0),TIP N(6,0),CONSUM "
        "N(10,2),"
        "PIERDERE N(10,2),NRLUNI N(6,2),DATAF D(8,0),SERIEF C(24,0),NRF N(12,0)\n"
        "Conturi.DBF:IDCONT N(10,0),CONT C(24,0),BANCA C(80,0)\n";
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()), expected);

    EXPECT_EQ(constValue("UPGRADEV"), "263");
    // The step counter is empty again once the upgrade is complete; it holds a number while one is
    // unfinished.
    EXPECT_EQ(constValue("UPGRADEPAS"), "");
    // An absent counter reads 1, and the shift moves it to 2 even though there is no consumer to
    // renumber.
    EXPECT_EQ(services->settings().ReadIndex("IDOM"), 2); // step 7 dropped one id
    EXPECT_EQ(constValue("CANALMC"), "DA");               // step 14 with no fixed sewerage price
    EXPECT_EQ(constValue("CANALFIX"), "NU");

    // A second start changes nothing.
    const QByteArray settings = readFile(folders.DataFolder + "/Ixo.i");
    CreateDatabase(services->db());
    // The company name is still missing, yet this outcome is ok: with 263 recorded, the save that
    // reported it is not repeated. The settings are compared byte for byte, so even a rewrite in
    // another format would fail.
    EXPECT_TRUE(UpgradeSchema(*services, home).ok());
    EXPECT_EQ(readFile(folders.DataFolder + "/Ixo.i"), settings);
}

TEST_F(SchemaTest, EveryStepBringsAnOlderLayoutUpToDate)
{
    oldFolder();
    // Both files hold old text, so the template steps are seen to overwrite a file that is already
    // there.
    writeFile(folders.DataFolder + "/JurnalV.xls", "jurnal vechi");
    writeFile(folders.DataFolder + "/ListaChit.xls", "lista veche");
    // Replaces the settings laid down by oldFolder to add CANALFIX=DA, the opposite of the empty
    // folder's case, where step 14 chose CANALMC.
    writeFile(folders.DataFolder + "/Ixo.i",
              "[CONST]\r\nUPGRADEV=100\r\nCANALFIX=DA\r\n[INDEX]\r\nIDOM=4\r\n");
    auto services = open();
    CreateDatabase(services->db());
    UpgradeSchema(*services, home);
    platform::Database &db = services->db();

    // Joining with || gives NULL if either side is NULL, so this text proves that both new columns
    // were filled with zero in the existing rows.
    EXPECT_EQ(column(db, "SELECT NRLUNI || '/' || ABONAMENT FROM Facturi"), Strings({"0.0/0.0", "0.0/0.0"}));
    EXPECT_EQ(column(db, "SELECT NRLUNI FROM Distrib"), Strings({"0.0"}));
    EXPECT_EQ(column(db, "SELECT CANAL FROM Oameni"), Strings({"DA", "DA", "DA"}));
    // The old receipt gets zero for PENAL and RESTANTA, and C for TIP.
    EXPECT_EQ(column(db, "SELECT PENAL || TIP || RESTANTA FROM Chitante"), Strings({"0.0C0.0"}));
    // Step 7: consumer ids up by one in the three tables, one id dropped from the counter.
    EXPECT_EQ(column(db, "SELECT IDOM FROM Oameni"), Strings({"2", "3", "4"}));
    EXPECT_EQ(column(db, "SELECT IDOM FROM Facturi"), Strings({"2", "3"}));
    EXPECT_EQ(column(db, "SELECT IDOM FROM Chitante"), Strings({"3"}));
    // Ids 1 to 3 became 2 to 4, so the next free one moves from 4 to 5; left at 4, it would be
    // given out twice.
    EXPECT_EQ(services->settings().ReadIndex("IDOM"), 5);
    // Step 8: the old amounts are what was paid; nothing received; SUMA gone.
    EXPECT_EQ(column(db, "SELECT PLATIT || '/' || INCASAT FROM Plati"), Strings({"12.5/0.0", "7.0/0.0"}));
    platform::Statement plati = db.prepare("SELECT * FROM Plati");
    // Column names are known once the statement is prepared, so no step() is needed.
    for (int i = 0; i < plati.columnCount(); ++i)
        EXPECT_NE(plati.columnName(i), "SUMA");
    // Steps 9, 10, 17.
    EXPECT_EQ(column(db, "SELECT CONDATA || '/' || CDATASTOP FROM Oameni"),
              Strings(3, "1900-01-01/1900-01-01"));
    EXPECT_EQ(column(db, "SELECT CISERIA || CINR FROM Oameni"), Strings(3, ""));
    // Step 15: flat rate 1 person, metered ones their share stored half away from zero.
    EXPECT_EQ(column(db, "SELECT NRPERS FROM Oameni"), Strings({"1", "3", "1"}));
    // Step 14 with the old fixed sewerage flag.
    EXPECT_EQ(constValue("CANALFIX"), "DA");
    EXPECT_EQ(constValue("CANALMC"), "NU");
    // Steps 11 and 16 put back the templates this build carries.
    EXPECT_EQ(readFile(folders.DataFolder + "/JurnalV.xls"), "jurnal din program");
    EXPECT_EQ(readFile(folders.DataFolder + "/ListaChit.xls"), "lista din program");
    EXPECT_EQ(constValue("UPGRADEV"), "263");
}

TEST_F(SchemaTest, AnUpgradeStoppedTwiceGoesOnWhereItStoppedAndShiftsIdsOnce)
{
    oldFolder();
    // A version older than 2.00 but with the identity-card and contract columns already there.
    QFile::remove(folders.DataFolder + "/Oameni.dbf");
    // With these columns in place the second start below gets through step 14 while Oameni is
    // held. NRPERS is still absent, so step 15 has work left: TIP 1 with a share of 2.0 must give
    // 2 persons.
    table("Oameni.dbf",
          {N("IDOM", 10), N("TIP", 6), N("COTA", 10, 2), C("CISERIA", 4), C("CINR", 10), C("CONNR", 16),
           D("CONDATA"), C("CANAL", 2)},
          {{std::int64_t{1}, std::int64_t{1}, 2.0, "", "", "", DbfValue{}, "DA"}});
    {
        // The first start stops at step 8: another workstation holds the cash register.
        Workstation other("hold", folders.DataFolder + "/Plati.dbf");
        ASSERT_TRUE(other.ready);
        auto services = open();
        CreateDatabase(services->db());
        EXPECT_THROW(UpgradeSchema(*services, home), std::runtime_error);
        // UPGRADEV stays at the old version until the whole upgrade is done. UPGRADEPAS holds the
        // last finished step, so 7 makes the next start begin with step 8.
        EXPECT_EQ(constValue("UPGRADEV"), "100");
        EXPECT_EQ(constValue("UPGRADEPAS"), "7");
    }
    {
        // The second start stops at step 15, after the template steps.
        Workstation other("hold", folders.DataFolder + "/Oameni.dbf");
        ASSERT_TRUE(other.ready);
        auto services = open();
        EXPECT_THROW(UpgradeSchema(*services, home), std::runtime_error);
        EXPECT_EQ(constValue("UPGRADEV"), "100");
        EXPECT_EQ(constValue("UPGRADEPAS"), "14");
    }
    // Step 11 is already done, so the third start must leave this edit in place; repeating the
    // step would put the program's template over it.
    writeFile(folders.DataFolder + "/JurnalV.xls", "jurnal editat de utilizator");
    auto services = open();
    UpgradeSchema(*services, home);
    EXPECT_EQ(constValue("UPGRADEV"), "263");
    EXPECT_EQ(constValue("UPGRADEPAS"), "");
    // A second shift would give 3 here and 6 in the counter below.
    EXPECT_EQ(column(services->db(), "SELECT IDOM FROM Oameni"), Strings({"2"}));
    EXPECT_EQ(column(services->db(), "SELECT IDOM FROM Facturi"), Strings({"2", "3"}));
    EXPECT_EQ(services->settings().ReadIndex("IDOM"), 5);
    EXPECT_EQ(column(services->db(), "SELECT NRPERS FROM Oameni"), Strings({"2"}));
    EXPECT_EQ(column(services->db(), "SELECT PLATIT FROM Plati"), Strings({"12.5", "7.0"}));
    EXPECT_EQ(readFile(folders.DataFolder + "/JurnalV.xls"), "jurnal editat de utilizator");
}

// Starts from three consumers with the middle one deleted. The deleted record keeps its room in
// the file until a pack, so a smaller file is the sign that a pack took place.
class PackTest : public SchemaTest
{
protected:
    void SetUp() override
    {
        SchemaTest::SetUp();
        services = open();
        CreateDatabase(services->db());
        services->db().execute("INSERT INTO Oameni (IDOM, NRPERS) VALUES (1, 1), (2, 1), (3, 1)");
        services->db().execute("DELETE FROM Oameni WHERE IDOM = 2");
    }
    std::unique_ptr<Services> services;
};

// Another workstation merely sitting at its menu does not stop the pack.
TEST_F(PackTest, APackRunsBesideAnIdleConnection)
{
    const qint64 before = QFileInfo(folders.OameniPath).size();
    Workstation other("connect", folders.DataFolder);
    ASSERT_TRUE(other.ready);
    PackTable(services->db(), "Oameni");
    EXPECT_LT(QFileInfo(folders.OameniPath).size(), before);
}

TEST_F(PackTest, ATableInUseIsNotPackedAndStaysAsItWas)
{
    const QByteArray before = readFile(folders.OameniPath);
    for (const char *use : {"transaction", "hold"}) {
        // The transaction worker is given the whole folder and the hold worker the one table file,
        // hence the two paths. Each worker ends with its turn of the loop, so the uses are tried
        // separately and the pack after the loop meets neither.
        Workstation other(use, QString(use) == "hold" ? folders.OameniPath : folders.DataFolder);
        ASSERT_TRUE(other.ready) << use;
        EXPECT_THROW(PackTable(services->db(), "Oameni"), std::runtime_error) << use;
        EXPECT_EQ(readFile(folders.OameniPath), before) << use;
    }
    // The same call on the same connection now succeeds, so a refused pack does not block a later
    // one.
    PackTable(services->db(), "Oameni");
    EXPECT_LT(QFileInfo(folders.OameniPath).size(), before.size());
    EXPECT_EQ(column(services->db(), "SELECT IDOM FROM Oameni"), Strings({"1", "3"}));
}

TEST_F(SchemaTest, CreatingScratchTablesOfTheSharedLayouts)
{
    const QString path = folders.TempFolder + "/F1.dbf";
    CreateFacturiTable(path);
    writeFile(folders.TempFolder + "/keep.dbf", "not a table");
    CreateFacturiTable(folders.TempFolder + "/keep.dbf"); // a file there is left alone
    EXPECT_EQ(readFile(folders.TempFolder + "/keep.dbf"), "not a table");
    // The scratch table has the same seventeen fields as Facturi.dbf.
    EXPECT_EQ(platform::DbfTable::open(path.toStdString())->fields().size(), 17u);
    CreatePlatiTable(folders.TempFolder + "/P1.dbf");
    // Unlike CreateFacturiTable, this one treats an existing file as an error.
    EXPECT_THROW(CreatePlatiTable(folders.TempFolder + "/P1.dbf"), platform::DbfError);
}

} // namespace

namespace {

TEST_F(SchemaTest, DropProductionIndexClearsTheMarkAndTheIndexFile)
{
    DropProductionIndex(folders.TempFolder + "/Nimic.dbf"); // nothing there: nothing happens
    CreateFacturiTable(folders.TempFolder + "/F.dbf");
    QFile f(folders.TempFolder + "/F.dbf");
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Byte 28 of a dBASE header flags a production index. Some dBASE programs refuse a table whose
    // flag is set but whose .mdx is gone, so flag and file have to go together.
    f.seek(28);
    f.write("\x01", 1);
    // Closing flushes the byte to disk before DropProductionIndex opens the file for itself.
    f.close();
    writeFile(folders.TempFolder + "/F.mdx", "index");
    DropProductionIndex(folders.TempFolder + "/F.dbf");
    EXPECT_EQ(readFile(folders.TempFolder + "/F.dbf").at(28), '\0');
    EXPECT_FALSE(QFileInfo::exists(folders.TempFolder + "/F.mdx"));
}

} // namespace
