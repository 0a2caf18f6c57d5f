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
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace frame;

namespace {

class StartupTest : public FrameTest
{
protected:
    void SetUp() override { FrameTest::SetUp(); }
    void TearDown() override
    {
        delete watch;
        frame.reset();
    }
    // Runs the start-up; every message it shows is answered with OK and recorded.
    void start()
    {
        frame = std::make_unique<Frame>(program, home);
        frame->Erori().beep = [] {};
        messages.clear();
        closeMessages();
        frame->Start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame->Started(); }, 20000));
        QTest::qWait(50);
    }
    void closeMessages()
    {
        watch = whenModal([this](QWidget *modal) {
            messages << modal->windowTitle() + "|" + modal->findChildren<QLabel *>().at(1)->text() + "|" +
                            modal->findChildren<QLabel *>().at(2)->text();
            modal->findChild<QPushButton *>("BE4")->click();
            closeMessages();
        });
    }
    QString index(const char *key)
    {
        return SettingsStore(dataFolder(), dataFolder()).ReadSharedIni("INDEX", key);
    }
    QString dataFolder() { return program + "/Data"; }

    std::unique_ptr<Frame> frame;
    QStringList messages;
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
    for (const QString &file : {"Instiintare.rtf", "Somatie.rtf", "Titlu.rtf", "ModelChitanta2.rtf",
                                "ModelChitantaD.rtf", "BordApaF2.xls", "BordAnalitic.xls", "ModelFact4.rtf",
                                "FacturaTVA4.xls", "RC.xls", "JurnalV.xls", "ListaChit.xls"})
        EXPECT_EQ(QFileInfo::exists(dataFolder() + "/" + file), !missing.contains(file))
            << file.toStdString();
}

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
    SettingsStore(dataFolder(), dataFolder()).WriteIndex("LASTPACKA", today - 30);
    frame.reset();
    QProcess other;
    other.start(QStringLiteral(FRAME_TEST_WORKER), {"hold", dataFolder() + "/Facturi.dbf"});
    ASSERT_TRUE(other.waitForReadyRead(10000));
    start();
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
    start();
    controls::THintBalloon *balloon = frame->Hints().Hint1().LastBalloon();
    ASSERT_NE(balloon, nullptr);
    EXPECT_TRUE(balloon->Description().contains("Nu ati scris denumirea Unitatii!"))
        << balloon->Description().toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_EQ(SettingsStore(dataFolder(), dataFolder()).ReadSharedIni("CONST", "CANALMC"), "DA");

    frame.reset();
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

TEST_F(StartupTest, NetworkFolders)
{
    const QString server = dir.path() + "/Server";
    QDir().mkpath(server);
    writeFile(dataFolder() + "/Ixo.i", ("[SERVER]\r\nCale=" + server + "\r\n").toUtf8());
    start();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "Eroare|Conectare server|Baza de date " + server +
                               "\nNU este accesibila sau este incompleta!\nVerificati conexiunea si baza si "
                               "reporniti programul!");
    EXPECT_EQ(frame->MainWindow().WorkMode()->text(), " * Lucru local *");
    EXPECT_FALSE(QFileInfo::exists(server + "/Oameni.dbf"));

    frame.reset();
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
