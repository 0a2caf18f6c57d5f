// The templates the program carries, as a first start writes them: read by xlrd and
// unrtf, with every marker and field where the fillers look for it.
#include "DocumentsTest.h"
#include "frame/core/Templates.h"
#include "spreadsheet/file/TExcelFile.h"
#include "spreadsheet/file/TSheetAdapter.h"
#include "spreadsheet/file/TZuzImport.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Marker text -> the cells holding it ("A12"), in order.
QMap<QString, QStringList> Markers(const QString &file)
{
    QMap<QString, QStringList> markers;
    for (const QString &line : documents_test::xlsCells(file)) {
        const QStringList parts = line.split(u'\t');
        const QString value = parts.value(2);
        if (parts.value(1) == QStringLiteral("text") && (value.startsWith(u'#') || value.startsWith(u'%')))
            markers[value.toUpper()] << parts[0].section(u'!', 1);
    }
    return markers;
}

TEST(CarriedTemplates, VatInvoiceHoldsTheInvoiceTwiceTwentyFiveRowsApart)
{
    QTemporaryDir dir;
    frame::ExtractTemplates(dir.path());
    const auto markers = Markers(dir.path() + QStringLiteral("/FacturaTVA4.xls"));
    const QMap<QString, QStringList> expected{
        {"#CUMPARATOR", {"C7", "C32"}},
        {"#CI", {"F8", "F33"}},
        {"#SR", {"G2", "G27"}},
        {"#CUIC", {"C8", "C33"}},
        {"#NR", {"I2", "I27"}},
        {"#DATA", {"G3", "G28"}},
        {"#ADRESAC", {"C9", "C34"}},
        {"#ROL", {"C10", "C35"}},
        {"%NRCRT", {"A12", "A37"}},
        {"#DENUMIRE", {"B12", "B37"}},
        {"#CANT", {"F12", "F37"}},
        {"#PRETU", {"G12", "G37"}},
        {"#DBF", {"J12", "J37"}},
        {"#INDEX", {"A15", "A40"}},
        {"#OBS1", {"A16", "A41"}},
        {"#OBS2", {"A17", "A42"}},
        {"#DETALII", {"A18", "A43"}},
        {"#RESTANTA", {"C19", "C44"}},
        {"#MAJORARI", {"G19", "G44"}},
        {"#PAGEBREAK", {"A49"}},
        {"#COTATVA", {"F4", "F29"}},
        // The service's own data, filled from the settings at each print.
        {"#FURNIZOR", {"A1", "A26"}},
        {"#CIFFURNIZOR", {"A2", "A27"}},
        {"#ADRESAFURNIZOR", {"A4", "A29"}},
        {"#CONTFURNIZOR", {"A5", "A30"}},
    };
    EXPECT_EQ(markers, expected);
    // The block is exactly 49 rows: nothing below the page break.
    const QStringList cells = documents_test::xlsCells(dir.path() + QStringLiteral("/FacturaTVA4.xls"));
    for (const QString &line : cells) {
        const int row = QRegularExpression(QStringLiteral("![A-Z]+(\\d+)\t")).match(line).captured(1).toInt();
        EXPECT_LE(row, 49) << line.toStdString();
    }
    EXPECT_TRUE(cells.contains(QStringLiteral("Factura!C19\ttext\t#RESTANTA\t0.00")));
}

TEST(CarriedTemplates, CashRegisterAndSewerageListBands)
{
    QTemporaryDir dir;
    frame::ExtractTemplates(dir.path());
    const auto rc = Markers(dir.path() + QStringLiteral("/RC.xls"));
    const QMap<QString, QStringList> rcExpected{
        {"#PERIOADA", {"A5"}},    {"#SOLDP", {"G6"}},  {"%NRCRT", {"A8"}}, {"#DOCJUS", {"B8"}},
        {"#DATAR", {"C8"}},       {"#SERIE", {"D8"}},  {"#NR", {"E8"}},    {"#REPREZ", {"F8"}},
        {"#INCASAT", {"G8"}},     {"#PLATIT", {"H8"}}, {"#DBF", {"I8"}},   {"#UNITATEA", {"A1"}},
        {"#CIFFURNIZOR", {"A2"}},
    };
    EXPECT_EQ(rc, rcExpected);

    const QString conCan = dir.path() + QStringLiteral("/ConCan.xls");
    frame::ExtractResource(QStringLiteral("ConCan"), QStringLiteral("MODEL"), conCan);
    const QStringList cells = documents_test::cellValues(conCan);
    EXPECT_TRUE(cells.contains(QStringLiteral("A1=LISTA CONSUMATORILOR CU CANALIZARE")));
    EXPECT_EQ(cells.filter(QRegularExpression(QStringLiteral("^[A-I]5="))),
              (QStringList{"A5=%NRCRT", "B5=#LOC", "C5=#ROL", "D5=#NUMEP", "E5=#ADRESA", "F5=#CNP", "G5=#TIP",
                           "H5=#NRPERS", "I5=#DBF"}));
}

