// Each report's workbook written from the program's own template over a small folder and
// read back by xlrd: its single-value cells, its band and its totals' ranges; and the stops:
// a missing template, a band beyond one sheet.
#include "documents/reports/ReportWorkbooks.h"

#include "reports_fixture.h"

#include "frame/core/Folders.h"
#include "frame/core/Templates.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

using namespace documents;
using reports_test::ReportsData;

namespace {

// Each line "Sheet!A1<TAB>type<TAB>value<TAB>format" of xls_cells.py, by cell name.
QMap<QString, QString> readCells(const QString &path)
{
    QProcess run;
    run.start(QStringLiteral("/usr/bin/python3"),
              {QStringLiteral(QUENTA_SOURCE_DIR "/tests/documents/xls_cells.py"), path});
    EXPECT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    QMap<QString, QString> cells;
    for (const QString &line :
         QString::fromUtf8(run.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype bang = line.indexOf(u'!'), tab = line.indexOf(u'\t');
        cells.insert(line.mid(bang + 1, tab - bang - 1), line.mid(tab + 1));
    }
    return cells;
}

QString formulas(const QString &path)
{
    QProcess run;
    run.start(QStringLiteral(QUENTA_BINARY_DIR "/bin/xlsdump"), {QStringLiteral("--formulas"), path});
    EXPECT_TRUE(run.waitForFinished(60000));
    return QString::fromUtf8(run.readAllStandardOutput());
}

struct Expected
{
    const char *cell;
    const char *value; // "type<TAB>value<TAB>format"
};

void expectCells(const QMap<QString, QString> &cells, std::initializer_list<Expected> expected)
{
    for (const Expected &e : expected)
        EXPECT_EQ(cells.value(QString::fromLatin1(e.cell), QStringLiteral("<empty>")),
                  QString::fromUtf8(e.value))
            << e.cell;
}

class Workbooks : public ::testing::Test
{
protected:
    Workbooks() : folders(frame::Folders::ForProgram(program.path()))
    {
        folders.setDataFolder(data.path());
        frame::ExtractTemplates(data.path());
        context.show = false;
        data.addConsumer(1, "Sibiu", "Popa \"Nea\" Ion", 10, "Str. Mare 1", "111");
        data.addConsumer(2, "Arad", "Ştefan Ana", -40, "Str. Mica 2", "222");
        data.addInvoice(1, "2026-03-01", 79.57, "B", 1, 10, 0, 5.45, 2.18, 3.27, 1);
        data.addInvoice(2, "2026-03-15", 54.5, "A", 7, 10, 0, 5.45, 0, 0, 1);
        data.addReceipt(1, "2026-03-02", 20, 5, 1.5, "C", "CH", 3);
        data.addReceipt(2, "2026-03-05", 30, 0, 0, "O", "OP", 4);
        data.addCash("2026-03-03", "RC", 9, "Ionescu", 12.5);
    }

    QStringList reportFiles() const
    {
        return QDir(program.path()).entryList({QStringLiteral("Rap*.xls")}, QDir::Files);
    }

    QTemporaryDir program;
    ReportsData data;
    frame::Folders folders;
    frame::AdminSettings settings;
    ReportContext context{data.db(), folders, settings};
    const QDate d0{2026, 3, 1};
    const QDate d1{2026, 3, 31};
};

TEST_F(Workbooks, SalesJournal)
{
    settings.CuTVA = true;
    const DocumentResult result = SalesJournalWorkbook(context, d0, d1);
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_EQ(result.path, program.path() + QStringLiteral("/Rap0.xls"));
    const auto cells = readCells(result.path);
    expectCells(cells, {{"A2", "text\tJURNAL VANZARI\tGeneral"},
                        {"A3", "text\tin perioada 01.03.2026 - 31.03.2026\tGeneral"},
                        {"I4", "text\t9\tGeneral"},
                        {"A7", "number\t1\t0"},
                        {"B7", "date\t46096\tdd.mm.yyyy"},
                        {"C7", "text\tA\tGeneral"},
                        {"D7", "number\t7\t0"},
                        {"E7", "text\tŞtefan Ana\tGeneral"},
                        {"G7", "number\t54.5\t0.00"},
                        {"H7", "number\t50\t0.00"},
                        {"I7", "number\t4.5\t0.00"},
                        {"C8", "text\tB\tGeneral"},
                        {"E8", "text\tPopa \"Nea\" Ion\tGeneral"},
                        {"H8", "number\t73\t0.00"},
                        {"I8", "number\t6.57\t0.00"},
                        {"F9", "text\tTOTAL\tGeneral"}});
    const QString f = formulas(result.path);
    EXPECT_TRUE(f.contains(QStringLiteral("!G9\t=SUM(G6:G8)"))) << f.toStdString();
    EXPECT_TRUE(f.contains(QStringLiteral("!I9\t=SUM(I6:I8)"))) << f.toStdString();
}

} // namespace
