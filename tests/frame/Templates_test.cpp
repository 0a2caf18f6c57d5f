// Writing the templates into the data folder: which are written, kept,
// rewritten or removed, with a few templates carried by this test.
#include "FrameTest.h"
#include "FullDisk.h"

#include "frame/core/Templates.h"

#include <QDir>
#include <QFileInfo>

using namespace frame;

namespace {

using TemplatesTest = FrameTest;

TEST_F(TemplatesTest, MissingOnesAreWrittenEditedOnesKeptAndBordAnaliticRewritten)
{
    const QString data = makeFolders().DataFolder;
    writeFile(data + "/ListaFact.xls", "lista veche");
    writeFile(data + "/ModelFact2.rtf", "factura veche");
    writeFile(data + "/ModelChitanta.rtf", "chitanta veche"); // its replacement is not in this build
    ExtractTemplates(data);
    EXPECT_EQ(readFile(data + "/RC.xls"), "rc din program");
    EXPECT_EQ(readFile(data + "/BordAnalitic.xls"), "bord analitic din program");
    EXPECT_EQ(readFile(data + "/ModelFact4.rtf"), "factura din program");
    EXPECT_FALSE(QFileInfo::exists(data + "/ModelFact2.rtf"));
    EXPECT_FALSE(QFileInfo::exists(data + "/ListaFact.xls"));
    EXPECT_EQ(readFile(data + "/ModelChitanta.rtf"), "chitanta veche");
    EXPECT_FALSE(QFileInfo::exists(data + "/Instiintare.rtf")); // no placeholder for a template not carried

    writeFile(data + "/RC.xls", "rc editat");
    writeFile(data + "/BordAnalitic.xls", "bord editat");
    writeFile(data + "/MODELFACT4.RTF", "factura editata");
    QFile::remove(data + "/ModelFact4.rtf");
    ExtractTemplates(data);
    EXPECT_EQ(readFile(data + "/RC.xls"), "rc editat");
    EXPECT_EQ(readFile(data + "/BordAnalitic.xls"), "bord analitic din program");
    EXPECT_EQ(readFile(data + "/MODELFACT4.RTF"), "factura editata");
    EXPECT_FALSE(QFileInfo::exists(data + "/ModelFact4.rtf"));

    // A deleted template comes back; one held by an office program is left alone.
    QFile::remove(data + "/RC.xls");
    writeFile(data + "/BordAnalitic.xls", "bord deschis");
    writeFile(data + "/.~lock.BordAnalitic.xls#", "");
    ExtractTemplates(data);
    EXPECT_EQ(readFile(data + "/RC.xls"), "rc din program");
    EXPECT_EQ(readFile(data + "/BordAnalitic.xls"), "bord deschis");
}

// A full disk at start-up: a template that is there stays as it was, the refresh of
// BordAnalitic.xls included, and only a missing one that cannot be written is an error, which
// names the file and the cause.
TEST_F(TemplatesTest, AFullDiskKeepsEveryTemplateThatIsThere)
{
    const QString data = makeFolders().DataFolder;
    ExtractTemplates(data);
    writeFile(data + "/BordAnalitic.xls", "bord vechi");
    QFile::remove(data + "/RC.xls");
    const int code = quenta_test::runWithFileLimit(4, [&] {
        try {
            ExtractTemplates(data);
            return 0;
        } catch (const std::runtime_error &e) {
            return e.what() == "Fisierul " + data.toStdString() +
                                   "/RC.xls nu a putut fi scris: fisierul depaseste marimea permisa"
                       ? 1
                       : 2;
        }
    });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(readFile(data + "/BordAnalitic.xls"), "bord vechi");
    EXPECT_EQ(readFile(data + "/ModelFact4.rtf"), "factura din program");
    EXPECT_FALSE(QFileInfo::exists(data + "/RC.xls"));
    EXPECT_EQ(QDir(data).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(TemplatesTest, ExtractResourceWritesTheBytesOrReportsAMissingResource)
{
    const QString temp = makeFolders().TempFolder;
    ExtractResource("RC", "Incluse", temp + "/rc.xls");
    EXPECT_EQ(readFile(temp + "/rc.xls"), "rc din program");
    EXPECT_THROW(ExtractResource("Nimic", "MODEL", temp + "/n.rtf"), ResourceError);
    EXPECT_FALSE(QFileInfo::exists(temp + "/n.rtf"));
    EXPECT_THROW(ExtractResource("RC", "Incluse", temp + "/nu/exista/rc.xls"), std::runtime_error);
}

TEST_F(TemplatesTest, RowsWhoseResourcesThisBuildLacks)
{
    EXPECT_EQ(TemplatesMissingFromBuild(),
              QStringList({"Instiintare.rtf", "Somatie.rtf", "Titlu.rtf", "ModelChitanta2.rtf",
                           "ModelChitantaD.rtf", "BordApaF2.xls", "FacturaTVA4.xls", "JurnalV.xls",
                           "ListaChit.xls"}));
}

} // namespace
