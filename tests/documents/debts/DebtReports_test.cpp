// The unpaid-invoice list, the summary situation and the collection list, read from a
// scratch data folder.
#include "documents/reports/debts/CollectionList.h"
#include "documents/reports/debts/UnpaidReports.h"

#include "billing/Rounding.h"
#include "debts_fixture.h"

#include <gtest/gtest.h>

#include <string>

using debtstest::Consumer;
using debtstest::ProgramFolder;

namespace {

const QDate kToday(2026, 6, 15);

// Puts the rows on one line, so a comparison covers their number, order and values at once. TOTAL
// drops trailing zeros and PENAL keeps two decimals, as in "25 1.25"; an opening balance shows
// L.R. and 0 in place of an invoice's series and number.
std::string unpaid(const std::vector<documents::UnpaidInvoiceRow> &rows)
{
    std::string out;
    for (const auto &r : rows)
        out += (out.empty() ? "" : " | ") + r.NUMEP.toStdString() + " " + r.SERIEF.toStdString() + " " +
               std::to_string(r.NRF) + " " + r.DATAF.toString(Qt::ISODate).toStdString() + " " +
               r.TOTAL.toText().toStdString() + " " + billing::formatMoney(r.PENAL);
    return out;
}

void debtors(ProgramFolder &f)
{
    // Ana: her payment covers REST and half of January's invoice.
    f.consumer({.IDOM = 1, .NUMEP = "Ana", .REST = 10});
    f.invoice(1, "2026-01-05", 50, 1);
    f.invoice(1, "2026-02-05", 40, 2);
    // 30 and 5 both count against the debt, the last amount does not: 35 clears the 10 of REST and
    // 25 of the 50 invoiced in January.
    f.receipt(1, "2026-03-01", 30, 5, 2);
    // Bogdan paid more than all his debts.
    f.consumer({.IDOM = 2, .NUMEP = "Bogdan"});
    f.invoice(2, "2026-03-10", 20, 3);
    f.receipt(2, "2026-03-20", 30);
    // Cornel paid 30 ahead: his April invoice is covered, May's only in part.
    f.consumer({.IDOM = 3, .NUMEP = "Cornel", .REST = -30});
    f.invoice(3, "2026-04-10", 20, 4);
    // The 30 paid ahead lose 20 to April's invoice; the remaining 10 bring this one down to 30.
    f.invoice(3, "2026-05-10", 40, 5);
    // Dan owes his opening balance alone.
    f.consumer({.IDOM = 4, .NUMEP = "Dan", .REST = 15});
}

TEST(UnpaidInvoices, PaymentsCoverTheOldestDebtsAtTheDate)
{
    ProgramFolder f("unpaid");
    debtors(f);
    const frame::AdminSettings s = debtstest::PenaltySettings();
    // The expected penalties agree with 1 % for each calendar month, starting with the one in
    // which 30 days have passed since the invoice. January's invoice gets there on 4 February, so
    // February to June make 5 months, and 5 % of 25 is 1.25. Bogdan owes nothing and has no row.
    EXPECT_EQ(unpaid(documents::ListUnpaidPenaltiesRows(f.db(), s, kToday, kToday)),
              "Ana F 1 2026-01-05 25 1.25 | Ana F 2 2026-02-05 40 1.60 | Cornel F 5 2026-05-10 30 0.30 | "
              "Dan L.R. 0 2025-12-05 15 0.90");
    // Earlier, Ana's receipt and Cornel's invoices are not there yet; every opening balance
    // carries the same date, one month before the oldest invoice up to the date.
    EXPECT_EQ(unpaid(documents::ListUnpaidPenaltiesRows(f.db(), s, QDate(2026, 2, 28), kToday)),
              "Ana L.R. 0 2025-12-05 10 0.20 | Ana F 1 2026-01-05 50 0.50 | Ana F 2 2026-02-05 40 0.00 | "
              "Dan L.R. 0 2025-12-05 15 0.30");
    frame::AdminSettings off = s;
    // Turning penalties off only zeroes them; the same rows and amounts remain.
    off.Penal = false;
    EXPECT_EQ(unpaid(documents::ListUnpaidPenaltiesRows(f.db(), off, QDate(2026, 2, 28), kToday)),
              "Ana L.R. 0 2025-12-05 10 0.00 | Ana F 1 2026-01-05 50 0.00 | Ana F 2 2026-02-05 40 0.00 | "
              "Dan L.R. 0 2025-12-05 15 0.00");
}

TEST(UnpaidInvoices, WithoutInvoicesTheOpeningBalanceIsDatedAMonthBeforeToday)
{
    ProgramFolder f("unpaid-none");
    f.consumer({.IDOM = 4, .NUMEP = "Dan", .REST = 15});
    // The balance is dated 15 May, and one month at 1 % of 15 gives 0.15.
    EXPECT_EQ(
        unpaid(documents::ListUnpaidPenaltiesRows(f.db(), debtstest::PenaltySettings(), kToday, kToday)),
        "Dan L.R. 0 2026-05-15 15 0.15");
}

// PENAL may be absent, shown as "-", which differs from a penalty of zero, shown as 0.00.
std::string summary(const std::vector<documents::SummaryRow> &rows)
{
    std::string out;
    for (const auto &r : rows)
        out += (out.empty() ? "" : " | ") + r.NUMEP.toStdString() + "," + r.ROL.toStdString() + "," +
               r.LOC.toStdString() + "," + r.TIPAP.toStdString() + "," + r.DATORIE.toText().toStdString() +
               "," + (r.PENAL ? billing::formatMoney(*r.PENAL) : std::string("-"));
    return out;
}

TEST(SummarySituation, DebtOfEveryDatePenaltiesOfToday)
{
    ProgramFolder f("summary");
    debtors(f);
    f.consumer({.IDOM = 5, .NUMEP = "Elena", .LOC = "Oras", .TIP = 0});
    f.invoice(5, "2026-06-10", 12.5, 6); // not yet due: a debt without penalty
    // A consumer no longer on record; his invoice is the oldest, so every opening balance is
    // dated 01.12.2025 and Dan's pays 7 months.
    f.invoice(99, "2026-01-01", 12, 7);
    // 12 less 2 leaves 10, listed in a row without name, roll number or locality.
    f.receipt(99, "2026-01-02", 2);
    const frame::AdminSettings s = debtstest::PenaltySettings();
    // Rows go by locality first and by name within it, so Elena of Oras precedes Ana of Sat. Ana's
    // 65 is 10 + 50 + 40 - 35, and her 2.85 adds the 1.25 and 1.60 of her two open invoices.
    // Bogdan's overpayment stays as -10 with no penalty.
    EXPECT_EQ(
        summary(
            documents::SummarySituationRows(f.db(), s, std::nullopt, documents::SummaryOrder::Name, kToday)),
        ",,,,10,- | Elena,5,Oras,PAUSAL,12.5,0.00 | Ana,1,Sat,INDIVIDUAL,65,2.85 | "
        "Bogdan,2,Sat,INDIVIDUAL,-10,- | Cornel,3,Sat,INDIVIDUAL,30,0.30 | Dan,4,Sat,INDIVIDUAL,15,1.05");
    // Naming a locality also leaves out the row that has none.
    EXPECT_EQ(summary(documents::SummarySituationRows(f.db(), s, QStringLiteral("Oras"),
                                                      documents::SummaryOrder::Name, kToday)),
              "Elena,5,Oras,PAUSAL,12.5,0.00");
}

TEST(SummarySituation, RollNumbersSortAsNumbers)
{
    ProgramFolder f("summary-rol");
    f.consumer({.IDOM = 1, .NUMEP = "Ana", .ROL = "10"});
    f.consumer({.IDOM = 2, .NUMEP = "Bogdan", .ROL = "9A"});
    f.consumer({.IDOM = 3, .NUMEP = "Cornel", .ROL = "X"});
    f.consumer({.IDOM = 4, .NUMEP = "Dan", .ROL = "9"});
    const auto names = [&](documents::SummaryOrder order) {
        std::string out;
        for (const auto &r : documents::SummarySituationRows(f.db(), debtstest::PenaltySettings(),
                                                             std::nullopt, order, kToday))
            out += r.NUMEP.toStdString() + " ";
        return out;
    };
    // As numbers 9 comes before 10, which text order would reverse. X has no leading number and
    // goes first; 9 and 9A share theirs and the plain one leads, though it was added later.
    EXPECT_EQ(names(documents::SummaryOrder::Roll), "Cornel Dan Bogdan Ana ");
    EXPECT_EQ(names(documents::SummaryOrder::Name), "Ana Bogdan Cornel Dan ");
}

std::string collection(const std::vector<documents::CollectionListRow> &rows)
{
    std::string out;
    for (const auto &r : rows)
        out += (out.empty() ? "" : " | ") + r.NUMEP.toStdString() + "," + r.ADRESA.toStdString() + "," +
               std::to_string(r.IDX0) + "," + std::to_string(r.IDX1) + "," + std::to_string(r.TOTAL) + "," +
               std::to_string(r.PENAL);
    return out;
}

TEST(CollectionList, WholeLeiOwedToday)
{
    ProgramFolder f("collection");
    f.consumer({.IDOM = 1, .NUMEP = "Ana", .REST = 10, .ADRESA = "Str. Mare 1"});
    f.invoice(1, "2026-01-05", 50, 1, 100, 120);
    // 10 + 50 - 60 leaves nothing owed, yet Ana stays in the list with 0.
    f.receipt(1, "2026-02-01", 60);
    f.consumer({.IDOM = 2, .NUMEP = "Bogdan", .ADRESA = "Str. Mica 2"});
    f.invoice(2, "2026-01-05", 50, 2, 5, 9);
    // Leaves -12.5, listed as -13: halves round away from zero on the negative side too.
    f.receipt(2, "2026-02-01", 62.5);
    // No invoice: his opening balance is penalised as due since yesterday, one month at 1%.
    f.consumer({.IDOM = 3, .NUMEP = "Cornel", .REST = 1250, .IDX = 77, .ADRESA = "Str. Noua 3"});
    f.consumer({.IDOM = 4, .NUMEP = "Dan", .LOC = "Oras", .ADRESA = "Str. Veche 4"});
    // Rounds down to 12, while Elena's 12.5 below becomes 13.
    f.invoice(4, "2026-06-10", 12.49, 3, 1, 2);
    f.consumer({.IDOM = 5, .NUMEP = "Elena", .ADRESA = "Str. Lunga 5"});
    f.invoice(5, "2026-06-10", 12.5, 4, 3, 4);
    const frame::AdminSettings s = debtstest::PenaltySettings();
    // Cornel has no invoice, so his IDX of 77 stands as IDX1 beside a 0; 1 % of 1250 is 12.5,
    // rounded to 13. Unlike the summary, rows are not grouped by locality: Dan of Oras stands
    // between Cornel and Elena of Sat.
    EXPECT_EQ(collection(documents::ListToCollectRows(f.db(), s, std::nullopt, kToday)),
              "Ana,Str. Mare 1, Sat,100,120,0,0 | Bogdan,Str. Mica 2, Sat,5,9,-13,0 | "
              "Cornel,Str. Noua 3, Sat,0,77,1250,13 | Dan,Str. Veche 4, Oras,1,2,12,0 | "
              "Elena,Str. Lunga 5, Sat,3,4,13,0");
    // With one locality chosen, the address leaves its name out.
    EXPECT_EQ(collection(documents::ListToCollectRows(f.db(), s, QStringLiteral("Oras"), kToday)),
              "Dan,Str. Veche 4,1,2,12,0");
    frame::AdminSettings off = s;
    off.Penal = false;
    EXPECT_EQ(collection(documents::ListToCollectRows(f.db(), off, QStringLiteral("Sat"), kToday)),
              "Ana,Str. Mare 1,100,120,0,0 | Bogdan,Str. Mica 2,5,9,-13,0 | Cornel,Str. Noua 3,0,77,1250,0 | "
              "Elena,Str. Lunga 5,3,4,13,0");
}

// The address and, when every locality is listed, the locality: no comma stands for a part
// that is empty, and the whole is cut to the column.
TEST(CollectionList, AddressJoinsTheFilledPartsCutToTheColumn)
{
    // Both parts are trimmed before they are judged, so one made of spaces counts as empty.
    const struct
    {
        const char *adresa, *loc;
        bool oneLocality;
        const char *shown;
    } cases[] = {
        {"  Str. Mare 1 ", "Sat ", false, "Str. Mare 1, Sat"},
        {"  Str. Mare 1 ", "Sat ", true, "Str. Mare 1"},
        {"", "Cluj-Napoca", false, "Cluj-Napoca"},
        {"  ", "Cluj-Napoca", true, ""},
        {"Str. Mare 1", " ", false, "Str. Mare 1"},
        {"", "", false, ""},
    };
    for (const auto &c : cases) {
        documents::DebtConsumer consumer;
        consumer.ADRESA = QString::fromUtf8(c.adresa);
        consumer.LOC = QString::fromUtf8(c.loc);
        EXPECT_EQ(documents::CollectionAddress(consumer, c.oneLocality).toStdString(), c.shown)
            << c.adresa << "|" << c.loc;
    }
    documents::DebtConsumer c;
    c.ADRESA = QString(40, u'a');
    c.LOC = QString(40, u'b');
    // 40 + 2 + 40 gives 82 characters before the cut, so this tests the cut only while the column
    // is narrower than that.
    EXPECT_EQ(documents::CollectionAddress(c, false).size(), documents::CollectionAddressWidth);
}

} // namespace
