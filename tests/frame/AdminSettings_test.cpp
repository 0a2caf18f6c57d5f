// The administration settings: value forms in Ixo.i, defaults for unreadable
// values, and the save with its company checks in order.
#include "FrameTest.h"
#include "FullDisk.h"
#include "frame/core/AdminSettings.h"
#include "frame/core/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <tuple>

using namespace frame;

namespace {

// The result is taken without a check, so the text must be one that fromText accepts: "1.5" is,
// "1,5" is not.
Money lei(const char *text)
{
    return Money::fromText(QString::fromUtf8(text)).value();
}

class AdminSettingsTest : public FrameTest
{
protected:
    // The base class is set up first, and the folders are made after it.
    void SetUp() override
    {
        FrameTest::SetUp();
        folders = makeFolders();
    }
    // Reads through a store of its own, not the one under test, so a check sees what was really
    // stored.
    QString constValue(const char *key) { return store().ReadSharedIni("CONST", key); }
    SettingsStore store() { return SettingsStore(folders.DataFolder, folders.LocalDataFolder); }

    // Company data that passes every check.
    static void fillCompany(AdminSettings &s)
    {
        // The extra blanks here, in the address and in the fiscal code are there to be tidied: a
        // save gives "Apa Noastra SRL", "Str. Mare 1" and "RO18547290".
        s.DenumSoc = "  Apa   Noastra  SRL ";
        s.CodFisc = "RO 18547290";
        s.Localit = "Sibiu";
        s.Adresa = "Str. Mare  1";
        s.Judet = "SIBIU";
    }

