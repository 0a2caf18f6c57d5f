// The first-run import on an empty register: each source with its rows and counter, a source
// missing with its message, an import failing half-way leaving the register empty and offered
// again, and the dialog's cancel and manual answers.
#include "billing/forms/TEvidente.h"
#include "forms_fixture.h"
#include "frame/core/SettingsStore.h"
#include "platform/dbase/DbfTable.h"
#include "platform/ini/IniFile.h"
#include "platform/sql/Database.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace billing;
using platform::DbfField;
using platform::DbfTable;
using platform::DbfValue;

namespace {

// Writes a dBase table for an import to read. Each row must give its values in the order of the
// fields, and the folder is created first because the sources live in a Data folder that does not
// exist yet.
void makeTable(const QString &path, const std::vector<DbfField> &fields,
               const std::vector<std::vector<DbfValue>> &rows)
{
    QDir().mkpath(QFileInfo(path).path());
    DbfTable::create(path.toStdString(), fields);
    auto table = DbfTable::open(path.toStdString());
    for (const auto &row : rows)
        table->append(row);
}

DbfField chr(const char *name, int length)
{
    return DbfField{name, 'C', length, 0};
}
DbfField num(const char *name, int length)
{
    // Zero decimals: these columns hold whole numbers, which the rows give as std::int64_t.
    return DbfField{name, 'N', length, 0};
}

// The local-tax program's holders, its folder named in the registry; the file's name in capitals
// as a copy from Windows may leave it.
void localTaxSource(formstest::Scratch &data)
{
    const QString folder = data.path(QStringLiteral("Taxe"));
    // The blanks before the path are deliberate: the import has to find the folder in spite of
    // them.
    data.services().settings().WriteRegistry(91, QStringLiteral("CALE"), QStringLiteral("  ") + folder);
    makeTable(
        folder + QStringLiteral("/Data/PELMAROK.DBF"),
        {chr("SATUL", 30), chr("ROL", 9), chr("NUMEP", 40), chr("CNP", 13), chr("ADRESA", 40)},
        {{std::string("VALE"), std::string("10"), std::string("POP \"ION\""), std::string("1800101221144"),
          std::string("NR. 1")},
         {std::string("DEAL"), std::string("2"), std::string("ION%_X"), std::string(""),
          std::string("NR. 2")},
         {std::string("DEAL"), std::string("1"), std::string("ANA"), std::string(""), std::string("NR. 3")}});
}

} // namespace

TEST(FirstRun, LocalTaxProgram)
{
    formstest::Scratch data;
    localTaxSource(data);
    // A counter that does not start at 1 shows that the import takes its ids from it: three
    // holders get 40, 41 and 42, and 43 is left as the next one.
    data.services().settings().WriteIndex(QStringLiteral("IDOM"), 40);
    TEvidente screen(data.services(), data.ui());
    screen.OpenLists();
    ASSERT_EQ(screen.NrConsumatori(), "0");
    ASSERT_TRUE(screen.FirstRunImport(TEvidente::FirstRun::LocalTax));
    EXPECT_TRUE(data.said.empty());
    EXPECT_EQ(screen.NrConsumatori(), "3");
    // Ids follow locality and then roll number, not the order of the source: DEAL 1, DEAL 2, VALE
    // 10, although the table was written as 10, 2, 1. The quotes, % and _ in the names must arrive
    // unchanged.
    EXPECT_EQ(data.rows("SELECT IDOM, LOC, ROL, NUMEP, CNP, ADRESA, TIP, SERIEC, IDX, COTA, CANAL, REST FROM "
                        "Oameni ORDER BY IDOM"),
              "40,DEAL,1,ANA,,NR. 3,2,A,0,1.0,DA,0.0|"
              "41,DEAL,2,ION%_X,,NR. 2,2,A,0,1.0,DA,0.0|"
              "42,VALE,10,POP \"ION\",1800101221144,NR. 1,2,A,0,1.0,DA,0.0");
    EXPECT_EQ(data.services().settings().ReadIndex(QStringLiteral("IDOM")), 43);
}

TEST(FirstRun, AgriculturalRegister)
{
    formstest::Scratch data;
    const QString folder = data.path(QStringLiteral("Agricol"));
    QDir().mkpath(data.services().folders().WindowsFolder);
    // This source is found through an ini file in the Windows folder, not through the registry
    // store used for the local-tax program.
    platform::IniFile(data.services().folders().WindowsFolder + QStringLiteral("/Taxe.ini"))
        .write(QStringLiteral("87"), QStringLiteral("CALE"), folder);
    // Of these four rows two should survive. Roll 8 is marked ANULAT, and roll 9 belongs to volume
    // 2, whose TIPRA in the second table is 2 and not 1. Rolls 7 and 3 both point to volume 1 and
    // take their locality, SAT, from it.
    makeTable(folder + QStringLiteral("/Data/Tundrasel.dbf"),
              {chr("ROL", 9), chr("STRADA1", 30), chr("NR1", 6), chr("NUME1", 40), chr("CNP1", 13),
               num("IDVOL", 6), chr("ANULAT", 2)},
              {{std::string("7"), std::string("STR. MARE"), std::string("12"), std::string("VASILE"),
                std::string(""), std::int64_t(1), std::string("")},
               {std::string("8"), std::string("STR. MICA"), std::string(""), std::string("ANULAT"),
                std::string(""), std::int64_t(1), std::string("DA")},
               {std::string("9"), std::string("STR. NOUA"), std::string("1"), std::string("STRAIN"),
                std::string(""), std::int64_t(2), std::string("")},
               {std::string("3"), std::string(""), std::string("5"), std::string("MARIA"), std::string(""),
                std::int64_t(1), std::string("")}});
    makeTable(folder + QStringLiteral("/Data/brakeny.dbf"),
              {num("IDVOL", 6), chr("LOCALIT", 30), num("TIPRA", 2)},
              {{std::int64_t(1), std::string("SAT"), std::int64_t(1)},
               {std::int64_t(2), std::string("SAT"), std::int64_t(2)}});
    TEvidente screen(data.services(), data.ui());
    screen.OpenLists();
    ASSERT_TRUE(screen.FirstRunImport(TEvidente::FirstRun::AgriculturalRegister));
    // Cancelled rows and other kinds of volume stay out; no sewerage is assumed.
    EXPECT_EQ(data.rows("SELECT LOC, ROL, NUMEP, ADRESA, TIP, SERIEC, CANAL FROM Oameni ORDER BY IDOM"),
              "SAT,3,MARIA,5,2,A,|SAT,7,VASILE,STR. MARE 12,2,A,");
    // Only the two rows kept used up an id, 1 and 2; the rows left out took none.
    EXPECT_EQ(data.services().settings().ReadIndex(QStringLiteral("IDOM")), 3);
}

