// The start-up from the splash to the main window: first start, periodic
// pack, network data folders and an error before the tables.
#include "FrameTest.h"
#include "forms_fixture.h"

#include "controls/THintBalloon.h"
#include "frame/core/Schema.h"
#include "frame/core/StartupRules.h"
#include "frame/core/Templates.h"
#include "frame/forms/Frame.h"
#include "frame/forms/TForm1.h"
#include "platform/sql/Database.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace frame;

namespace {

// Runs whole program starts on the folders held by the base fixture and checks what they leave
// behind: files, settings, counters, window states and messages. A test prepares the data folder,
// calls start(), which builds a Frame and waits until it has started, then reads the results back
// through a SettingsStore or a Database. Message windows are modal, so closeMessages() has to be
// armed before Frame::Start(); it answers each window and adds its text to messages. To start
// again a test first drops the old frame, so the second run has to find its state in what was
// stored.
class StartupTest : public FrameTest
{
protected:
    void SetUp() override { FrameTest::SetUp(); }
    void TearDown() override
    {
        // The watch goes before the frame because its callback writes into this fixture and would
        // otherwise still be waiting for a window.
        delete watch;
        frame.reset();
    }
    // Runs the start-up; every message it shows is answered with OK and recorded.
    void start()
    {
        // make_unique builds the new Frame before the assignment destroys the old one. A test that
        // starts twice therefore resets frame itself, or two frames would exist at once on one
        // data folder.
        frame = std::make_unique<Frame>(program, home);
        frame->Erori().beep = [] {};
        messages.clear();
        closeMessages();
        frame->Start();
        // A failed ASSERT here leaves only this helper; the calling test goes on after it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame->Started(); }, 20000));
        // A message may still come just after Started() turns true. The pause lets it be shown,
        // recorded and closed before a test counts the messages.
        QTest::qWait(50);
    }
    void closeMessages()
    {
        // A watch serves one window, so the callback arms the next one after its click; without
        // that a second message would stay open and hold up the start. A record is the window
        // title, the heading and the text joined by bars, as in "Eroare|Conectare server|Baza de
        // date ...". The label at index 0 is left out.
        watch = whenModal([this](QWidget *modal) {
            messages << modal->windowTitle() + "|" + modal->findChildren<QLabel *>().at(1)->text() + "|" +
                            modal->findChildren<QLabel *>().at(2)->text();
            modal->findChild<QPushButton *>("BE4")->click();
            closeMessages();
        });
    }
    QString index(const char *key)
    {
        // A new store is made for each call, apart from the one the running frame holds. Both
        // folders are the same because the data is local; NetworkFolders passes the server first
        // and the local folder second.
        return SettingsStore(dataFolder(), dataFolder()).ReadSharedIni("INDEX", key);
    }
    QString dataFolder() { return program + "/Data"; }

