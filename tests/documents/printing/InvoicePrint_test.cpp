// Invoice printing: the differences between the two roads and the two documents, the
// period and one-invoice roads over a small data folder, read back by unrtf and xlrd.
#include "documents/printing/InvoicePrint.h"
#include "documents/xls/TExportXLSModel.h"

#include "DocumentsTest.h"
#include "billing/Accounts.h"
#include "billing/Rounding.h"
#include "billing_fixture.h"
#include "frame/core/Folders.h"
#include "frame/core/Templates.h"
#include "platform/system/FolderTree.h"
#include "platform/system/Shell.h"
#include "spreadsheet/file/TSheetAdapter.h"
#include "spreadsheet/file/TZuzImport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <optional>

using documents::InvoiceDebt;
using documents::InvoicePrintRow;
using documents::InvoiceRoad;
using documents_test::money;

namespace {

QString field(const documents::RtfFields &fields, const QString &name)
{
    for (const auto &[key, value] : fields)
        if (key == name)
            return value;
    return QStringLiteral("<none>");
}

QString marker(const std::vector<documents::XlsMarker> &markers, const QString &name)
{
    for (const auto &m : markers)
        if (m.marker == name)
            return m.number ? QString::number(*m.number) : m.text;
    return QStringLiteral("<none>");
}

InvoicePrintRow sampleRow()
{
    InvoicePrintRow row;
    row.IDOM = 1;
    row.CONSUMA = 10;
    row.PIERDERE = 1;
    row.PRETUA = 3;
    row.PRETUC = 0.05;
    row.TOTAL = 33;
    row.SERIEF = QStringLiteral("AB");
    row.NRF = 12;
    row.DATAF = QDate(2026, 3, 1);
    row.IDX0 = 100;
    row.IDX1 = 110;
    row.NRLUNI = 1;
    row.NUMEP = QStringLiteral("Pop Ana");
    row.TIP = 1;
    row.SERIEC = QStringLiteral("M1");
    row.IDX = 115;
    row.COTA = 0.5;
    return row;
}

frame::AdminSettings fixedTariff(bool penal)
{
    frame::AdminSettings s;
    s.ModTarifApa = frame::TariffMode::Fix;
    s.PretUApa = money("3");
    s.Canal = frame::SewerMode::Mc;
    s.PretUC = money("1");
    s.Penal = penal;
    s.ZiPen = 15;
    return s;
}

TEST(InvoiceDocuments, TheRoadsAndDocumentsDifferWhereTheyShould)
{
    const struct
    {
        InvoiceRoad road;
        double arrears, penalties;
        bool penal;
        const char *restanta, *totalg, *index0, *index1, *xlsIndex, *xlsScad;
    } cases[] = {
        {InvoiceRoad::Period, 5, 1.5, true, "RESTANTA:5.00 lei; PENALITATI:1.50 lei; ", "39.50", "115",
         "<none>", "Contor seria: M1, Index nou: 115", "<none>"},
        {InvoiceRoad::Period, -50, 0, false, "AVANS: 50.00 lei; ", "-17.00", "115", "<none>",
         "Contor seria: M1, Index nou: 115", "<none>"},
        {InvoiceRoad::OneInvoice, 5, 1.5, true, "RESTANTA : 5.00 lei;  MAJORARI : 1.50", "39.50", "100",
         "110", "Contor seria: M1, Index nou: 110", "16.03.2026"},
        {InvoiceRoad::OneInvoice, -50, 0, true, "RESTANTA : -50.00 lei; ", "0.00", "100", "110",
         "Contor seria: M1, Index nou: 110", "16.03.2026"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.restanta);
        const frame::AdminSettings settings = fixedTariff(c.penal);
        const InvoiceDebt debt{c.arrears, c.penalties};
        const auto fields = documents::InvoiceRtfFields(sampleRow(), debt, c.road, settings);
        EXPECT_EQ(field(fields, "[RESTANTA]"), QString::fromLatin1(c.restanta));
        EXPECT_EQ(field(fields, "[TOTALG]"), QString::fromLatin1(c.totalg));
        EXPECT_EQ(field(fields, "[INDEX0]"), QString::fromLatin1(c.index0));
        EXPECT_EQ(field(fields, "[INDEX1]"), QString::fromLatin1(c.index1));
        EXPECT_EQ(field(fields, "[DATASCAD]"), QStringLiteral("16.03.2026"));
        const auto markers = documents::InvoiceXlsMarkers(sampleRow(), debt, c.road, settings);
        EXPECT_EQ(marker(markers, "#INDEX"), QString::fromLatin1(c.xlsIndex));
        EXPECT_EQ(marker(markers, "#DATASCAD"), QString::fromLatin1(c.xlsScad));
        EXPECT_EQ(marker(markers, "#RESTANTA"), QString::number(c.arrears));
    }
}

TEST(InvoiceDocuments, TheRateNamedIsThatOfTheInvoiceDate)
{
    frame::AdminSettings settings = fixedTariff(false);
    settings.CuTVA = true;
    for (const auto &[date, text] :
         {std::pair{QDate(2025, 7, 31), "Cota TVA: 9%"}, std::pair{QDate(2025, 8, 1), "Cota TVA: 11%"}}) {
        InvoicePrintRow row = sampleRow();
        row.DATAF = date;
        EXPECT_EQ(marker(documents::InvoiceXlsMarkers(row, {}, InvoiceRoad::Period, settings), "#COTATVA"),
                  QLatin1String(text));
    }
}

TEST(InvoiceDocuments, DetailsByMeterKindAndPenaltiesToTheBan)
{
    const frame::AdminSettings settings = fixedTariff(true);
    const struct
    {
        int tip;
        const char *rtf, *xls;
    } cases[] = {
        {0, " ", " "},
        {1, "Contor seria: M1; Index vechi: 100; Index nou: 110; pierderi: 10.00 %",
         "Index vechi: 100;   pierderi: 10.00 %"},
        {2, "Index nou: 110;   pierderi: 10.00 %;   Cota parte: 0.5",
         "Index citit: 110;   pierderi: 10.00 %;   Cota parte: 0.5"},
        {7, "<none>", "<none>"},
    };
    for (const auto &c : cases) {
        InvoicePrintRow row = sampleRow();
        row.TIP = c.tip;
        EXPECT_EQ(field(documents::InvoiceRtfFields(row, {}, InvoiceRoad::Period, settings), "[DETALII]"),
                  QString::fromLatin1(c.rtf));
        EXPECT_EQ(marker(documents::InvoiceXlsMarkers(row, {}, InvoiceRoad::Period, settings), "#DETALII"),
                  QString::fromLatin1(c.xls));
    }
    InvoicePrintRow row = sampleRow();
    row.CONSUMA = 0;
    EXPECT_EQ(field(documents::InvoiceRtfFields(row, {}, InvoiceRoad::Period, settings), "[DETALII]"),
              QStringLiteral("Contor seria: M1; Index vechi: 100; Index nou: 110; pierderi: 0.00 %"));
    // Penalties to the ban, the magnitude rounded and the sign put back.
    EXPECT_EQ(
        marker(documents::InvoiceXlsMarkers(row, {0, 1.005}, InvoiceRoad::Period, settings), "#MAJORARI"),
        QStringLiteral("1"));
    EXPECT_EQ(
        marker(documents::InvoiceXlsMarkers(row, {0, 1.125}, InvoiceRoad::Period, settings), "#MAJORARI"),
        QStringLiteral("1.13"));
    // The sewerage line: PRETUC 0.05 prints on the RTF invoice only.
    EXPECT_EQ(field(documents::InvoiceRtfFields(row, {}, InvoiceRoad::Period, settings), "[DEN2]"),
              settings.DenumCanal);
}

// A data folder with two consumers, their invoices and a receipt, and a program folder.
class InvoicePrint : public ::testing::Test
{
protected:
    billingtest::DataFolder data{"invoice-print"};
    QString program = QString::fromStdString(data.path()) + QStringLiteral("-program");
    frame::Folders folders;
    frame::AdminSettings settings = fixedTariff(false);
    QStringList log;