TEST(FirstRun, MissingSourcesAndAnswers)
{
    formstest::Scratch data;
    TEvidente screen(data.services(), data.ui());
    screen.OpenLists();
    // Cancel and Manual differ only in the answer returned. Neither says anything, so the three
    // messages expected below belong to the three failed imports, in the order of the calls.
    EXPECT_FALSE(screen.FirstRunImport(TEvidente::FirstRun::Cancel));
    EXPECT_TRUE(screen.FirstRunImport(TEvidente::FirstRun::Manual));
    EXPECT_FALSE(screen.FirstRunImport(TEvidente::FirstRun::LocalTax));
    EXPECT_FALSE(screen.FirstRunImport(TEvidente::FirstRun::AgriculturalRegister));
    // With a path now registered the program counts as installed, but no table was put there, so
    // the message changes from not installed to containing no data.
    data.services().settings().WriteRegistry(91, QStringLiteral("CALE"), data.path(QStringLiteral("Gol")));
    EXPECT_FALSE(screen.FirstRunImport(TEvidente::FirstRun::LocalTax));
    const std::vector<std::string> expected = {
        "tell: \rProgramul Impozite si Taxe Locale nu este instalat in acest calculator!",
        "tell: \rProgramul Registrul Agricol nu este instalat in acest calculator!",
        "tell: \rProgramul Impozite si Taxe Locale nu contine date!"};
    EXPECT_EQ(data.said, expected);
    EXPECT_EQ(data.rows("SELECT COUNT(*) FROM Oameni"), "0");
}

TEST(FirstRun, FailingHalfWayLeavesTheRegisterEmpty)
{
    formstest::Scratch data;
    localTaxSource(data);
    FormUi ui = data.ui();
    bool fail = true;
    // Throws from the progress callback once two records are reported done, which breaks the
    // import in the middle with the third still to come. The flag is captured by reference, so
    // clearing it later also reaches the callback the screen already has; it must therefore
    // outlive the screen.
    ui.progress = [&](int done, int) {
        if (fail && done == 2)
            throw std::runtime_error("Discul este plin!");
    };
    TEvidente screen(data.services(), ui);
    screen.OpenLists();
    EXPECT_FALSE(screen.FirstRunImport(TEvidente::FirstRun::LocalTax));
    // Stops the test if nothing was said, since the next line reads the first message.
    ASSERT_EQ(data.said.size(), 1u);
    EXPECT_EQ(data.said[0], "tell: Discul este plin!");
    EXPECT_EQ(data.rows("SELECT COUNT(*) FROM Oameni"), "0");
    // The ids went back with the records, so none is skipped; the next opening offers the
    // import again.
    EXPECT_EQ(data.services().settings().ReadIndex(QStringLiteral("IDOM")), 1);
    screen.OpenLists();
    EXPECT_EQ(screen.NrConsumatori(), "0");
    // The same screen and the same source are used again, so the second attempt succeeds only if
    // the first left nothing behind that blocks it. Its ids run from 1 to 3, as in a first import.
    fail = false;
    EXPECT_TRUE(screen.FirstRunImport(TEvidente::FirstRun::LocalTax));
    EXPECT_EQ(data.rows("SELECT MIN(IDOM), MAX(IDOM) FROM Oameni"), "1,3");
}

TEST(FirstRun, UnreadableSourceNamesItsFile)
{
    formstest::Scratch data;
    const QString folder = data.path(QStringLiteral("Taxe"));
    data.services().settings().WriteRegistry(91, QStringLiteral("CALE"), folder);
    QDir().mkpath(folder + QStringLiteral("/Data"));
    // The name is in mixed case here and in capitals in localTaxSource, so the two tests together
    // cover both spellings.
    QFile broken(folder + QStringLiteral("/Data/Pelmarok.dbf"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a table");
    // Closing writes the buffered bytes to disk before the import opens the file.
    broken.close();
    TEvidente screen(data.services(), data.ui());
    screen.OpenLists();
    EXPECT_FALSE(screen.FirstRunImport(TEvidente::FirstRun::LocalTax));
    ASSERT_EQ(data.said.size(), 1u);
    // Only the file's name is looked for, which leaves the rest of the message free to change.
    EXPECT_NE(data.said[0].find("Pelmarok.dbf"), std::string::npos) << data.said[0];
    EXPECT_EQ(data.rows("SELECT COUNT(*) FROM Oameni"), "0");
}
