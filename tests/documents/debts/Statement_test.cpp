// The consumer's financial statement rows.
#include "documents/reports/debts/Statement.h"

#include "DocumentsTest.h"
#include "debts_fixture.h"

#include <gtest/gtest.h>

#include <string>

using documents_test::money;

namespace {

// The opening row has no date, which prints as an empty text; this is why the expected strings
// begin with a space.
std::string describe(const std::vector<documents::StatementRow> &rows)
{
    std::string out;
    for (const auto &r : rows)
        out += (out.empty() ? "" : " | ") + r.DATAX.toString(QStringLiteral("dd.MM")).toStdString() + " " +
               r.DOCJUS.toStdString() + " " + r.DEBIT.toText().toStdString() + " " +
               r.CREDIT.toText().toStdString() + " " + r.SOLD.toText().toStdString();
    return out;
}

// Invoices go in CREDIT and payments in DEBIT, and each balance is the previous one plus CREDIT
// minus DEBIT: 25 + 50 = 75, - 30 = 45, - 10 = 35, + 40 = 75, - 90 = -15. February's invoice is
// inserted before January's, so the order must come from the dates.
TEST(Statement, RowsInDateOrderWithTheRunningBalance)
{
    debtstest::ProgramFolder f("statement");
    f.consumer({.IDOM = 1, .NUMEP = "Ana [Nume]", .REST = 25, .ADRESA = "Str. 1"});
    f.invoice(1, "2026-02-05", 40, 2, 0, 0, "F");
    f.invoice(1, "2026-01-05", 50, 1, 0, 0, "F");
    // 100 paid of which 10 penalty, the same day as the February invoice: it follows it, as
    // gathered, and counts 90.
    f.receipt(1, "2026-02-05", 70, 20, 10, "C", 7, "CH");
    // The receipt's type picks the wording: B gives "Plata cu", O "ORDIN DE PLATA" and C
    // "CHITANTA", each followed by the series and number.
    f.receipt(1, "2026-01-20", 30, 0, 0, "B", 8, "CARD BANCAR");
    f.receipt(1, "2026-01-25", 10, 0, 0, "O", 9, "OP");
    const documents::StatementData s = documents::LoadStatement(f.db(), 1);
    EXPECT_EQ(s.NUMEP.toStdString(), "Ana [Nume]");
    EXPECT_EQ(describe(s.rows),
              " L.R. 0 25 25 | 05.01 Fact.F nr.1 0 50 75 | 20.01 Plata cu CARD BANCAR nr.8 30 0 45 | "
              "25.01 ORDIN DE PLATA OP nr.9 10 0 35 | 05.02 Fact.F nr.2 0 40 75 | "
              "05.02 CHITANTA CH nr.7 90 0 -15");
}

// A zero opening balance gets no row, but a negative one does and is carried on: -5 - 90 = -95. A
// consumer not in the database gives an empty statement rather than an error.
TEST(Statement, EmptyAndZeroOpeningBalance)
{
    EXPECT_TRUE(documents::StatementRows(frame::Money(), {}, {}).empty());
    const std::vector<documents::StatementRow> rows = documents::StatementRows(
        money("-5"), {}, {{QDate(2026, 1, 1), "C", "A", 1, money("90"), money("0")}});
    EXPECT_EQ(describe(rows), " L.R. 0 -5 -5 | 01.01 CHITANTA A nr.1 90 0 -95");
    debtstest::ProgramFolder f("statement-none");
    EXPECT_TRUE(documents::LoadStatement(f.db(), 42).rows.empty());
}

} // namespace