    void SetUp() override
    {
        QDir().mkpath(program);
        folders = frame::Folders::ForProgram(program);
        folders.setDataFolder(QString::fromStdString(data.path()));
        frame::ExtractTemplates(folders.DataFolder);
        data.addConsumer(1, "Sibiu", "Pop Ana", 1, 115, 0, 2);
        data.addConsumer(2, "Cisnadie", "Ion B\u0103descu", 0, 0, 0, 3);
        data.db().execute("UPDATE Oameni SET REST=? WHERE IDOM=1", {2.0});
        const auto invoice = [&](std::int64_t id, std::int64_t idom, const char *date, double consum,
                                 double total) {
            data.db().execute(
                "INSERT INTO Facturi (IDOM, IDFACT, CONSUMA, PIERDERE, PRETUA, PRETUC, TOTAL, SERIEF, "
                "NRF, DATAF, IDX0, IDX1, NRLUNI, OBS1) VALUES (?, ?, ?, 0, 3, 1, ?, 'AB', ?, ?, 100, "
                "110, 1, 'a {b} \\c')",
                {idom, id, consum, total, id, std::string(date)});
        };
        invoice(1, 1, "2025-01-20", 10, 40);
        invoice(2, 1, "2025-02-20", 5, 20);
        invoice(3, 2, "2025-02-21", 4, 16);
        data.db().execute(
            "INSERT INTO Chitante (IDOM, IDCHIT, TIP, NRC, SERIEC, DATAC, SUMA, RESTANTA, PENAL) "
            "VALUES (1, 1, 'C', 1, 'CH', '2025-02-25', 30, 0, 0)");
    }
    void TearDown() override { platform::DeleteFolderTree(program); }

