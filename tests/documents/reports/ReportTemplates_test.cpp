// The report templates the program carries, read by xlrd as a first start and a run write
// them: every marker, head and total where the reports and their users look for it.
#include "DocumentsTest.h"
#include "frame/core/Templates.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// Pairs a resource's type and name with cells its workbook has to hold. The test extracts the
// resource to a file, reads the cells back and looks up these strings, so a template may hold more
// cells than are listed here without failing.
struct Carried
{
    const char *type, *name;
    // An entry has to equal the whole cell text: the three spaces inside "Sold   initial" count,
    // and so does the space after a marker if there is one.
    std::vector<const char *> cells; // "A1=text" as cellValues gives them
};

TEST(ReportTemplates, MarkersHeadsAndTotalsWhereTheReportsLook)
{
    // The row with %NRCRT is the one the reports repeat for their data: row 7 in SOLDURI,
    // ListaChit and JurnalV, row 8 in BordApaF, row 6 in BordAnalitic. BORDSINTETIC has none, only
    // bracketed single values. Moving a marker to another row also shifts the cell names and
    // formula ranges that the workbook tests expect.
    const Carried templates[] = {
        {"SOLDURI", "MODEL", {"A2=#TITLU",     "A4=Nr. crt.", "B4=Localitatea",    "C4=Numele si prenumele",
                              "D4=ROL",        "E4=Adresa",   "F4=Sold   initial", "G4=Total",
                              "G5=Facturat",   "G6=Restanta", "H6=Curent",         "I4=Incasat",
                              "J4=Sold final", "A7=%NRCRT",   "B7=#LOC",           "C7=#NUMEP",
                              "D7=#ROL",       "E7=#ADRESA",  "F7=#REST",          "G7=#FR",
                              "H7=#FC",        "I7=#TC",      "J7=#SOLD",          "K7=#DBF",
                              "E8=TOTAL"}},
        {"ListaChit", "Incluse", {"E2=[TITLU]",   "E3=#perioada",   "C5=[Chitanta]", "C6=Nr.",
                                  "D6=Data",      "A7=%NRCRT",      "B7=#SERIEC",    "C7=#NRC",
                                  "D7=#DATAC",    "E7=#NUMEP",      "F7=#ADRESA",    "G7=#SUMA",
                                  "H7=#RESTANTA", "I7=#PENAL",      "J7=#ALTEINC",   "L7=#DBF",
                                  "F8=TOTAL",     "A10=Pret apa",   "B10=[PApa]",    "C10=* din care:",
                                  "D10=apa=",     "A11=Pret canal", "B11=[PCanal]",  "D11=canal="}},
        {"JurnalV",
         "Incluse",
         {"A2=JURNAL VANZARI",
          "A3=#perioada",
          "H4=TVA %",
          "I4=[TVA]",
          "A5=Nr. crt.",
          "B5=Factura",
          "B6=Data",
          "C6=Seria",
          "D6=Numar",
          "E5=Cumparator",
          "F5=CNP",
          "G5=Valoare totala",
          "H5=Baza impozabila",
          "I5=TVA",
          "A7=%NRCRT",
          "B7=#DATAF",
          "C7=#SERIEF",
          "D7=#NRF",
          "E7=#NUMEP",
          "F7=#CNP",
          "G7=#TOTAL",
          "H7=#BAZA",
          "I7=#TVA",
          "J7=#DBF",
          "F8=TOTAL"}},
        {"BordApaF",
         "Incluse",
         {"E2=BORDEROU CONSUM APA FACTURATA", "E3=#perioada", "A4=#LOC", "B6=FACTURA", "F6=ABONAT",
          "A8=%NRCRT", "B8=#SERIEF", "C8=#NRF", "D8=#DATAF", "E8=#NRLUNI", "F8=#NUMEP", "G8=#CNP",
          "H8=#CANAL", "I8=#CONSUMA", "J8=#PIERDERE", "K8=#PRET", "L8=#DBF", "H9=TOTAL", "G10=TOTAL CONSUM"}},
        {"BordAnalitic",
         "Incluse",
         {"C2=Balanta analitica abonati", "C3=#perioada", "D5=Sold precedent", "E5=Facturi emise",
          "F5=Incasari", "G5=Sold final", "A6=%NRCRT", "B6=#NUMEP", "C6=#CNP", "D6=#SOLDI", "E6=#FACT1",
          "F6=#CHIT1", "H6=#DBF", "C7=TOTAL"}},
        {"BORDSINTETIC",
         "Incluse",
         {"A2=Balanta sintetica", "A3=[perioada]", "C7=Debit", "D7=Alte servicii", "E7=Penalitati",
          "F7=Total", "A8=Sold initial", "C8=[Sold0]", "A9=Total facturat", "C9=[TFact]", "A10=Total incasat",
          "C10=[TChit]", "D10=[TAlte]", "E10=[PenI]", "A11=Sold final"}},
    };
    QTemporaryDir dir;
    for (const Carried &t : templates) {
        SCOPED_TRACE(t.type);
        const QString file = dir.path() + u'/' + QString::fromLatin1(t.type) + QStringLiteral(".xls");
        // The type, not the name, makes the file name, because five of the six templates share the
        // name "Incluse" and would overwrite one another in this folder.
        frame::ExtractResource(QString::fromLatin1(t.type), QString::fromLatin1(t.name), file);
        const QStringList cells = documents_test::cellValues(file);
        // The check does not stop at the first miss, so one run reports the missing cells of a
        // template together, with the cells that were found.
        for (const char *cell : t.cells)
            EXPECT_TRUE(cells.contains(QString::fromUtf8(cell))) << cell << "\n"
                                                                 << cells.join(u' ').toStdString();
    }
}

TEST(ReportTemplates, FirstStartWritesTheDataFolderOnes)
{
    QTemporaryDir dir;
    frame::ExtractTemplates(dir.path());
    // Only that the files can be read and are not empty is checked here. BordApaF2.xls is the name
    // on disk, while the test above extracts the resource type BordApaF. The balances' template is
    // not in this list: its report writes it to the temporary folder when it runs.
    for (const char *file : {"ListaChit.xls", "JurnalV.xls", "BordApaF2.xls", "BordAnalitic.xls"})
        EXPECT_FALSE(documents_test::xlsCells(dir.path() + u'/' + QString::fromLatin1(file)).isEmpty())
            << file;
    EXPECT_FALSE(frame::TemplatesMissingFromBuild().contains(QStringLiteral("JurnalV.xls")));
}

} // namespace