TEST(CarriedTemplates, RtfTemplatesReadByUnrtfWithTheirFields)
{
    QTemporaryDir dir;
    frame::ExtractTemplates(dir.path());
    const struct
    {
        const char *file;
        QStringList fields;
    } cases[] = {
        {"ModelFact4.rtf", {"[SerieF]",         "[NrF]",          "[DataF]",
                            "[NUMEP]",          "[CNP]",          "[CI]",
                            "[Adresa]",         "[Loc]",          "[Den1]",
                            "[Cant1]",          "[N8]",           "[u8]",
                            "[Val8]",           "[Obs1]",         "[Obs2]",
                            "[Detalii]",        "[RESTANTA]",     "[Total]",
                            "[TotalG]",         "[Furnizor]",     "[CIFFurnizor]",
                            "[AdresaFurnizor]", "[ContFurnizor]", "[BancaFurnizor]"}},
        {"ModelChitanta2.rtf",
         {"[SERIEC]", "[NRC]", "[PLATITOR]", "[NUMEP]", "[Linia1]", "[TOTAL]", "[TotalLit]", "[Furnizor]",
          "[CIFFurnizor]", "[AdresaFurnizor]"}},
        {"ModelChitantaD.rtf",
         {"[SERIEC]", "[NRC]", "[DATA]", "[PLATITOR]", "[NUMEP]", "[ROL]", "[Adresa]", "[Loc]", "[CNP]",
          "[CF]", "[Linia1]", "[CURENT1]", "[Furnizor]", "[CIFFurnizor]", "[AdresaFurnizor]"}},
        {"Instiintare.rtf",
         {"[DATA]", "[NUMEP]", "[Furnizor]", "[CIFFurnizor]", "[AdresaFurnizor]", "[ContFurnizor]",
          "[BancaFurnizor]"}},
        {"Somatie.rtf", {"[Furnizor]", "[CIFFurnizor]", "[AdresaFurnizor]", "[ContFurnizor]"}},
        {"Titlu.rtf", {"[Furnizor]", "[CIFFurnizor]", "[AdresaFurnizor]", "[ContFurnizor]"}},
    };
    // No built-in template keeps a placeholder for the service's data.
    for (const char *file : {"ModelFact4.rtf", "ModelChitanta2.rtf", "ModelChitantaD.rtf", "Instiintare.rtf",
                             "Somatie.rtf", "Titlu.rtf"})
        EXPECT_FALSE(documents_test::rtfText(dir.path() + u'/' + QLatin1String(file))
                         .contains(QStringLiteral("de completat")))
            << file;
    for (const auto &c : cases) {
        const QString text = documents_test::rtfText(dir.path() + u'/' + QLatin1String(c.file));
        for (const QString &field : c.fields)
            EXPECT_TRUE(text.contains(field)) << c.file << " " << field.toStdString();
    }
}

// Every workbook the program carries prints on A4, upright or across as its width needs,
// scaled to one page across and as many pages down as its rows take.
TEST(CarriedTemplates, WorkbooksFitTheirPageAcross)
{
    QTemporaryDir dir;
    frame::ExtractTemplates(dir.path());
    const struct
    {
        const char *type, *name;
        bool portrait;
    } cases[] = {
        {"FacturaTVA", "Incluse", true},    {"BORDSINTETIC", "Incluse", true},
        {"BordAnalitic", "Incluse", true},  {"SITFIN", "MODEL", true},
        {"BordApaF", "Incluse", false},     {"ConCan", "MODEL", false},
        {"DEINCASAT", "MODEL", false},      {"JurnalV", "Incluse", false},
        {"LISTAFACTPEN", "Incluse", false}, {"ListaChit", "Incluse", false},
        {"RC", "Incluse", false},           {"SIT2", "Incluse", false},
        {"SOLDURI", "MODEL", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        const QString path = dir.filePath(QLatin1String(c.type) + QStringLiteral(".xls"));
        frame::ExtractResource(QLatin1String(c.type), QLatin1String(c.name), path);
        spreadsheet::TBiffAdapter adapter;
        spreadsheet::TZuzImport facade;
        facade.Adapter = &adapter;
        facade.OpenFile(path.toStdString());
        facade.SetActiveSheet(1);
        spreadsheet::TExcelFile &file = *facade.Workbook();
        const int options = file.GetPrintOptions();
        EXPECT_EQ(options & 0x04, 0); // the paper and orientation are given
        EXPECT_EQ((options & 0x02) != 0, c.portrait);
        EXPECT_EQ(file.GetPrintPaperSize(), 9); // A4
        EXPECT_TRUE(file.GetPrintFitToPage());
        EXPECT_EQ(file.GetPrintFitWidth(), 1);
        EXPECT_EQ(file.GetPrintFitHeight(), 0);
        facade.CloseFile();
    }
}

} // namespace