    documents::DocumentContext context()
    {
        return {data.db(),
                settings,
                data.store(),
                folders,
                frame::Clock::Fixed(QDate(2025, 3, 10)),
                [this](const QString &text) { log << text; },
                false};
    }
};

TEST_F(InvoicePrint, PeriodRoadWritesEveryInvoiceOfThePeriodWithItsArrears)
{
    const auto result = documents::PrintPeriodInvoices(context(), QDate(2025, 2, 1), QDate(2025, 2, 28), {});
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_EQ(result.path, program + QStringLiteral("/Fact0.rtf"));
    EXPECT_EQ(log, QStringList{"Listare Facturi perioada 01.02.2025 - 28.02.2025"});
    EXPECT_EQ(
        result.warnings,
        QStringList{"\rCompletati mai intai datele in Modelul de Factura, de la butonul Administrare!"});
    const QString text = documents_test::rtfText(result.path);
    // Consumer 1: 60 invoiced, 30 paid, opening 2: 32 before the February invoice of 20.
    EXPECT_TRUE(text.contains(QStringLiteral("RESTANTA:12.00 LEI;"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ION B\u0102DESCU"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("a (b) \\c"))) << text.toStdString();
    EXPECT_FALSE(text.contains(u'[')) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("POP ANA")), 2); // the invoice twice on its page

    // With penalties, the consumer's every invoice, newest first, and the amount owed with this invoice.
    settings.Penal = true;
    const double penalty = billing::ConsumerPenalties(
        settings, {{QDate(2025, 2, 20), money("20")}, {QDate(2025, 1, 20), money("40")}}, {}, 32,
        QDate(2025, 3, 10));
    ASSERT_GT(penalty, 0.005);
    const auto withPenalties =
        documents::PrintPeriodInvoices(context(), QDate(2025, 2, 1), QDate(2025, 2, 28), {});
    EXPECT_TRUE(documents_test::rtfText(withPenalties.path)
                    .contains(QStringLiteral("RESTANTA:12.00 LEI; PENALITATI:") +
                              QString::fromStdString(billing::formatMoney(penalty)) +
                              QStringLiteral(" LEI;")));
    settings.Penal = false;

    // The locality narrows the period; an empty period still gives the header-only document.
    const auto one = documents::PrintPeriodInvoices(context(), QDate(2025, 1, 1), QDate(2025, 2, 28),
                                                    QStringLiteral("Cisnadie"));
    EXPECT_FALSE(documents_test::rtfText(one.path).contains(QStringLiteral("POP ANA")));
    const auto none = documents::PrintPeriodInvoices(context(), QDate(2024, 1, 1), QDate(2024, 1, 2), {});
    ASSERT_TRUE(none.ok());
    // The earlier documents are not held open, so their name is taken again.
    EXPECT_EQ(none.path, program + QStringLiteral("/Fact0.rtf"));
}

// A month's arrears are the sums of the consumer's every live invoice and receipt, dated before,
// within or after the month, however the pass over the tables splits them.
TEST_F(InvoicePrint, AMonthsArrearsCountEveryLiveRecordWhateverItsDate)
{
    const auto invoice = [&](std::int64_t id, const char *date, double total) {
        data.db().execute("INSERT INTO Facturi (IDOM, IDFACT, TOTAL, SERIEF, NRF, DATAF) VALUES (1, ?, ?, "
                          "'AB', ?, ?)",
                          {id, total, id, std::string(date)});
    };
    invoice(4, "2024-12-20", 11.11);
    invoice(5, "2025-03-20", 7.35);
    invoice(6, "2025-02-10", 500);
    data.db().execute("DELETE FROM Facturi WHERE IDFACT=6");
    data.db().execute("INSERT INTO Chitante (IDOM, IDCHIT, TIP, NRC, SERIEC, DATAC, SUMA, RESTANTA, PENAL) VALUES "
                      "(1, 2, 'C', 2, 'CH', '2025-03-03', 5, 0.05, 0), (1, 3, 'C', 3, 'CH', '2025-02-26', 300, 0, 0), "
                      "(2, 4, 'C', 4, 'CH', '2025-01-05', 9, 0, 0)");
    data.db().execute("DELETE FROM Chitante WHERE IDCHIT=3");
    // A receipt without its arrears part sums to nothing, as SUM(SUMA+RESTANTA) leaves it out.
    data.db().execute("INSERT INTO Chitante (IDOM, IDCHIT, TIP, NRC, SERIEC, DATAC, SUMA, PENAL) VALUES "
                      "(1, 5, 'C', 5, 'CH', '2025-02-27', 70, 0)");
    const auto reference = documents::ConsumerArrears(data.db());
    // Consumer 1: 40 + 20 + 11.11 + 7.35 invoiced, 30 + 5.05 paid; consumer 2: 16 and 9.
    ASSERT_NEAR(reference.at(1), 43.41, 1e-9);
    ASSERT_NEAR(reference.at(2), 7, 1e-9);
    for (const std::uint32_t rows : {0u, 2u}) {
        platform::SetKeyTotalsRounds(rows, rows);
        for (const bool penalties : {false, true}) {
            settings.Penal = penalties;
            documents::PeriodDebts debts(data.db(), settings, QDate(2025, 3, 10));
            for (const InvoicePrintRow &row :
                 documents::PeriodInvoices(data.db(), QDate(2025, 2, 1), QDate(2025, 2, 28), {}))
                EXPECT_EQ(debts.of(row).arrears, reference.at(row.IDOM) - row.TOTAL + row.REST)
                    << row.IDOM << (penalties ? " with penalties" : "");
        }
        settings.Penal = false;
        const auto result = documents::PrintPeriodInvoices(context(), QDate(2025, 2, 1), QDate(2025, 2, 28), {});
        ASSERT_TRUE(result.ok()) << result.message.toStdString();
        // 43.41 - 20 + the opening 2.
        EXPECT_TRUE(documents_test::rtfText(result.path).contains(QStringLiteral("RESTANTA:25.41 LEI;")));
    }
    platform::SetKeyTotalsRounds(0, 0);
}

// The debts of a period are summed on a connection of their own while the period's rows are read,
// some of which wait for them; a connection with changes of its own sums them itself, as only it
// sees them. However many rows wait, the document is the one the sums of its connection give.
TEST_F(InvoicePrint, APeriodsDebtsAreThoseItsConnectionSeesHoweverManyRowsWaitForThem)
{
    const auto monthText = [&] {
        const auto result =
            documents::PrintPeriodInvoices(context(), QDate(2025, 2, 1), QDate(2025, 2, 28), {});
        EXPECT_TRUE(result.ok()) << result.message.toStdString();
        return result.ok() ? documents_test::rtfText(result.path) : QString();
    };
    const char *const receipt =
        "INSERT INTO Chitante (IDOM, IDCHIT, TIP, NRC, SERIEC, DATAC, SUMA, RESTANTA, "
        "PENAL) VALUES (1, 9, 'C', 9, 'CH', '2025-02-26', 5, 0, 0)";
    const QString before = monthText();
    data.db().execute(receipt);
    const QString paid = monthText();
    data.db().execute("DELETE FROM Chitante WHERE IDCHIT=9");
    // Consumer 1 owes 12.00 before his February invoice (see above), 7.00 once he paid 5 more.
    ASSERT_TRUE(before.contains(QStringLiteral("RESTANTA:12.00 LEI;"))) << before.toStdString();
    ASSERT_TRUE(paid.contains(QStringLiteral("RESTANTA:7.00 LEI;"))) << paid.toStdString();
    const struct
    {
        std::int64_t waiting; // rows that may wait for the sums
        bool pending;         // a receipt of 5 lei of consumer 1 not yet committed
        const char *owed;
    } cases[] = {
        {0, false, "RESTANTA:12.00 LEI;"},   {1, false, "RESTANTA:12.00 LEI;"},
        {100, false, "RESTANTA:12.00 LEI;"}, {0, true, "RESTANTA:7.00 LEI;"},
        {1, true, "RESTANTA:7.00 LEI;"},     {100, true, "RESTANTA:7.00 LEI;"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.waiting << " waiting" << (c.pending ? ", pending" : ""));
        documents::SetRowsWaitingForDebts(c.waiting);
        std::optional<platform::Transaction> tx;
        if (c.pending) {
            tx.emplace(data.db().transaction());
            data.db().execute(receipt);
        }
        const QString text = monthText();
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.owed))) << text.toStdString();
        EXPECT_EQ(text, c.pending ? paid : before);
        // Rolled back at the end of the case: the receipt was never there.
    }
    documents::SetRowsWaitingForDebts(-1);
    EXPECT_EQ(monthText(), before);
}

// A period's rows are read a month at a time and joined to their consumers apart from the
// invoices: the rows, their order and their consumers must be those of one joined query.
TEST_F(InvoicePrint, PeriodRowsAreThoseOfOneJoinedQueryInItsOrder)
{
    data.addConsumer(3, "\u015etef\u0103ne\u015fti", "Dan", 0, 0, 0, 1);
    data.addConsumer(3, "Sibiu", "Dan the second", 0, 0, 0, 1); // an id twice: both are joined
    const struct
    {
        std::int64_t idom; // 0: none
        const char *series;
        std::int64_t number;
        const char *date;
    } invoices[] = {
        {1, "AB", 30, "2025-12-31"}, {2, "\u0102B", 31, "2025-12-31"}, {3, "ab", 32, "2025-12-31"},
        {1, "AB", 29, "2026-01-01"}, {99, "AB", 33, "2026-01-15"},     {0, "AB", 34, "2026-01-15"},
        {3, "AC", 1, "2026-03-31"},  {2, "AB", 2, "2026-03-01"},       {1, "Z", 3, "2026-04-01"},
    };
    std::int64_t id = 100;
    for (const auto &i : invoices)
        data.db().execute(
            "INSERT INTO Facturi (IDOM, IDFACT, TOTAL, SERIEF, NRF, DATAF) VALUES (?, ?, 1, ?, ?, ?)",
            {i.idom ? platform::Value(i.idom) : platform::Value(), id++, std::string(i.series), i.number,
             std::string(i.date)});
    const QDate first(2025, 12, 31), last(2026, 3, 31);
    for (const QString &locality :
         {QString(), QStringLiteral("\u0219tef\u0103ne\u0219ti"), QStringLiteral("Sibiu")}) {
        SCOPED_TRACE(locality.toStdString());
        std::string sql =
            "SELECT F.NRF, F.SERIEF, F.DATAF, O.NUMEP, O.LOC FROM Facturi F LEFT JOIN Oameni O ON "
            "F.IDOM=O.IDOM WHERE F.DATAF>=? AND F.DATAF<=?";
        if (!locality.isEmpty())
            sql += " AND O.LOC=?";
        sql += " ORDER BY F.DATAF, F.SERIEF, F.NRF";
        auto st = data.db().prepare(sql);
        st.bind(1, std::string("2025-12-31")).bind(2, std::string("2026-03-31"));
        if (!locality.isEmpty())
            st.bind(3, locality.toStdString());
        QStringList expected;
        while (st.step())
            expected << QString::fromStdString(st.toText(0) + "|" + st.toText(1) + "|" + st.toText(2) + "|" +
                                               st.toText(3) + "|" + st.toText(4));
        QStringList found;
        for (const InvoicePrintRow &row : documents::PeriodInvoices(data.db(), first, last, locality))
            found << QString::number(row.NRF) + u'|' + row.SERIEF + u'|' + row.DATAF.toString(Qt::ISODate) +
                         u'|' + row.NUMEP + u'|' + row.LOC;
        // An invoice of an id two consumers share comes twice, in no set order: each run of rows
        // of one invoice is compared as a set.
        const auto runsSorted = [](QStringList rows) {
            for (qsizetype i = 0; i < rows.size();) {
                qsizetype end = i + 1;
                while (end < rows.size() && rows[end].section(u'|', 0, 2) == rows[i].section(u'|', 0, 2))
                    ++end;
                std::sort(rows.begin() + i, rows.begin() + end);
                i = end;
            }
            return rows.join(u'\n').toStdString();
        };
        EXPECT_EQ(runsSorted(found), runsSorted(expected));
        EXPECT_EQ(documents::CountPeriodInvoices(data.db(), first, last, locality), expected.size());
    }
}

