// The debt workbooks filled from the program's own templates, read back by xlrd.
#include "documents/reports/debts/xls/DebtWorkbooks.h"

#include "../debts/debts_fixture.h"
#include "DocumentsTest.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using debtstest::ProgramFolder;

namespace {

const QDate kToday(2026, 6, 15);

QString joined(const QString &path)
{
    return documents_test::cellValues(path).join(u' ');
}

QString formulas(const QString &path)
{
    QProcess dump;
    dump.start(QStringLiteral(QUENTA_BINARY_DIR "/bin/xlsdump"), {QStringLiteral("--formulas"), path});
    EXPECT_TRUE(dump.waitForFinished(60000));
    return QString::fromUtf8(dump.readAllStandardOutput());
}

class DebtWorkbooks : public ::testing::Test
{
protected:
    DebtWorkbooks() : f("debt-workbooks")
    {
        f.consumer({.IDOM = 1, .NUMEP = "Ana \"Ţepeş\"", .REST = 10, .ROL = "10", .ADRESA = "Str. 1"});
        f.invoice(1, "2026-01-05", 50, 1);
        f.receipt(1, "2026-03-01", 35);
        f.consumer({.IDOM = 2, .NUMEP = "Bogdan", .LOC = "Oras", .TIP = 0, .ROL = "9"});
    }
    documents::DocumentContext context()
    {
        return {f.db(), settings, f.store(), f.folders(), frame::Clock::Fixed(kToday), {}, false};
    }
    ProgramFolder f;
    frame::AdminSettings settings = debtstest::PenaltySettings();
};

TEST_F(DebtWorkbooks, UnpaidList)
{
    const documents::DocumentResult r = documents::ListUnpaidPenalties(context(), kToday);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(QFileInfo(r.path).fileName().toStdString(), "Rap0.xls");
    const QString cells = joined(r.path);
    EXPECT_TRUE(cells.contains(QStringLiteral("E3=la data de 15.06.2026"))) << cells.toStdString();
    // 25 left of the January invoice, 5 months at 1%.
    EXPECT_TRUE(
        cells.contains(QStringLiteral("A7=1 B7=46027 C7=F D7=1 E7=Ana \"Ţepeş\" F7=Str. 1 G7=25 H7=1.25")))
        << cells.toStdString();
    // The band's sums start on the row above it.
    const QString sums = formulas(r.path);
    for (const char *formula : {"!G8\t=SUM(G6:G7)", "!H8\t=SUM(H6:H7)", "!H9\t=G8+H8"})
        EXPECT_TRUE(sums.contains(QLatin1String(formula))) << formula << sums.toStdString();
    EXPECT_TRUE(QDir(f.folders().TempFolder).entryList({QStringLiteral("ListaFactP*")}).isEmpty());
    // The service's name: what is missing, then what the settings hold.
    EXPECT_TRUE(cells.startsWith(QStringLiteral("A1=(de completat) "))) << cells.toStdString();
    settings.DenumSoc = QStringLiteral("Apa Vie SRL");
    EXPECT_TRUE(joined(documents::ListUnpaidPenalties(context(), kToday).path)
                    .startsWith(QStringLiteral("A1=Apa Vie SRL ")));
}

// The progress window of the unpaid list is started with its maximum and moves as the work goes
// on: the tables read, every 100 consumers walked, the list written; it ends full.
TEST_F(DebtWorkbooks, UnpaidListMovesTheBarWithTheWork)
{
    for (std::int64_t idom = 10; idom < 260; ++idom)
        f.consumer({.IDOM = idom, .NUMEP = "Consumator", .REST = 1});
    QStringList seen;
    documents::DocumentContext c = context();
    c.progress.start = [&](int maximum) { seen << QStringLiteral("start %1").arg(maximum); };
    c.progress.step = [&] {
        const bool written =
            !QDir(f.folders().ProgramFolder).entryList({QStringLiteral("Rap*.xls")}).isEmpty();
        seen << (written ? QStringLiteral("step, written") : QStringLiteral("step"));
    };
    const documents::DocumentResult r = documents::ListUnpaidPenalties(c, kToday);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    // 252 consumers: the tables, two hundreds of consumers, the list.
    EXPECT_EQ(seen, (QStringList{"start 4", "step", "step", "step", "step, written"}));
}

TEST_F(DebtWorkbooks, SummaryOfEveryLocalityAndOfOne)
{
    const documents::DocumentResult all =
        documents::SummarySituation(context(), std::nullopt, documents::SummaryOrder::Roll);
    ASSERT_TRUE(all.ok()) << all.message.toStdString();
    const QString cells = joined(all.path);
    EXPECT_TRUE(cells.startsWith(QStringLiteral("A1=* A2=SITUATIA CONSUMATORILOR LA DATA DE 15.06.2026")))
        << cells.toStdString();
    // Zero amounts are empty cells; Bogdan has no unpaid debt, so no penalty
    // either, and his total is saved as 0.
    EXPECT_TRUE(cells.contains(QStringLiteral("A6=1 B6=Bogdan D6=9 E6=Oras G6=PAUSAL M6=0 A7=2")))
        << cells.toStdString();
    EXPECT_TRUE(cells.contains(
        QStringLiteral("A7=2 B7=Ana \"Ţepeş\" D7=10 E7=Sat F7=Str. 1 G7=INDIVIDUAL K7=25 L7=1.25 M7=")))
        << cells.toStdString();
    EXPECT_TRUE(formulas(all.path).contains(QStringLiteral("!M7\t=K7+L7")));

    const documents::DocumentResult one =
        documents::SummarySituation(context(), QStringLiteral("Oras"), documents::SummaryOrder::Name);
    ASSERT_TRUE(one.ok());
    EXPECT_TRUE(joined(one.path).startsWith(QStringLiteral("A1=Localitatea: Oras")));
}

TEST_F(DebtWorkbooks, CollectionList)
{
    const documents::DocumentResult r = documents::ListToCollect(context(), QStringLiteral("Sat"));
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    const QString cells = joined(r.path);
    EXPECT_TRUE(cells.contains(QStringLiteral("G1=Sat A2=Data: B2=15.06.2026"))) << cells.toStdString();
    // 25 owed today, 1.25 of penalties: whole lei.
    EXPECT_TRUE(cells.contains(QStringLiteral("A5=1 B5=Ana \"Ţepeş\" C5=Str. 1 F5=25 G5=1")))
        << cells.toStdString();
    const QString sums = formulas(r.path);
    for (const char *formula : {"!H5\t=F5+G5", "!F6\t=SUM(F4:F5)", "!H6\t=SUM(H4:H5)"})
        EXPECT_TRUE(sums.contains(QLatin1String(formula))) << formula << sums.toStdString();
    const documents::DocumentResult all = documents::ListToCollect(context(), std::nullopt);
    EXPECT_TRUE(joined(all.path).contains(QStringLiteral("G1=* indiferent *")));
}

TEST_F(DebtWorkbooks, Statement)
{
    f.consumer({.IDOM = 3, .NUMEP = "Ion [Nume]", .REST = 10, .ADRESA = "Str. 3"});
    f.invoice(3, "2026-01-05", 50, 9);
    f.receipt(3, "2026-01-05", 60, 0, 0, "B", 4, "CARD BANCAR");
    const documents::DocumentResult r = documents::FinancialStatement(context(), 3);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    const QString cells = joined(r.path);
    // The name's own brackets are not filled again; zero amounts are empty cells. The work
    // of the automation filler is saved in Temp.
    EXPECT_EQ(QFileInfo(r.path).fileName().toStdString(), "XLSTmp1.xls");
    EXPECT_TRUE(cells.contains(QStringLiteral("A2=Nume: Ion [Nume] A3=Adresa: Str. 3 "
                                              "A4=Situatie la data de 15.06.2026")))
        << cells.toStdString();
    EXPECT_TRUE(
        cells.contains(QStringLiteral("A7=1 C7=L.R. E7=10 F7=10 A8=2 B8=46027 C8=Fact.F nr.9 E8=50 F8=60 "
                                      "A9=3 B9=46027 C9=Plata cu CARD BANCAR nr.4 D9=60")))
        << cells.toStdString();
    EXPECT_FALSE(cells.contains(QStringLiteral("F9=")));

    // A name holding another marker's text keeps it: the markers are replaced in one pass.
    f.consumer({.IDOM = 5, .NUMEP = "Ion [Adresa] [LaData]", .ADRESA = "Str. 5"});
    EXPECT_TRUE(joined(documents::FinancialStatement(context(), 5).path)
                    .contains(QStringLiteral("A2=Nume: Ion [Adresa] [LaData] A3=Adresa: Str. 5 ")));

    // Nothing to list: the band row prints empty, no marker on the page.
    f.consumer({.IDOM = 4, .NUMEP = "Dan"});
    const documents::DocumentResult empty = documents::FinancialStatement(context(), 4);
    ASSERT_TRUE(empty.ok());
    const QStringList emptyCells = documents_test::cellValues(empty.path);
    EXPECT_EQ(emptyCells.filter(QRegularExpression(QStringLiteral("=.*[#%]"))), QStringList())
        << emptyCells.join(u' ').toStdString();
    EXPECT_TRUE(emptyCells.contains(QStringLiteral("A2=Nume: Dan"))) << emptyCells.join(u' ').toStdString();
}

} // namespace
