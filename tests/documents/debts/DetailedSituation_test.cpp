// The detailed situation: the layout read back by xlrd, row by row.
#include "documents/reports/debts/DetailedSituation.h"

#include "debts_fixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using debtstest::Consumer;
using debtstest::ProgramFolder;

namespace {

const QDate kToday(2026, 6, 15);

// The cells of each row as "column=value" (1-based), numbers as their format prints them.
std::map<int, std::string> sheetRows(const QString &path)
{
    const QString dump = debtstest::python(
        QStringLiteral(
            "import sys, xlrd\n"
            "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
            "s = b.sheet_by_index(0)\n"
            "for r in range(s.nrows):\n"
            "    for c in range(s.ncols):\n"
            "        v = s.cell_value(r, c)\n"
            "        if isinstance(v, float):\n"
            "            f = b.format_map[b.xf_list[s.cell_xf_index(r, c)].format_key].format_str\n"
            "            v = ('%.2f' % v) if f == '0.00' else ('%g' % v)\n"
            "        elif v != '':\n"
            "            v = v.replace('_' * 92, '___')\n"
            "        if v != '':\n"
            "            sys.stdout.buffer.write(('%d|%d=%s\\n' % (r + 1, c + 1, v)).encode('utf-8'))\n"),
        {path});
    std::map<int, std::string> rows;
    for (const QString &line : dump.split(u'\n', Qt::SkipEmptyParts)) {
        const int row = line.section(u'|', 0, 0).toInt();
        std::string &text = rows[row];
        text += (text.empty() ? "" : " ") + line.section(u'|', 1).toStdString();
    }
    return rows;
}

// The fonts, header, footer, margins and widths before the first cell (the cells' XF and number
// format records left out), as "id:data" in hex.
std::string setupRecords(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    std::string out;
    for (qsizetype at = 0; at + 4 <= bytes.size();) {
        const auto u = [&](qsizetype i) { return static_cast<unsigned char>(bytes[at + i]); };
        const int id = u(0) | u(1) << 8, length = u(2) | u(3) << 8;
        if (id == 0x0003 || id == 0x0004)
            break;
        if (id != 0x0809 && id != 0x0042 && id != 0x0200 && id != 0x0043 && id != 0x001E)
            out += (out.empty() ? "" : " ") + QByteArray::number(id, 16).toStdString() + ":" +
                   bytes.mid(at + 4, length).toHex().toStdString();
        at += 4 + length;
    }
    return out;
}

void consumers(ProgramFolder &f)
{
    // Half of Ana's January invoice is covered.
    f.consumer({.IDOM = 1,
                .NUMEP = "Ana",
                .REST = 10,
                .TIP = 1,
                .IDX = 120,
                .SERIEC = "S1",
                .ADRESA = "Str. 1",
                .CNP = "123"});
    f.invoice(1, "2026-01-05", 50, 1);
    f.invoice(1, "2026-02-05", 40, 2);
    f.receipt(1, "2026-03-01", 35);
    // Bogdan has only his opening balance.
    f.consumer({.IDOM = 2, .NUMEP = "Bogdan", .REST = 10, .TIP = 0, .COTA = 2.5, .ADRESA = "Str. 2"});
    // Cornel paid ahead.
    f.consumer(
        {.IDOM = 3, .NUMEP = "Cornel", .TIP = 2, .IDX = 30, .COTA = 1.25, .SERIEC = "S2", .CANAL = "NU"});
    f.invoice(3, "2026-04-05", 20, 3);
    f.receipt(3, "2026-04-20", 50);
    f.consumer({.IDOM = 4, .NUMEP = "Dan", .LOC = "Oras", .TIP = 7});
}

TEST(DetailedSituation, LayoutRowByRow)
{
    ProgramFolder f("detailed");
    consumers(f);
    frame::AdminSettings s = debtstest::PenaltySettings();
    s.PretUC = frame::Money::fromLei(3);
    const documents::DetailedResult r =
        documents::DetailedSituation(f.db(), s, f.folders(), QStringLiteral("Sat"), kToday);
    ASSERT_TRUE(r.error.isEmpty());
    EXPECT_EQ(r.path, f.folders().ProgramFolder + QStringLiteral("/Rap1.xls"));
    const std::map<int, std::string> rows = sheetRows(r.path);
    const std::map<int, std::string> expected{
        {2, "3=SITUATIE CONSUMATORI LA DATA DE 15.06.2026"},
        {3, "1=___"},
        {5, "1=1 2=Ana 4=ROL 1 5=CNP 123 7=Canalizare : DA"},
        {6, "3=Sat 4=Str. 1"},
        {7, "3=Apometru individual 4=Serie apom. 5=S1 6=Index 7=120"},
        {8, "3=Factura restanta 4=Valoare 5=Rest de plata 6=Penalitati"},
        {9, "3=L.R. / 05.12.2025 4=10.00 5=0.00 6=0.00"},
        {10, "3=F nr.1 / 05.01.2026 4=50.00 5=25.00 6=1.25"},
        {11, "3=F nr.2 / 05.02.2026 4=40.00 5=40.00 6=1.60 7=Total de plata 8=67.85"},
        {12, "1=___"},
        {14, "1=2 2=Bogdan 4=ROL 2 5=CNP  7=Canalizare : DA"},
        {15, "3=Sat 4=Str. 2"},
        {16, "3=Pausal 6=Cota 7=2.50"},
        {17, "3=Factura restanta 4=Valoare 5=Rest de plata 6=Penalitati"},
        // No invoice: due since yesterday, one month of penalty.
        {18, "3=L.R. / 15.05.2026 4=10.00 5=10.00 6=0.10 7=Total de plata 8=10.10"},
        {19, "1=___"},
        {21, "1=3 2=Cornel 4=ROL 3 5=CNP  7=Canalizare : NU"},
        {22, "3=Sat"},
        {23, "3=Apometru comun 4=Serie apom. 5=S2 6=Index 7=30 8=cota 1.25"},
        {24, "3=Factura restanta 4=Valoare 5=Rest de plata 6=Penalitati"},
        {25, "3=L.R. / 05.03.2026 4=0.00 5=0.00 6=0.00 7=Total de plata 8=-30.00"},
        {26, "1=___"},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(setupRecords(r.path), "31:c800000005417269616c 31:c800010005417269616c 14:00 15:00 "
                                    "26:666666666666e63f 28:9a9999999999c93f 29:9a9999999999c93f "
                                    "27:333333333333d33f 24:00000004 24:01010002 24:0202001a 24:0303000b "
                                    "24:04040011 24:05050009 24:0606000e 24:0707000a");
}

// The series and numbers are read for the listed invoices only: each line shows its own, though
// the table holds the invoices in another order than the list and one of them is paid.
TEST(DetailedSituation, EachListedInvoiceShowsItsOwnSeriesAndNumber)
{
    ProgramFolder f("detailed-numbers");
    f.consumer({.IDOM = 1, .NUMEP = "Ana"});
    f.consumer({.IDOM = 2, .NUMEP = "Bogdan"});
    f.invoice(2, "2026-02-05", 30, 7, 0, 0, "B");
    f.invoice(1, "2026-03-05", 20, 9, 0, 0, "A");
    f.invoice(1, "2026-01-05", 10, 3, 0, 0, "C");
    f.invoice(2, "2026-01-10", 5, 4, 0, 0, "D");
    f.receipt(1, "2026-02-01", 10);
    const documents::DetailedResult r =
        documents::DetailedSituation(f.db(), debtstest::PenaltySettings(), f.folders(), std::nullopt, kToday);
    ASSERT_TRUE(r.error.isEmpty());
    std::vector<std::string> lines;
    for (const auto &[row, cells] : sheetRows(r.path))
        if (const auto at = cells.find(" nr."); at != std::string::npos && cells.starts_with("3="))
            lines.push_back(cells.substr(2, cells.find(" 4=") - 2));
    EXPECT_EQ(lines, (std::vector<std::string>{"A nr.9 / 05.03.2026", "D nr.4 / 10.01.2026",
                                               "B nr.7 / 05.02.2026"}));
}

TEST(DetailedSituation, EveryLocalityWithoutSewerage)
{
    ProgramFolder f("detailed-all");
    consumers(f);
    const documents::DetailedResult r =
        documents::DetailedSituation(f.db(), debtstest::PenaltySettings(), f.folders(), std::nullopt, kToday);
    ASSERT_TRUE(r.error.isEmpty());
    const std::map<int, std::string> rows = sheetRows(r.path);
    // Oras before Sat; a meter kind of 7 leaves its line empty; no "Canalizare : " cell.
    EXPECT_EQ(rows.at(5), "1=1 2=Dan 4=ROL 4 5=CNP ");
    EXPECT_EQ(rows.count(7), 0u);
    EXPECT_EQ(rows.at(12), "1=2 2=Ana 4=ROL 1 5=CNP 123");
}

TEST(DetailedSituation, NoFreeNameOrTooManyRowsWritesNothing)
{
    ProgramFolder f("detailed-full");
    consumers(f);
    for (int n = 1; n <= 99; ++n) {
        for (const QString &name : {QStringLiteral("/Rap%1.xls"), QStringLiteral("/.~lock.Rap%1.xls#")}) {
            QFile held(f.folders().ProgramFolder + name.arg(n));
            ASSERT_TRUE(held.open(QIODevice::WriteOnly));
        }
    }
    const documents::DetailedResult r =
        documents::DetailedSituation(f.db(), debtstest::PenaltySettings(), f.folders(), std::nullopt, kToday);
    EXPECT_EQ(r.error, QStringLiteral("Nu pot scrie in ") +
                           QDir::toNativeSeparators(f.folders().ProgramFolder) + QStringLiteral(" !!"));
    EXPECT_TRUE(r.path.isEmpty());

    // 9,362 consumers of 7 rows pass the list's 65,535 rows.
    documents::DebtData many;
    many.consumers.resize(9362);
    const documents::DetailedResult over =
        documents::WriteDetailedSituationFile(debtstest::PenaltySettings(), many, f.folders(), kToday);
    // The list has no period: the locality is what the clerk can narrow.
    EXPECT_EQ(
        over.error,
        QStringLiteral("\rRaportul are prea multe randuri pentru o foaie Excel!\rAlegeti o localitate."));
    many.consumers.resize(9361);
    EXPECT_EQ(documents::PlanDetailedSituation(debtstest::PenaltySettings(), many, kToday).lastRow, 65530);
}

// Consumers too many for the sheet whatever they owe are refused before any debt is read (here
// with the invoices' table gone): the refusal the whole plan would make. As many as fit go on to
// the plan, which refuses those whose open invoices pass the sheet's last row.
TEST(DetailedSituation, ConsumersTooManyForTheSheetAreRefusedFirst)
{
    const auto fits = documents::MostConsumersOnTheSheet();
    ASSERT_EQ(fits, 9361);
    ProgramFolder f("detailed-many");
    const auto consumers = [&](std::int64_t from, std::int64_t to) {
        f.db().execute(
            "INSERT INTO Oameni (IDOM, LOC, NUMEP, ROL, TIP) WITH RECURSIVE s(i) AS (SELECT ? UNION "
            "ALL SELECT i + 1 FROM s WHERE i < ?) SELECT i, 'Sat', 'Nume ' || i, i, 0 FROM s",
            {from, to});
    };
    const auto refused = [&](const std::optional<QString> &locality) {
        const documents::DetailedResult r =
            documents::DetailedSituation(f.db(), debtstest::PenaltySettings(), f.folders(), locality, kToday);
        EXPECT_EQ(r.path.isEmpty(), !r.error.isEmpty());
        EXPECT_TRUE(r.error.isEmpty() || r.error == documents::SheetLimitMessage()) << r.error.toStdString();
        return !r.error.isEmpty();
    };
    // As many as fit, five of them owing an invoice each: the sheet's last row.
    consumers(1, fits - 1);
    f.consumer({.IDOM = fits, .NUMEP = "Ultimul", .LOC = "Oras"});
    for (std::int64_t idom = 1; idom <= 5; ++idom)
        f.invoice(idom, "2026-01-05", 50);
    EXPECT_FALSE(refused(std::nullopt));
    f.invoice(6, "2026-01-05", 50);
    EXPECT_TRUE(refused(std::nullopt));
    EXPECT_FALSE(refused(QStringLiteral("Oras")));
    // One more in the locality, and two more in all: refused before the invoices are read.
    consumers(fits + 1, fits + 2);
    ASSERT_TRUE(QFile::remove(f.folders().DataFolder + QStringLiteral("/Facturi.dbf")));
    EXPECT_TRUE(refused(std::nullopt));
    EXPECT_TRUE(refused(QStringLiteral("Sat")));
}

} // namespace