// The VAT workbook's decision is taken on a count that stops one past the most it may hold: it
// refuses exactly when the whole count would, and gives the whole count when that fits. Whether
// invoices of consumers wholly in the period, of one of two consumers of an id, of no consumer, of
// no id, deleted, undated or outside the period, of one locality or of all.
TEST_F(InvoicePrint, APeriodsCountStopsPastTheMostAsTheWholeCountDecides)
{
    data.addConsumer(3, "Sibiu", "Dan", 0, 0, 0, 1);
    data.addConsumer(3, "Cisnadie", "Dan the second", 0, 0, 0, 1);
    const struct
    {
        std::int64_t idom; // 0: none
        const char *date;  // empty: none
    } invoices[] = {
        {1, "2026-01-05"}, {1, "2026-02-05"}, {1, "2026-03-05"}, {2, "2025-12-05"},
        {2, "2026-02-05"}, {3, "2026-01-31"}, {3, "2026-03-01"}, {99, "2026-02-10"},
        {0, "2026-02-11"}, {2, ""},           {1, "2026-02-06"},
    };
    std::int64_t id = 100;
    for (const auto &i : invoices) {
        data.db().execute(
            "INSERT INTO Facturi (IDOM, IDFACT, TOTAL, SERIEF, NRF, DATAF) VALUES (?, ?, 1, 'A', ?, ?)",
            {i.idom ? platform::Value(i.idom) : platform::Value(), id, id,
             *i.date ? platform::Value(std::string(i.date)) : platform::Value()});
        ++id;
    }
    // The last one deleted: a record the dates' index still holds.
    data.db().execute("DELETE FROM Facturi WHERE IDFACT=?", {id - 1});
    const QDate periods[][2] = {{QDate(2026, 1, 1), QDate(2026, 3, 31)},
                                {QDate(2025, 12, 1), QDate(2026, 2, 28)},
                                {QDate(2026, 2, 5), QDate(2026, 2, 5)}};
    for (const auto &period : periods) {
        for (const QString &locality : {QString(), QStringLiteral("Sibiu"), QStringLiteral("Cisnadie")}) {
            SCOPED_TRACE(period[0].toString(Qt::ISODate).toStdString() + " " + locality.toStdString());
            const std::int64_t whole =
                documents::CountPeriodInvoices(data.db(), period[0], period[1], locality);
            ASSERT_GT(whole, 0);
            for (std::int64_t most = 0; most <= whole + 1; ++most) {
                const std::int64_t counted =
                    documents::CountPeriodInvoices(data.db(), period[0], period[1], locality, most);
                EXPECT_EQ(counted > most, whole > most) << most;
                if (whole <= most)
                    EXPECT_EQ(counted, whole) << most;
            }
        }
    }
}

// A table of the period's rows that cannot be read fails them with its own message; when both
// cannot, the consumers' comes first, as they are read first.
TEST_F(InvoicePrint, APeriodsUnreadableTableIsTheOneNamed)
{
    const auto path = [&](const char *table) {
        return QDir(QString::fromStdString(data.path())).filePath(QString::fromLatin1(table) + ".dbf");
    };
    const auto failure = [&]() -> std::string {
        try {
            documents::PeriodInvoices(data.db(), QDate(2025, 1, 1), QDate(2025, 12, 31), {});
        } catch (const std::exception &e) {
            return e.what();
        }
        return "none";
    };
    const struct
    {
        std::vector<const char *> spoiled;
        const char *named;
    } cases[] = {{{"Oameni"}, "Oameni"}, {{"Facturi"}, "Facturi"}, {{"Facturi", "Oameni"}, "Oameni"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.named);
        std::vector<std::pair<QString, QByteArray>> kept;
        for (const char *table : c.spoiled) {
            QFile file(path(table));
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            kept.emplace_back(path(table), file.read(32));
            file.seek(0);
            file.write(QByteArray(32, '\xff'));
        }
        const std::string said = failure();
        EXPECT_NE(said.find(c.named), std::string::npos) << said;
        for (const auto &[file, header] : kept) {
            QFile back(file);
            ASSERT_TRUE(back.open(QIODevice::ReadWrite));
            back.write(header);
        }
        EXPECT_EQ(failure(), "none");
    }
}