    Folders folders;
};

TEST_F(AdminSettingsTest, FirstLoadGivesTheDefaultsAndStoresWhatTheLoadAlwaysStored)
{
    SettingsStore st = store();
    AdminSettings s;
    // Nothing has been stored yet, so each value below is a default. The load also writes: some
    // defaults go into the settings file, and the backup folder is made and its path kept in the
    // registry.
    LoadSettings(s, st, home);
    EXPECT_EQ(s.DenumApa, "Taxa apa potabila");
    EXPECT_EQ(s.DenumCanal, "Taxa canal");
    EXPECT_EQ(s.ModTarifApa, TariffMode::None);
    EXPECT_EQ(s.Canal, SewerMode::Mc);
    EXPECT_EQ(s.ZiPen, 30);
    EXPECT_EQ(s.PenProc, 1.0);
    EXPECT_EQ(s.PenPe, PenaltyPeriod::Luna);
    EXPECT_EQ(s.ProcVal, 100);
    EXPECT_EQ(s.AbonamentNume, "Abonament lunar");
    EXPECT_EQ(s.CaleServer, "-");
    EXPECT_EQ(s.Judet, "");
    EXPECT_EQ(constValue("CANALMC"), "DA");
    EXPECT_EQ(constValue("ABONAMENTNUME"), "Abonament lunar");
    EXPECT_EQ(s.CaleSalvari, home + "/Salvari_Ixo");
    EXPECT_TRUE(QFileInfo(home + "/Salvari_Ixo").isDir());
    EXPECT_EQ(st.ReadRegistry(37, "CALESALVARI"), home + "/Salvari_Ixo");
}

// A settings file that cannot take the defaults the load adds (a full disk):
// the load still gives the defaults, and the file keeps every byte it had.
TEST_F(AdminSettingsTest, DefaultsThatCannotBeStoredDoNotStopTheLoad)
{
    const QString path = folders.DataFolder + "/Ixo.i";
    // PENAL is the one setting present; seeing it on shows that stored values are still read when
    // the missing ones cannot be written.
    const QByteArray before = "[INDEX]\r\nIDOM=41\r\nIDCHIT=97\r\nNRC=12\r\n[CONST]\r\nPENAL=DA\r\n";
    writeFile(path, before);
    const int code = quenta_test::runWithFileLimit(10, [&] {
        SettingsStore st = store();
        AdminSettings s;
        LoadSettings(s, st, home);
        // The lambda hands back a single number, so the three checks are folded into it: 1 when
        // all hold, 2 otherwise.
        return s.AbonamentNume == "Abonament lunar" && s.Canal == SewerMode::Mc && s.Penal ? 1 : 2;
    });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(readFile(path), before);
}

TEST_F(AdminSettingsTest, ABackupFolderThatCannotBeMadeShowsDashAndStoresNothing)
{
    SettingsStore st = store();
    writeFile(home + "/file", "x"); // a file where the home folder should be
    AdminSettings s;
    LoadSettings(s, st, home + "/file");
    EXPECT_EQ(s.CaleSalvari, "-");
    EXPECT_EQ(st.ReadRegistry(37, "CALESALVARI"), "");

    // Second way to fail: the home folder exists but nothing can be made in it.
    QFile::setPermissions(home, QFile::ReadOwner | QFile::ExeOwner);
    // For a user such as root the folder stays writable in spite of the permissions, and the check
    // would mean nothing, so it is left out.
    if (!QFileInfo(home).isWritable()) {
        LoadSettings(s, st, home);
        EXPECT_EQ(s.CaleSalvari, "-");
        EXPECT_EQ(st.ReadRegistry(37, "CALESALVARI"), "");
    }
    // The write permission is given back so that the folder can be cleaned up afterwards.
    QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(AdminSettingsTest, ValueFormsWrittenAndReadBack)
{
    SettingsStore st = store();
    AdminSettings s;
    LoadSettings(s, st, home);
    // The values differ from the defaults, so a setting that is not saved or not read back shows
    // up below.
    s.ModTarifApa = TariffMode::DupaOm;
    s.PretUApa = lei("3.5");
    s.PretUC = lei("1.2345");
    s.Prag = {lei("10"), lei("20"), lei("30")};
    s.Pret = {lei("1"), lei("1.5"), lei("2.25"), lei("3")};
    s.Om = {lei("2.5"), lei("4"), lei("6")};
    s.Penal = true;
    s.ZiPen = 45;
    s.PenProc = 0.05;
    s.PenPe = PenaltyPeriod::Zi;
    s.Canal = SewerMode::Proc;
    s.ProcVal = 80;
    s.CuTVA = true;
    s.AbDA = true;
    s.AbVal = lei("12.5");
    fillCompany(s);
    ASSERT_TRUE(SaveIni(s, st).ok());

    // The forms on disk: switches are DA or NU, the penalty period a number, the tariff mode a
    // word. The sewer mode is spread over four CANAL keys, of which one is DA.
    const std::pair<const char *, const char *> stored[] = {
        {"PRETUA", "3.5"},
        {"PRETUC", "1.2345"},
        {"MODTARIFAPA", "DUPAOM"},
        {"PENAL", "DA"},
        {"ZIPEN", "45"},
        {"PENPROC", "0.05"},
        {"PENPE", "1"},
        {"CUTVA", "DA"},
        {"PENALROUND", "NU"},
        {"ABDA", "DA"},
        {"CANALFIX", "NU"},
        {"CANALMC", "NU"},
        {"CANALPERS", "NU"},
        {"CANALPROC", "DA"},
        {"PROCVAL", "80"},
        {"ABVAL", "12.5"},
        {"PRAG1", "10"},
        {"PRAG3", "30"},
        {"PRET3", "2.25"},
        {"OM1", "2.5"},
        {"DENUMSOC", "Apa Noastra SRL"},
        {"CODFISC", "RO18547290"},
        {"Localit", "Sibiu"},
        {"Adresa", "Str. Mare 1"},
        {"Judet", "SIBIU"},
    };
    for (const auto &[key, value] : stored)
        EXPECT_EQ(constValue(key), value) << key;

    // A new object, so that a key the load skips cannot pass on the value set above.
    AdminSettings back;
    LoadSettings(back, st, home);
    EXPECT_EQ(back.ModTarifApa, TariffMode::DupaOm);
    EXPECT_EQ(back.PretUC, lei("1.2345"));
    EXPECT_EQ(back.Om, s.Om);
    EXPECT_EQ(back.Pret, s.Pret);
    EXPECT_EQ(back.PenProc, 0.05);
    EXPECT_EQ(back.PenPe, PenaltyPeriod::Zi);
    EXPECT_EQ(back.Canal, SewerMode::Proc);
    EXPECT_EQ(back.AbVal, lei("12.5"));
    EXPECT_EQ(back.Judet, "SIBIU");
    // The county's code is worked out from its name and is not among the stored keys checked
    // above.
    EXPECT_EQ(back.JudISO(), "RO-SB");
    EXPECT_EQ(back.CodFisc, "RO18547290");
}

TEST_F(AdminSettingsTest, AHandWrittenFileLoadsAndBadValuesTakeTheirDefaults)
{
    // The file name, the section and one key are in another case than the program writes them. The
    // blanks around 2.75 are dropped; "abc", "x", a percentage of 7.5 and "1,5" with a comma are
    // not accepted, and each gives its default.
    writeFile(folders.DataFolder + "/IXO.I",
              "[const]\r\npenpe=1\r\nABVAL=12.5\r\nPRETUA=abc\r\nPRETUC= 2.75 \r\nZIPEN=x\r\nPENPROC=\r\n"
              "PROCVAL=7.5\r\nMODTARIFAPA=fix\r\nCANALFIX=DA\r\nCANALPERS=DA\r\nPRAG2=1,5\r\n"
              "DENUMIRE_APA=   \r\nJUDET=Sibiu\r\n[INDEX]\r\nLASTPACKA=45000\r\n");
    SettingsStore st = store();
    AdminSettings s;
    LoadSettings(s, st, home);
    EXPECT_EQ(s.PenPe, PenaltyPeriod::Zi);
    EXPECT_EQ(s.AbVal, lei("12.5"));
    EXPECT_EQ(s.PretUApa, Money());
    EXPECT_EQ(s.PretUC, lei("2.75"));
    EXPECT_EQ(s.ZiPen, 30);
    EXPECT_EQ(s.PenProc, 1.0);
    EXPECT_EQ(s.ProcVal, 100);
    EXPECT_EQ(s.ModTarifApa, TariffMode::None); // the words are matched as written
    EXPECT_EQ(s.Canal, SewerMode::Pers);        // the last "DA" of the four wins
    EXPECT_EQ(s.Prag[1], Money());
    EXPECT_EQ(s.DenumApa, "Taxa apa potabila");
    EXPECT_EQ(s.Judet, "SIBIU"); // the list is searched without regard to case
    EXPECT_EQ(st.ReadIndex("LASTPACKA"), 45000);
    // The load adds missing defaults, and those must go into the IXO.I it found. Where case counts
    // in file names, a second Ixo.i would split the settings in two.
    EXPECT_FALSE(QFileInfo::exists(folders.DataFolder + "/Ixo.i"));
}

// The steps and their prices load as the file holds them, numbers or not, and a save
// that changed none of them leaves every one of their lines as it was; a blank or missing
// one shows and is saved as "0".
TEST_F(AdminSettingsTest, StepValuesLoadAsStoredAndAnUneditedSaveKeepsTheirBytes)
{
    struct Case
    {
        const char *key;
        const char *stored; // nullptr: not in the file
        const char *amount; // what billing counts with
        const char *shown;  // as the form shows it and a save writes it
    };
    const Case cases[] = {
        {"PRAG1", "12", "12", "12"},  {"PRAG2", "12.50", "12.5", "12.50"}, {"PRAG3", "abc", "0", "abc"},
        {"PRET1", ".5", "0.5", ".5"}, {"PRET2", "-3", "-3", "-3"},         {"PRET3", "1,5", "0", "1,5"},
        {"PRET4", "", "0", "0"},      {"OM1", nullptr, "0", "0"},          {"OM2", "1e3", "0", "1e3"},
        {"OM3", "  ", "0", "0"},
    };
    QByteArray file = "[CONST]\r\n";
    for (const Case &c : cases)
        if (c.stored)
            file += QByteArray(c.key) + "=" + c.stored + "\r\n";
    writeFile(folders.DataFolder + "/Ixo.i", file);

    SettingsStore st = store();
    AdminSettings s;
    LoadSettings(s, st, home);
    // Maps the place in the table to the array that holds the value: 0 to 2 are PRAG, 3 to 6 PRET,
    // 7 to 9 OM. Place 4, for example, is PRET2 and so PretText[1].
    const auto shown = [&s](int i) -> std::pair<QString, Money> {
        if (i < 3)
            return {s.PragText[i], s.Prag[i]};
        if (i < 7)
            return {s.PretText[i - 3], s.Pret[i - 3]};
        return {s.OmText[i - 7], s.Om[i - 7]};
    };
    for (int i = 0; i < 10; ++i) {
        // Text and amount are kept side by side: "abc" is shown as it stands but counts as 0, and
        // "12.50" keeps its last zero while counting as 12.5.
        EXPECT_EQ(shown(i).first, cases[i].shown) << cases[i].key;
        EXPECT_EQ(shown(i).second, lei(cases[i].amount)) << cases[i].key;
    }

    fillCompany(s);
    ASSERT_TRUE(SaveIni(s, st).ok());
    // The raw lines are compared, not values read back, because reading could hide a changed form.
    // Splitting at the line feed leaves the carriage return at the end of each line.
    const QList<QByteArray> lines = readFile(folders.DataFolder + "/Ixo.i").split('\n');
    for (const Case &c : cases)
        EXPECT_TRUE(lines.contains(QByteArray(c.key) + "=" + c.shown + "\r")) << c.key;

    // An amount changed in the settings is written as its currency text.
    s.Pret[1] = lei("4.50");
    ASSERT_TRUE(SaveIni(s, st).ok());
    EXPECT_EQ(constValue("PRET2"), "4.5");
    EXPECT_EQ(constValue("PRAG3"), "abc");
}

TEST_F(AdminSettingsTest, WhatTheFormHandsBackForAStepValue)
{
    // Each row is the text loaded, the text now in the form and the text handed back. An unchanged
    // entry keeps its form, so "12.50" stays, while the same text typed over "7" becomes "12.5".
    const std::tuple<const char *, const char *, const char *> cases[] = {
        {"abc", "abc", "abc"}, // left alone
        {"", "", "0"},         // blank, left alone: the number it counts for
        {"12.50", "12.50", "12.50"},
        {"abc", "0", "0"},
        {"0", "", "0"},         // typed over
        {"7", "12.50", "12.5"}, // typed, in currency notation
        {"abc", "ab", "0"},     // cut short, no longer a number it read as
    };
    for (const auto &[loaded, shown, handed] : cases)
        EXPECT_EQ(EditedStepText(loaded, shown), handed) << loaded << " / " << shown;
}

TEST_F(AdminSettingsTest, CompanyChecksStopAtTheFirstBadFieldWithTariffsAlreadyWritten)
{
    struct Case
    {
        const char *name;
        // Spoils one field of a company that is otherwise complete, so the refusal can come from
        // that field alone.
        void (*spoil)(AdminSettings &);
        CompanyField field;
        const char *message;
    };
    const Case cases[] = {
        {"name", [](AdminSettings &s) { s.DenumSoc = "   "; }, CompanyField::DenumSoc,
         "Nu ati scris denumirea Unitatii!"},
        {"code", [](AdminSettings &s) { s.CodFisc = "18547291"; }, CompanyField::CodFisc,
         "Cod fiscal incorect!"},
        {"place", [](AdminSettings &s) { s.Localit = " "; }, CompanyField::Localit,
         "Nu ati scris Localitatea!"},
        {"address", [](AdminSettings &s) { s.Adresa = ""; }, CompanyField::Adresa, "Nu ati scris Adresa!"},
        {"county", [](AdminSettings &s) { s.Judet = ""; }, CompanyField::Judet, "Nu ati ales Judetul!"},
        {"vat", [](AdminSettings &s) { s.CodFisc = "18547290", s.CuTVA = true; }, CompanyField::CodFisc,
         "Codul fiscal trebuie sa inceapa cu RO!"},
    };
    for (const Case &c : cases) {
        // The file is removed before each case, so the tariffs found afterwards were written by
        // this very save, although it was refused.
        QFile::remove(folders.DataFolder + "/Ixo.i");
        SettingsStore st = store();
        AdminSettings s;
        fillCompany(s);
        s.PretUApa = lei("4.4");
        c.spoil(s);
        const SaveOutcome outcome = SaveIni(s, st);
        EXPECT_EQ(outcome.field, c.field) << c.name;
        EXPECT_EQ(outcome.message, c.message) << c.name;
        EXPECT_EQ(constValue("PRETUA"), "4.4") << c.name;
        EXPECT_EQ(constValue("ABONAMENTNUME"), "Abonament lunar") << c.name;
    }
    // The VAT refusal comes after the digits-only code was stored.
    EXPECT_EQ(constValue("CODFISC"), "18547290");
    EXPECT_EQ(constValue("Judet"), "SIBIU");
}

TEST_F(AdminSettingsTest, FiscalCodeKeepsDigitsAndTheCapitalLettersOfRO)
{
    SettingsStore st = store();
    AdminSettings s;
    fillCompany(s);
    s.CodFisc = " RO 18547290 ";
    s.CuTVA = true;
    ASSERT_TRUE(SaveIni(s, st).ok());
    // The tidied code is put back into the settings too, so the form and the file agree after a
    // save.
    EXPECT_EQ(s.CodFisc, "RO18547290");
    EXPECT_EQ(constValue("CODFISC"), "RO18547290");
}

TEST_F(AdminSettingsTest, MoneyTextIsTheShortestWithAtMostFourDecimals)
{
    // Halves go to the even digit: 0.00015 and 0.00025 both give 0.0002, and 0.00005 gives 0.
    // Outer blanks and a point with no digits before or after it are accepted.
    const std::pair<const char *, const char *> cases[] = {
        {"3.50", "3.5"},       {"10", "10"},       {"0.00005", "0"}, {"0.00015", "0.0002"},
        {"0.00025", "0.0002"}, {"-1.25", "-1.25"}, {" 7. ", "7"},    {".5", "0.5"},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(Money::fromText(QString::fromUtf8(text))->toText(), expected) << text;
    // Refused outright and not read in part: a comma, a second point, a lone sign, an exponent and
    // a number too large to hold.
    for (const char *bad : {"", "abc", "1,5", "1.2.3", "-", "1e3", "99999999999999999999"})
        EXPECT_FALSE(Money::fromText(QString::fromUtf8(bad))) << bad;
}

} // namespace