    std::unique_ptr<Frame> frame;
    QStringList messages;
    // The QPointer turns null when its timer is destroyed elsewhere, so the delete in TearDown
    // cannot hit a timer that is already gone.
    QPointer<QTimer> watch;
};

TEST_F(StartupTest, AFirstStartMakesFoldersTablesSettingsAndTheTemplatesOfTheBuild)
{
    start();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_TRUE(QFileInfo(program + "/Temp").isDir());
    EXPECT_EQ(QDir(dataFolder()).entryList({"*.dbf", "*.DBF"}, QDir::Files).size(), 8);
    EXPECT_EQ(SettingsStore(dataFolder(), dataFolder()).ReadSharedIni("CONST", "UPGRADEV"), "263");
    EXPECT_EQ(index("IDOM"), "2");
    // The first start counts as a pack done today, so the next one falls due eight days later.
    EXPECT_EQ(index("LASTPACKA").toLongLong(), DayNumber(QDate::currentDate()));
    EXPECT_EQ(SettingsStore(dataFolder(), dataFolder()).ReadRegistry(37, "CALE"), program);
    EXPECT_EQ(SettingsStore(dataFolder(), dataFolder()).ReadRegistry(37, "VER"), VersionTitle);
    EXPECT_EQ(frame->MainWindow().windowTitle(), VersionTitle);
    EXPECT_TRUE(frame->MainWindow().isVisible());
    EXPECT_FALSE(frame->Splash().isVisible());
    EXPECT_EQ(frame->MainWindow().WorkMode()->text(), " * Lucru local *");
    ASSERT_NE(frame->services(), nullptr);
    EXPECT_EQ(frame->services()->admin().CaleSalvari, home + "/Salvari_Ixo");

    // Every template the build carries is in the data folder; the others are skipped without a file.
    const QStringList missing = TemplatesMissingFromBuild();
    std::cout << "templates not in this build: " << missing.join(", ").toStdString() << "\n";
    // Presence is compared with the build's own list of missing templates, so the test holds for a
    // build that carries more or fewer of them. A name in the list must have no file, and a name
    // outside it must have one.
    for (const QString &file : {"Instiintare.rtf", "Somatie.rtf", "Titlu.rtf", "ModelChitanta2.rtf",
                                "ModelChitantaD.rtf", "BordApaF2.xls", "BordAnalitic.xls", "ModelFact4.rtf",
                                "FacturaTVA4.xls", "RC.xls", "JurnalV.xls", "ListaChit.xls"})
        EXPECT_EQ(QFileInfo::exists(dataFolder() + "/" + file), !missing.contains(file))
            << file.toStdString();
}

// LASTPACKA moves to today only when the pack has run, so it serves as the trace of it. If today
// were day 20000, a stored 19993 would stay as it is and a stored 19992 would become 20000.
TEST_F(StartupTest, ThePackRunsAfterEightDaysNotAfterSeven)
{
    start();
    const std::int64_t today = DayNumber(QDate::currentDate());
    SettingsStore(dataFolder(), dataFolder()).WriteIndex("LASTPACKA", today - 7);
    frame.reset();
    start();
    EXPECT_EQ(index("LASTPACKA").toLongLong(), today - 7);
    SettingsStore(dataFolder(), dataFolder()).WriteIndex("LASTPACKA", today - 8);
    frame.reset();
    start();
    EXPECT_EQ(index("LASTPACKA").toLongLong(), today);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(StartupTest, ATableInUseIsReportedAndThePackTriedAgainNextTime)
{
    start();
    const std::int64_t today = DayNumber(QDate::currentDate());
    // Thirty days is well past the limit of eight, so the pack is surely due and must meet the
    // held table.
    SettingsStore(dataFolder(), dataFolder()).WriteIndex("LASTPACKA", today - 30);
    frame.reset();
    QProcess other;
    other.start(QStringLiteral(FRAME_TEST_WORKER), {"hold", dataFolder() + "/Facturi.dbf"});
    // The worker's first output is the signal that it is ready; starting before it could let the
    // pack run on a free table.
    ASSERT_TRUE(other.waitForReadyRead(10000));
    start();
    // Closing the worker's input comes only after start() has returned, so the table stays held
    // during the whole start. The unchanged date checked below is what makes the next start try
    // the pack again.
    other.closeWriteChannel();
    other.waitForFinished(10000);
    EXPECT_EQ(index("LASTPACKA").toLongLong(), today - 30);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Eroare|Ixo|")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("Facturi.dbf")) << messages[0].toStdString();
    EXPECT_TRUE(frame->MainWindow().isVisible());
}

// The upgrade's save of the administration settings runs unseen; a company field it refuses is
// told in a balloon once the menu stands, and a good save passes without one.
TEST_F(StartupTest, TheUpgradesSaveShowsItsRefusalInABalloon)
{
    // No company name has been stored yet, so the save is refused. The refusal must reach the user
    // in the balloon and not as a message window.
    start();
    controls::THintBalloon *balloon = frame->Hints().Hint1().LastBalloon();
    ASSERT_NE(balloon, nullptr);
    EXPECT_TRUE(balloon->Description().contains("Nu ati scris denumirea Unitatii!"))
        << balloon->Description().toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_EQ(SettingsStore(dataFolder(), dataFolder()).ReadSharedIni("CONST", "CANALMC"), "DA");

    frame.reset();
    // This replaces the whole settings file with one of version 226 that has the company fields
    // filled in, so the save can pass. PRETUA coming back as 3.5 instead of 3.50 shows that the
    // values were written anew.
    writeFile(dataFolder() + "/Ixo.i", "[CONST]\r\nUPGRADEV=226\r\nCANALFIX=DA\r\nPRETUA=3.50\r\n"
                                       "DENUMSOC=Apa Noastra\r\nCODFISC=RO18547290\r\nLOCALIT=Sibiu\r\n"
                                       "ADRESA=Str. Mare 1\r\nJUDET=SIBIU\r\n");
    start();
    EXPECT_EQ(frame->Hints().Hint1().LastBalloon(), nullptr);
    const SettingsStore settings(dataFolder(), dataFolder());
    EXPECT_EQ(settings.ReadSharedIni("CONST", "CANALFIX"), "DA");
    EXPECT_EQ(settings.ReadSharedIni("CONST", "CANALMC"), "NU");
    EXPECT_EQ(settings.ReadSharedIni("CONST", "PRETUA"), "3.5");
    EXPECT_EQ(settings.ReadSharedIni("CONST", "UPGRADEV"), "263");
    EXPECT_EQ(frame->services()->admin().DenumSoc, "Apa Noastra");
}

// A folder whose tables hold data but whose settings file was lost: the start says so once,
// rebuilds the counters from the tables with an audit row, leaves every consumer's id as it is
// (the old upgrades are not run again for a version the file took with it) and numbers on.
TEST_F(StartupTest, ALostSettingsFileIsSaidAndItsCountersRebuiltFromTheTables)
{
    start();
    frame.reset();
    {
        // The inner block closes this database before the next start opens the same tables.
        platform::Database db(dataFolder().toStdString());
        db.execute("INSERT INTO Oameni (IDOM, NUMEP) VALUES (7, 'Ana'), (9, 'Dan')");
        db.execute("INSERT INTO Facturi (IDOM, IDFACT, IDDIS, SERIEF, NRF, DATAF) VALUES "
                   "(7, 40, 3, 'APA', 12, '2026-01-10'), (9, 41, 3, 'APA', 13, '2026-01-10')");
        db.execute("INSERT INTO Distrib (IDDIS, DATAF) VALUES (3, '2026-01-10')");
    }
    QFile::remove(dataFolder() + "/Ixo.i");
    start();
    ASSERT_EQ(messages.size(), 1) << messages.join("\n").toStdString();
    EXPECT_TRUE(
        messages[0].startsWith("Atentie !|Ixo|Fisierul Ixo.i lipseste sau este deteriorat (lipseste): "
                               "contoarele de numerotare au fost refacute din tabele"))
        << messages[0].toStdString();
    // Each counter becomes the highest number in its table plus one: consumers 7 and 9 give 10,
    // invoices 40 and 41 give 42, distribution 3 gives 4, invoice numbers 12 and 13 give 14. The
    // first element names std::pair so that the type of the list can be deduced; the bare braces
    // after it follow that type.
    for (const auto &[key, value] :
         {std::pair{"IDOM", "10"}, {"IDFACT", "42"}, {"IDDIS", "4"}, {"NRF", "14"}})
        EXPECT_EQ(index(key), value) << key;
    const SettingsStore settings(dataFolder(), dataFolder());
    EXPECT_EQ(settings.ReadSharedIni("CONST", "SERIEFACTURA"), "APA");
    EXPECT_EQ(settings.ReadSharedIni("CONST", "UPGRADEV"), "263");
    platform::Database &db = frame->services()->db();
    platform::Statement ids = db.prepare("SELECT GROUP_CONCAT(IDOM) FROM Oameni");
    ASSERT_TRUE(ids.step());
    EXPECT_EQ(ids.toText(0), "7,9");
    platform::Statement log =
        db.prepare("SELECT COUNT(*) FROM Log WHERE ACTIUNE='Contoare refacute din tabele: Ixo.i lipseste'");
    ASSERT_TRUE(log.step());
    EXPECT_EQ(log.toInt(0), 1);

    frame.reset();
    // The start before this one wrote the settings file again, so nothing is missing now and the
    // warning must not come back.
    start();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

// A table whose header disagrees with its file is told once when the start finds it, and once
// more when a later read finds it damaged anew.
TEST_F(StartupTest, ATableDisagreeingWithItsHeaderIsToldOnce)
{
    start();
    frame.reset();
    {
        platform::Database db(dataFolder().toStdString());
        db.execute("INSERT INTO Chitante (IDOM, IDCHIT, TIP, NRC) VALUES (1, 1, 'C', 1), (1, 2, 'C', 2)");
    }
    // The receipts above use 1 and 2 for both the id and the number, so 3 is the next free value
    // of both counters.
    SettingsStore(dataFolder(), dataFolder()).WriteIndex("IDCHIT", 3);
    SettingsStore(dataFolder(), dataFolder()).WriteIndex("NRC", 3);
    const QString table = dataFolder() + "/Chitante.dbf";
    const QByteArray whole = readFile(table);
    // Five bytes less takes the end of the second record with it, so the header still says 2 while
    // only one whole record is left.
    writeFile(table, whole.left(whole.size() - 5));
    start();
    ASSERT_EQ(messages.size(), 1) << messages.join("\n").toStdString();
    EXPECT_TRUE(
        messages[0].startsWith("Atentie !|Ixo|Tabela Chitante.dbf: antetul anunta 2 inregistrari, fisierul "
                               "are doar 1"))
        << messages[0].toStdString();
    platform::Database &db = frame->services()->db();
    // The statement is prepared afresh on each call, so the table is read again after the file has
    // been replaced under the open database. It gives -1 if no row comes back.
    const auto count = [&db] {
        platform::Statement st = db.prepare("SELECT COUNT(*) FROM Chitante");
        return st.step() ? st.toInt(0) : -1;
    };
    EXPECT_EQ(count(), 1);
    // With the whole file back both records count again and no message is due. This sound read in
    // between is what makes the next damage a new one.
    writeFile(table, whole);
    EXPECT_EQ(count(), 2);
    // The added text has 11 bytes, yet the message speaks of 12: the whole file already has one
    // byte after its last record, which alone is not reported. The extra bytes do not hide the two
    // records.
    writeFile(table, whole + "extra bytes");
    EXPECT_EQ(count(), 2);
    QTest::qWait(50);
    ASSERT_EQ(messages.size(), 2) << messages.join("\n").toStdString();
    EXPECT_TRUE(
        messages[1].startsWith("Atentie !|Ixo|Tabela Chitante.dbf: antetul anunta 2 inregistrari, dar dupa "
                               "ele fisierul mai are 12 octeti"))
        << messages[1].toStdString();
    EXPECT_EQ(count(), 2);
    QTest::qWait(50);
    EXPECT_EQ(messages.size(), 2);
}

TEST_F(StartupTest, NetworkFolders)
{
    const QString server = dir.path() + "/Server";
    QDir().mkpath(server);
    // The server folder exists but has no tables, so it is refused. The start falls back to the
    // local folder and must not create tables on the server.
    writeFile(dataFolder() + "/Ixo.i", ("[SERVER]\r\nCale=" + server + "\r\n").toUtf8());
    start();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "Eroare|Conectare server|Baza de date " + server +
                               "\nNU este accesibila sau este incompleta!\nVerificati conexiunea si baza si "
                               "reporniti programul!");
    EXPECT_EQ(frame->MainWindow().WorkMode()->text(), " * Lucru local *");
    EXPECT_FALSE(QFileInfo::exists(server + "/Oameni.dbf"));

    frame.reset();
    // One table, even with its name in capitals, is enough for the server to be accepted; the
    // start then creates the missing ones there. A Distrib.dbf beside it would mean that the name
    // had been compared by case and a second, empty table made.
    writeFile(server + "/DISTRIB.DBF", readFile(dataFolder() + "/Distrib.dbf"));
    start();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_EQ(frame->MainWindow().WorkMode()->text(), " * Lucru in retea : " + server);
    EXPECT_EQ(frame->services()->folders().DataFolder, server);
    EXPECT_TRUE(QFileInfo::exists(server + "/Oameni.dbf"));
    EXPECT_FALSE(QFileInfo::exists(server + "/Distrib.dbf")); // the table keeps its own name
    EXPECT_EQ(SettingsStore(server, dataFolder()).ReadSharedIni("CONST", "UPGRADEV"), "263");
}

TEST_F(StartupTest, AnErrorBeforeTheTablesIsShownAndEndsTheProgram)
{
    writeFile(program + "/Data", "a file where the data folder should be");
    // start() cannot be used here because it requires Started() to become true, which this start
    // never reaches. The wait is for the first message instead.
    frame = std::make_unique<Frame>(program, home);
    frame->Erori().beep = [] {};
    closeMessages();
    frame->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, 20000));
    QTest::qWait(50);
    EXPECT_TRUE(messages[0].startsWith("Eroare|Ixo|Nu pot crea folderul " + program + "/Data"))
        << messages[0].toStdString();
    EXPECT_FALSE(frame->Started());
    EXPECT_FALSE(frame->Splash().isVisible());
    EXPECT_FALSE(frame->MainWindow().isVisible());
}

} // namespace