// The consumer's every column on a period's rows is the engine's own join's, whether it is the
// consumer's first invoice of the period, his second or a later one, and whatever the texts hold
// (letters beyond ASCII, empty texts, a text as long as its field).
TEST_F(InvoicePrint, PeriodRowsCarryEveryConsumerColumnOnEachOfHisInvoices)
{
    const struct
    {
        std::int64_t idom;
        const char *loc, *rol, *adresa, *numep, *cnp, *ciseria, *cinr, *cstop, *cdatastop, *seriec;
        double nrpers, cota, idx, rest;
        int tip;
    } consumers[] = {
        {11, "\u0218tef\u0103ne\u0219ti", "R-1", "Str. \u021aepe\u0219 Nr. 3", "\u0102vram Ion", "1800101123456",
         "XB", "123456", "", "", "M\u00ce1", 3, 0.5, 1234.5, -12.75, 1},
        {12, "Sibiu", "", "", "Zaharia Elena", "", "", "", "D", "2025-06-30", "", 0, 0, 0, 0, 0},
        // LOC, ADRESA and NUMEP as long as their fields
        {13, "Localitatea cu numele cel mai lu", "R-3", "Strada cu numele cel mai lung din tot or",
         "Numele cel mai lung din tot registrul de", "2900101", "SB", "9", "", "", "K9", 12, 1, 7, 100.01, 2},
    };
    for (const auto &c : consumers)
        data.db().execute("INSERT INTO Oameni (IDOM, LOC, ROL, ADRESA, NUMEP, CNP, CISERIA, CINR, CSTOP, "
                          "CDATASTOP, SERIEC, NRPERS, COTA, IDX, REST, TIP) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                          {c.idom, std::string(c.loc), std::string(c.rol), std::string(c.adresa),
                           std::string(c.numep), std::string(c.cnp), std::string(c.ciseria), std::string(c.cinr),
                           std::string(c.cstop),
                           *c.cdatastop ? platform::Value(std::string(c.cdatastop)) : platform::Value(),
                           std::string(c.seriec), c.nrpers, c.cota, c.idx, c.rest, std::int64_t(c.tip)});
    // Consumer 11 has four invoices, 12 two, 13 one.
    const std::int64_t owners[] = {11, 12, 11, 13, 11, 12, 11};
    std::int64_t id = 500;
    for (std::size_t i = 0; i < std::size(owners); ++i)
        data.db().execute(
            "INSERT INTO Facturi (IDOM, IDFACT, TOTAL, SERIEF, NRF, DATAF) VALUES (?, ?, 1, 'PC', ?, ?)",
            {owners[i], id++, std::int64_t(i + 1), std::string(i < 4 ? "2026-05-10" : "2026-06-10")});

    const auto columns = [](const QString &loc, const QString &rol, double nrpers, const QString &adresa,
                            const QString &numep, const QString &cnp, const QString &ciseria,
                            const QString &cinr, const QString &cstop, const QDate &cdatastop, int tip,
                            const QString &seriec, double cota, double idx, double rest) {
        return QStringList{loc, rol, QString::number(nrpers), adresa, numep, cnp, ciseria, cinr, cstop,
                           cdatastop.toString(Qt::ISODate), QString::number(tip), seriec,
                           QString::number(cota), QString::number(idx), QString::number(rest)}
            .join(u'|');
    };
    auto st = data.db().prepare(
        "SELECT F.NRF, O.LOC, O.ROL, O.NRPERS, O.ADRESA, O.NUMEP, O.CNP, O.CISERIA, O.CINR, O.CSTOP, "
        "O.CDATASTOP, O.TIP, O.SERIEC, O.COTA, O.IDX, O.REST FROM Facturi F JOIN Oameni O ON F.IDOM=O.IDOM "
        "WHERE F.SERIEF='PC' ORDER BY F.DATAF, F.NRF");
    QStringList expected;
    while (st.step()) {
        const auto text = [&st](int c) { return QString::fromStdString(st.toText(c)); };
        expected << text(0) + u'#' +
                        columns(text(1), text(2), st.toDouble(3), text(4), text(5), text(6), text(7), text(8),
                                text(9), QDate::fromString(text(10), Qt::ISODate), int(st.toInt(11)), text(12),
                                st.toDouble(13), st.toDouble(14), st.toDouble(15));
    }
    ASSERT_EQ(expected.size(), qsizetype(std::size(owners)));
    QStringList found;
    for (const InvoicePrintRow &r : documents::PeriodInvoices(data.db(), QDate(2026, 5, 1), QDate(2026, 6, 30), {}))
        if (r.SERIEF == u"PC")
            found << QString::number(r.NRF) + u'#' +
                         columns(r.LOC, r.ROL, r.NRPERS, r.ADRESA, r.NUMEP, r.CNP, r.CISERIA, r.CINR, r.CSTOP,
                                 r.CDATASTOP, r.TIP, r.SERIEC, r.COTA, r.IDX, r.REST);
    EXPECT_EQ(found.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
}

// The period road reads of each consumer's invoices only the newest ones that cover what he owes,
// a month at a time: the arrears and penalties must be those of his every invoice, newest first.
TEST_F(InvoicePrint, PeriodDebtsAreThoseOfEveryInvoiceNewestFirst)
{
    settings.Penal = true;
    settings.ZiPen = 10;
    data.addConsumer(3, "Sibiu", "Owes it all", 0, 0, 0, 1);
    data.addConsumer(4, "Sibiu", "Paid ahead", 0, 0, 0, 1);
    data.addConsumer(5, "Sibiu", "Undated", 0, 0, 0, 1);
    data.addConsumer(5, "Sibiu", "Undated again", 0, 0, 0, 1); // an id twice, another opening balance
    data.addConsumer(6, "Sibiu", "Stopped", 0, 0, 0, 1);
    data.addConsumer(7, "Sibiu", "Never dated", 0, 0, 0, 1);
    data.db().execute("UPDATE Oameni SET REST=? WHERE IDOM=3", {55.5});
    data.db().execute("UPDATE Oameni SET REST=? WHERE NUMEP='Undated again'", {20.0});
    data.db().execute("UPDATE Oameni SET CSTOP='X', CDATASTOP='2025-06-30' WHERE IDOM=6");
    std::int64_t id = 100;
    const auto invoice = [&](std::int64_t idom, const char *date, double total, std::int64_t number) {
        data.db().execute(
            "INSERT INTO Facturi (IDOM, IDFACT, TOTAL, SERIEF, NRF, DATAF) VALUES (?, ?, ?, 'S', ?, ?)",
            {idom, id++, total, number, date ? platform::Value(std::string(date)) : platform::Value()});
    };
    // Three years of monthly invoices for 3, 4 and 6; 5 has dated and undated ones, 7 undated ones
    // only; consumer 0 (none on record) two; ties of date and number on the 15th of each month.
    for (int m = 0; m < 36; ++m) {
        const std::string day = QDate(2023, 1, 15).addMonths(m).toString(Qt::ISODate).toStdString();
        invoice(3, day.c_str(), 10 + m % 7, m);
        invoice(4, day.c_str(), 12.25, m);
        invoice(6, day.c_str(), 9, m);
        if (m % 5 == 0)
            invoice(3, day.c_str(), 3, m); // the same day and number again
    }
    invoice(5, "2025-02-01", 30, 1);
    invoice(5, nullptr, 40, 2);
    invoice(5, nullptr, 15, 3);
    invoice(7, nullptr, 25, 6);
    invoice(7, nullptr, 5, 7);
    invoice(0, "2025-12-20", 8, 4);
    invoice(0, "2024-12-20", 6, 5);
    data.db().execute(
        "INSERT INTO Chitante (IDOM, IDCHIT, TIP, NRC, SERIEC, DATAC, SUMA, RESTANTA, PENAL) VALUES "
        "(3, 10, 'C', 1, 'CH', '2025-01-05', 100, 0, 0), (4, 11, 'C', 2, 'CH', '2025-01-05', 900, 0, 0), "
        "(6, 12, 'C', 3, 'CH', '2025-01-05', 250, 0, 0), (5, 13, 'C', 4, 'CH', '2025-01-05', 10, 0, 0)");
    const QDate today(2026, 1, 20);
    documents::PeriodDebts debts(data.db(), settings, today);

    // The plain reading: every invoice of the consumer, newest first, numbers breaking date ties.
    const auto everyInvoice = [&](std::int64_t idom) {
        std::vector<std::pair<double, billing::InvoiceAmount>> all;
        auto st = data.db().prepare("SELECT DATAF, TOTAL, NRF FROM Facturi WHERE IDOM=?");
        st.bind(1, idom);
        while (st.step())
            all.push_back({st.toDouble(2),
                           {QDate::fromString(QString::fromStdString(st.toText(0)), Qt::ISODate),
                            billing::storedAmount(st.toDouble(1))}});
        std::sort(all.begin(), all.end(), [](const auto &a, const auto &b) {
            return a.second.date != b.second.date ? a.second.date > b.second.date : a.first > b.first;
        });
        std::vector<billing::InvoiceAmount> list;
        for (const auto &entry : all)
            list.push_back(entry.second);
        return list;
    };
    const auto arrears = documents::ConsumerArrears(data.db());
    int withPenalties = 0;
    // The rows of the period, and the undated invoices as a row of their consumer would print them.
    std::vector<InvoicePrintRow> rows =
        documents::PeriodInvoices(data.db(), QDate(2023, 1, 1), QDate(2026, 1, 31), {});
    for (const InvoicePrintRow &dated : rows)
        if (dated.IDOM == 5) {
            InvoicePrintRow row = dated;
            row.TOTAL = 40;
            rows.push_back(row);
            break;
        }
    InvoicePrintRow never;
    never.IDOM = 7;
    never.TOTAL = 25;
    rows.push_back(never);
    for (const InvoicePrintRow &row : rows) {
        SCOPED_TRACE(std::to_string(row.IDOM) + " " + row.NUMEP.toStdString() + " " +
                     row.DATAF.toString(Qt::ISODate).toStdString());
        const InvoiceDebt debt = debts.of(row);
        const auto found = arrears.find(row.IDOM);
        const double expectedArrears = found == arrears.end() ? 0 : found->second - row.TOTAL + row.REST;
        EXPECT_DOUBLE_EQ(debt.arrears, expectedArrears);
        const billing::PenaltyStop stop{row.CSTOP.trimmed() == QStringLiteral("X"), row.CDATASTOP};
        EXPECT_DOUBLE_EQ(debt.penalties, billing::ConsumerPenalties(settings, everyInvoice(row.IDOM), stop,
                                                                    row.TOTAL + expectedArrears, today));
        withPenalties += debt.penalties > 0.005;
    }
    // The case is worth its name: some of them owe penalties, among them the undated ones.
    EXPECT_GT(withPenalties, 10);
}

TEST_F(InvoicePrint, OneInvoiceRoadCountsOnlyWhatIsDatedUpToTheInvoice)
{
    settings.Penal = true;
    settings.PenProc = 1;
    const auto result = documents::PrintOneInvoice(context(), 1);
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_TRUE(result.path.startsWith(folders.TempFolder + QStringLiteral("/Fact")));
    EXPECT_EQ(log, QStringList{"Listare factura: 1/20.01.2025 - Pop Ana"});
    const QString text = documents_test::rtfText(result.path);
    // Only the opening balance stands before the first invoice; the penalty is the one the
    // records screen shows today.
    const auto balance =
        billing::ConsumerBalance(data.db(), settings, 1, QDate(2025, 3, 10), QDate(2025, 3, 10));
    ASSERT_GT(balance->penalties, 0.005);
    const QString penalty = QString::fromStdString(billing::formatMoney(balance->penalties));
    EXPECT_TRUE(text.contains(QStringLiteral("RESTANTA : 2.00 LEI; MAJORARI : ") + penalty))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(billing::formatMoney(40 + 2 + penalty.toDouble()))));

    // No penalty on an advance or with nothing owed before the invoice.
    data.db().execute("UPDATE Oameni SET REST=-5 WHERE IDOM=1");
    log.clear();
    const QString advance = documents_test::rtfText(documents::PrintOneInvoice(context(), 1).path);
    EXPECT_TRUE(advance.contains(QStringLiteral("RESTANTA : -5.00 LEI;"))) << advance.toStdString();
    EXPECT_FALSE(advance.contains(QStringLiteral("MAJORARI")));

    EXPECT_EQ(documents::PrintOneInvoice(context(), 99).message, QStringLiteral("\rFactura 99 nu exista!"));
}

TEST_F(InvoicePrint, MissingTemplatesAndNoFreeNames)
{
    QFile::remove(folders.DataFolder + QStringLiteral("/ModelFact4.rtf"));
    EXPECT_EQ(documents::PrintPeriodInvoices(context(), QDate(2025, 2, 1), QDate(2025, 2, 28), {}).message,
              QStringLiteral("\rNu gasesc modelul ModelFact4.rtf!"));
    settings.CuTVA = true;
    QFile::remove(folders.DataFolder + QStringLiteral("/FacturaTVA4.xls"));
    EXPECT_EQ(documents::PrintOneInvoice(context(), 1).message,
              QStringLiteral("\rNu gasesc modelul FacturaTVA4.xls!"));
    frame::ExtractTemplates(folders.DataFolder);
    settings.CuTVA = false;
    QDir().mkpath(folders.TempFolder);
    for (int n = 1; n <= 100; ++n) {
        const QString name = folders.TempFolder + QStringLiteral("/Fact%1.rtf").arg(n);
        QFile(name).open(QIODevice::WriteOnly);
        QFile(folders.TempFolder + QStringLiteral("/.~lock.Fact%1.rtf#").arg(n)).open(QIODevice::WriteOnly);
    }
    EXPECT_EQ(documents::PrintOneInvoice(context(), 1).message,
              QStringLiteral("\rNu pot scrie in ") + QDir::toNativeSeparators(folders.TempFolder) + u'!');
    // The period's record is written before the document is tried; the one invoice's only after it.
    EXPECT_EQ(log, QStringList{"Listare Facturi perioada 01.02.2025 - 28.02.2025"});
}

TEST_F(InvoicePrint, VatWorkbookHoldsEachInvoiceTwiceWithAPageBreakEach)
{
    settings.CuTVA = true;
    settings.PretUC = money("1");
    // The second invoice has no sewerage: one line, a block of another height.
    data.db().execute("UPDATE Facturi SET PRETUC=0 WHERE IDFACT=3");
    const auto result = documents::PrintPeriodInvoices(context(), QDate(2025, 2, 1), QDate(2025, 2, 28), {});
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_EQ(result.path, program + QStringLiteral("/Rap0.xls"));
    const QStringList cells = documents_test::cellValues(result.path, QStringLiteral("Factura"));
    const QString all = cells.join(u'\n');
    // No marker left (the totals' values are the engine's placeholders until the sheet is recalculated).
    EXPECT_EQ(cells.filter(QRegularExpression(QStringLiteral("=[#%](?!NULL!)"))), QStringList())
        << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("%NRCRT")));
    // Two invoices of two lines, each copy's table grown by one row: blocks of 51 rows, one empty row
    // between.
    EXPECT_EQ(cells.filter(QStringLiteral("=Pop Ana")).size(), 2);
    EXPECT_TRUE(cells.contains(QStringLiteral("C7=Pop Ana")));
    EXPECT_TRUE(cells.contains(QStringLiteral("C33=Pop Ana")));
    EXPECT_TRUE(cells.contains(QStringLiteral("C59=Ion B\u0103descu")));
    EXPECT_TRUE(cells.contains(QStringLiteral("C20=12"))); // arrears, a row lower for the line added above
    EXPECT_TRUE(cells.contains(QStringLiteral("B12=Taxa apa potabila"))) << all.toStdString();
    EXPECT_TRUE(cells.contains(QStringLiteral("H12=13.76"))); // 5 m3 at 3.00 with VAT: 15.00 = 13.76 + 1.24
    EXPECT_TRUE(cells.contains(QStringLiteral("I12=1.24")));
    EXPECT_TRUE(cells.contains(QStringLiteral("B13=Taxa canal")));

    QProcess dump;
    dump.start(QStringLiteral(QUENTA_BINARY_DIR "/bin/xlsdump"), {QStringLiteral("--formulas"), result.path});
    ASSERT_TRUE(dump.waitForFinished(60000));
    const QString formulas = QString::fromUtf8(dump.readAllStandardOutput());
    EXPECT_TRUE(formulas.contains(QStringLiteral("Factura!H14\t=SUM(H11:H13)"))) << formulas.toStdString();
    EXPECT_TRUE(formulas.contains(QStringLiteral("Factura!H40\t=SUM(H37:H39)"))) << formulas.toStdString();
    EXPECT_TRUE(formulas.contains(QStringLiteral("Factura!H65\t=SUM(H63:H64)"))) << formulas.toStdString();
    EXPECT_FALSE(cells.contains(QStringLiteral("B65=Taxa canal")));

    QProcess breaks;
    breaks.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import xlrd,sys; b=xlrd.open_workbook(sys.argv[1],formatting_info=True); "
                                 "print([x[0] for x in b.sheet_by_index(0).horizontal_page_breaks])"),
                  result.path});
    ASSERT_TRUE(breaks.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(breaks.readAllStandardOutput()).trimmed(), QStringLiteral("[51, 101]"));
}

// Invoices that do not fit on the first sheet go on on copies of it, each invoice whole on one
// sheet with its page break, the sheets named in order; only a period the workbook cannot hold
// is refused, before anything is filled.
TEST_F(InvoicePrint, APeriodBeyondOneSheetGoesOnOnFurtherSheets)
{
    settings.CuTVA = true;
    const auto invoices = [&](int count) {
        data.db().execute("DELETE FROM Facturi WHERE DATAF='2025-04-01'");
        data.db().execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                          "INSERT INTO Facturi (IDOM, IDFACT, CONSUMA, PRETUA, TOTAL, SERIEF, NRF, DATAF, "
                          "NRLUNI) SELECT 2, 100 + i, 1, 3, 3, 'X', i, '2025-04-01', 1 FROM n",
                          {std::int64_t(count - 1)});
    };
    // One line each: blocks of 49 rows after an empty row, each with its page break; a sheet keeps
    // 1,025 page breaks (its rows would hold 1,308 invoices).
    invoices(1320);
    const auto result = documents::PrintPeriodInvoices(context(), QDate(2025, 4, 1), QDate(2025, 4, 1), {});
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_EQ(
        documents_test::pythonOutput(
            QStringLiteral("import xlrd,sys\n"
                           "b=xlrd.open_workbook(sys.argv[1],formatting_info=True)\n"
                           "for s in b.sheets():\n"
                           " nr=[int(s.cell_value(r,8)) for r in range(1,s.nrows,50)]\n"
                           " names=[r for r in range(s.nrows) if s.cell_value(r,2)=='Ion B\u0103descu']\n"
                           " br=[x[0] for x in s.horizontal_page_breaks]\n"
                           " print(s.name,nr[0],nr[-1],len(nr),len(names),len(br),"
                           "br==list(range(49,50*len(nr),50)),names[-1])"),
            result.path),
        "Factura 1 0 1024 1025 2050 1025 True 51231\n"
        "Factura 2 1025 1319 295 590 295 True 14731");

    // A workbook holds 128 sheets: with a block of 30,000 rows, a sheet takes one invoice, and
    // 129 invoices are refused before anything is read.
    {
        spreadsheet::TBiffAdapter adapter;
        spreadsheet::TZuzImport facade;
        facade.Adapter = &adapter;
        const QString model = folders.DataFolder + QStringLiteral("/FacturaTVA4.xls");
        facade.OpenFile(model.toStdString());
        facade.SetActiveSheet(1);
        facade.SetCellValue(30000, 1, std::u16string(u"Pagina lunga"));
        QFile::remove(model);
        facade.Save(model.toStdString());
        facade.CloseFile();
    }
    invoices(documents::WorkbookSheetLimit + 1);
    QFile::remove(result.path);
    const auto refused = documents::PrintPeriodInvoices(context(), QDate(2025, 4, 1), QDate(2025, 4, 1), {});
    EXPECT_EQ(
        refused.message,
        QStringLiteral(
            "\rPrea multe facturi pentru un fisier Excel!\rAlegeti o perioada mai scurta sau o localitate."));
    EXPECT_FALSE(QFile::exists(program + QStringLiteral("/Rap0.xls")));
}

// Two invoices on each side of the change of rate, printed in one VAT workbook: 5 m3 at 3.00
// with VAT is 13.76 + 1.24 at 9 % and 13.51 + 1.49 at 11 %, and each names its own rate.
TEST_F(InvoicePrint, VatWorkbookTakesTheRateOfEachInvoiceDate)
{
    settings.CuTVA = true;
    data.db().execute("UPDATE Facturi SET DATAF='2025-07-31', PRETUC=0 WHERE IDFACT=2");
    data.db().execute("UPDATE Facturi SET DATAF='2025-08-01', PRETUC=0, CONSUMA=5, IDOM=1 WHERE IDFACT=3");
    const auto result = documents::PrintPeriodInvoices(context(), QDate(2025, 7, 31), QDate(2025, 8, 1), {});
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    const QStringList cells = documents_test::cellValues(result.path, QStringLiteral("Factura"));
    // Blocks of 49 rows and an empty row between them: the second invoice starts at row 51.
    for (const char *cell :
         {"G3=31.07.2025", "F4=Cota TVA: 9%", "H12=13.76", "I12=1.24", "F29=Cota TVA: 9%", "G53=01.08.2025",
          "F54=Cota TVA: 11%", "H62=13.51", "I62=1.49", "F79=Cota TVA: 11%"})
        EXPECT_TRUE(cells.contains(QLatin1String(cell))) << cell << "\n" << cells.join(u'\n').toStdString();
}

// The service's data come from the settings and the first bank account at each print; without
// them the places say what is missing.
TEST_F(InvoicePrint, TheServicesDataFromTheSettings)
{
    settings.CuTVA = true;
    const auto empty = documents::PrintOneInvoice(context(), 2);
    ASSERT_TRUE(empty.ok()) << empty.message.toStdString();
    QStringList cells = documents_test::cellValues(empty.path, QStringLiteral("Factura"));
    EXPECT_TRUE(cells.contains(QStringLiteral("A1=Furnizor: (de completat)")))
        << cells.join(u'\n').toStdString();
    EXPECT_TRUE(cells.contains(QStringLiteral("A5=Cont: (de completat)   Banca: (de completat)")));

    settings.DenumSoc = QStringLiteral("Apa Vie SRL");
    settings.CodFisc = QStringLiteral("RO123456");
    settings.Adresa = QStringLiteral("Str. Mare 1");
    settings.Localit = QStringLiteral("Sibiu");
    settings.Judet = QStringLiteral("Sibiu");
    data.db().execute(
        "INSERT INTO Conturi (IDCONT, CONT, BANCA) VALUES (1, 'RO49AAAA1B31007593840000', 'BT')");
    const auto filled = documents::PrintOneInvoice(context(), 2);
    cells = documents_test::cellValues(filled.path, QStringLiteral("Factura"));
    for (const char *cell :
         {"A1=Furnizor: Apa Vie SRL", "A2=C.I.F.: RO123456", "A4=Adresa: Str. Mare 1, Sibiu, jud. Sibiu",
          "A5=Cont: RO49AAAA1B31007593840000   Banca: BT",
          "A27=Furnizor: Apa Vie SRL"}) // the second copy, a line lower
        EXPECT_TRUE(cells.contains(QLatin1String(cell))) << cell << "\n" << cells.join(u'\n').toStdString();

    settings.CuTVA = false;
    const QString text = documents_test::rtfText(documents::PrintOneInvoice(context(), 2).path);
    EXPECT_EQ(text.count(QStringLiteral("Furnizor: Apa Vie SRL")), 2) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Cont: RO49AAAA1B31007593840000 Banca: BT")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("de completat")));
}

// A template the user edited keeps his own text: the fields are filled only where they stand.
TEST_F(InvoicePrint, AnEditedTemplateKeepsItsOwnText)
{
    settings.DenumSoc = QStringLiteral("Apa Vie SRL");
    QFile model(folders.DataFolder + QStringLiteral("/ModelFact4.rtf"));
    ASSERT_TRUE(model.open(QIODevice::WriteOnly));
    model.write("{\\rtf1\\ansi\n\\pard Furnizor: SC Izvorul SA, factura [NrF]\\par\n}\n");
    model.close();
    const QString text = documents_test::rtfText(documents::PrintOneInvoice(context(), 2).path);
    EXPECT_TRUE(text.contains(QStringLiteral("Furnizor: SC Izvorul SA, factura 2"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Apa Vie")));
}

// The VAT workbook as a clerk prints it: LibreOffice makes a PDF of one A4 page, upright, per
// invoice, the page break between them, nothing spilled to a page of its own.
TEST_F(InvoicePrint, VatWorkbookPrintsEachInvoiceOnOneUprightPage)
{
    settings.CuTVA = true;
    settings.PretUC = money("1");
    const auto result = documents::PrintPeriodInvoices(context(), QDate(2025, 2, 1), QDate(2025, 2, 28), {});
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    QProcess office;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), out.path());
    office.setProcessEnvironment(env);
    office.start(QStringLiteral("soffice"),
                 {QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                  QStringLiteral("--outdir"), out.path(), result.path});
    ASSERT_TRUE(office.waitForFinished(180000));
    QFile pdf(out.filePath(QStringLiteral("Rap0.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << office.readAllStandardError().toStdString();
    const QString text = QString::fromLatin1(pdf.readAll());
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))), 2);
    const QRegularExpression box(QStringLiteral("/MediaBox\\s*\\[\\s*0 0 ([0-9.]+) ([0-9.]+)\\s*\\]"));
    int pages = 0;
    for (auto match = box.globalMatch(text); match.hasNext();) {
        const auto m = match.next();
        EXPECT_NEAR(m.captured(1).toDouble(), 595.3, 0.5); // A4, upright
        EXPECT_NEAR(m.captured(2).toDouble(), 841.9, 0.5);
        ++pages;
    }
    EXPECT_GE(pages, 2);
}

} // namespace

// As the menu runs it: the template's warning before the period is asked for, nothing without a
// period, and the progress window stepped once per 25 invoices and gone before the document opens.
TEST_F(InvoicePrint, PeriodRoadWarnsFirstAndStopsItsWindowBeforeTheDocumentOpens)
{
    for (std::int64_t id = 10; id < 60; ++id)
        data.db().execute(
            "INSERT INTO Facturi (IDOM, IDFACT, CONSUMA, PRETUA, TOTAL, SERIEF, NRF, DATAF, NRLUNI) "
            "VALUES (2, ?, 1, 3, 3, 'AB', ?, '2026-02-25', 1)",
            {id, id});
    const QString record = program + QStringLiteral("/opened.txt");
    qputenv(platform::OpenRecordVariable, QFile::encodeName(record));
    const auto opened = [&] { return QFileInfo::exists(record); };
    QStringList events;
    documents::DocumentContext ctx = context();
    ctx.show = true;
    ctx.warn = [&](const QString &text) {
        events << QStringLiteral("warn ") + text.trimmed().left(20) +
                      (QDir(program).entryList({QStringLiteral("Fact*")}).isEmpty() ? "" : " late");
    };
    ctx.progress = {[&](int maximum) { events << QStringLiteral("start %1").arg(maximum); },
                    [&] { events << QStringLiteral("step"); },
                    [&] { events << (opened() ? QStringLiteral("stop late") : QStringLiteral("stop")); }};

    const auto cancelled =
        documents::PrintPeriodInvoices(ctx, [&]() -> std::optional<documents::InvoicePeriod> {
            events << QStringLiteral("choose");
            return std::nullopt;
        });
    EXPECT_TRUE(cancelled.path.isEmpty());
    EXPECT_EQ(events, (QStringList{"warn Completati mai intai", "choose"}));
    EXPECT_TRUE(log.isEmpty());

    events.clear();
    const auto result = documents::PrintPeriodInvoices(ctx, [&]() -> std::optional<documents::InvoicePeriod> {
        events << QStringLiteral("choose");
        return documents::InvoicePeriod{QDate(2026, 2, 1), QDate(2026, 2, 28), {}};
    });
    qunsetenv(platform::OpenRecordVariable);
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_TRUE(result.warnings.isEmpty());
    EXPECT_EQ(events,
              (QStringList{"warn Completati mai intai", "choose", "start 2", "step", "step", "stop"}));
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()).trimmed(), result.path);

    // The VAT workbook steps the same way.
    events.clear();
    settings.CuTVA = true;
    ctx.show = false;
    ctx.warn = [&](const QString &) { events << QStringLiteral("warn"); };
    ctx.progress.stop = [&] { events << QStringLiteral("stop"); };
    ASSERT_TRUE(documents::PrintPeriodInvoices(ctx, QDate(2026, 2, 1), QDate(2026, 2, 28), {}).ok());
    EXPECT_EQ(events, (QStringList{"warn", "start 2", "step", "step", "stop"}));
    settings.CuTVA = false;

    // The one invoice: the warning before its document is made.
    events.clear();
    ctx.show = false;
    ctx.warn = [&](const QString &) {
        events << (QDir(folders.TempFolder).entryList({QStringLiteral("Fact*")}).isEmpty()
                       ? QStringLiteral("warn")
                       : QStringLiteral("warn late"));
    };
    EXPECT_TRUE(documents::PrintOneInvoice(ctx, 1).ok());
    EXPECT_EQ(events, QStringList{"warn"});
}
