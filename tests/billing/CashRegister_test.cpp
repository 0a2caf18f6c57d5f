// The cash register: the working list, the figures of a period, cash documents and other income
// continuing the receipts' numbering.
#include "billing/CashRegister.h"

#include "billing/Receipts.h"
#include "billing_fixture.h"
#include "frame/core/AuditLog.h"

#include <gtest/gtest.h>

using namespace billing;
using billingtest::DataFolder;

namespace {

// The parse result is dereferenced without a test, so the text has to be an amount that fromText
// accepts.
Money lei(const char *text)
{
    return *Money::fromText(QString::fromLatin1(text));
}

// Series X and number 1 are the same for each document made here, so rows differ by type, date and
// amount. A test that needs the receipts' numbering overwrites SERIE and NR afterwards.
CashDocument document(const char *doc, QDate date, const char *amount, const char *reprez = "apa")
{
    CashDocument d;
    d.DOCJUS = doc;
    d.SERIE = "X";
    d.NR = 1;
    d.DATAR = date;
    d.REPREZ = reprez;
    d.amount = lei(amount);
    return d;
}

// Joins the four amounts as previous, received, paid, final, so one comparison covers them all and
// a failure shows them side by side. The last one follows from the others as previous + received -
// paid.
std::string figures(const CashFigures &f)
{
    return formatMoney(f.previous) + " " + formatMoney(f.received) + " " + formatMoney(f.paid) + " " +
           formatMoney(f.final);
}

} // namespace

TEST(CashRegister, PeriodFiguresMixingReceiptsAndOtherEntries)
{
    DataFolder folder("cash-period");
    folder.addConsumer(1, "SAT", "ION", 0, 0, 1);
    const char *insert =
        "INSERT INTO Chitante (IDOM, IDCHIT, TIP, NRC, SERIEC, DATAC, PLATITOR, PENAL, SUMA, "
        "RESTANTA) VALUES (1, ?, ?, ?, 'A', ?, 'ION', ?, ?, ?)";
    // A receipt counts with PENAL, SUMA and RESTANTA together: 1.5 + 10 + 5 gives the 16.5
    // expected as received in February.
    folder.db().execute(insert, {std::int64_t(1), std::string("C"), std::int64_t(1),
                                 std::string("2026-02-10"), 1.5, 10.0, 5.0});
    // Dated before February, so its 20 shows up only in the previous balance of that period.
    folder.db().execute(insert, {std::int64_t(2), std::string("C"), std::int64_t(2),
                                 std::string("2026-01-05"), 0.0, 20.0, 0.0});
    // Orders and card payments are no cash.
    folder.db().execute(insert, {std::int64_t(3), std::string("O"), std::int64_t(0),
                                 std::string("2026-02-10"), 0.0, 99.0, 0.0});
    folder.db().execute(insert, {std::int64_t(4), std::string("B"), std::int64_t(1),
                                 std::string("2026-02-10"), 0.0, 99.0, 0.0});
    // The last argument picks the side: true books the amount as paid, false as received.
    AddCashDocument(folder.db(), folder.store(), document("FACTURA", QDate(2026, 2, 10), "7.25", "energie"),
                    true);
    // Takes id 2 in Plati and, being received in January, raises February's previous balance to 20
    // + 3 = 23.
    AddCashDocument(folder.db(), folder.store(), document("DISPOZITIE", QDate(2026, 1, 20), "3"), false);
    // The working list is filled from the receipts and Plati as they stand now, so the rows above
    // have to be in place before this call.
    BuildCashTable(folder.db());
    // Added while the register is open: in Plati and in the working list at once.
    AddCashDocument(folder.db(), folder.store(), document("BON", QDate(2026, 2, 28), "2.1"), true);

    // Paid is 7.25 + 2.1 = 9.35, which includes the document added after the list was built, and
    // the final balance is 23 + 16.5 - 9.35 = 30.15.
    EXPECT_EQ(figures(CashPeriod(folder.db(), QDate(2026, 2, 1), QDate(2026, 2, 28))),
              "23.00 16.50 9.35 30.15");
    // March has no rows of its own, so February's final balance is carried through unchanged.
    EXPECT_EQ(figures(CashPeriod(folder.db(), QDate(2026, 3, 1), QDate(2026, 3, 31))),
              "30.15 0.00 0.00 30.15");
    // A first date after the last lists nothing; the previous balance still covers every row before it.
    EXPECT_EQ(figures(CashPeriod(folder.db(), QDate(2026, 2, 11), QDate(2026, 2, 1))),
              "32.25 0.00 0.00 32.25");
    // Receipts appear under their negated id and cash documents under their own, so the two kinds
    // cannot collide in one list. The January document with id 2 is left out by the dates.
    EXPECT_EQ(folder.rows(CashPeriodSql, {std::string("2026-02-01"), std::string("2026-02-28")}),
              "-1,2026-02-10,CHITANTA,A,1,incasare ION,16.5,0|"
              "1,2026-02-10,FACTURA,X,1,energie,0,7.25|"
              "3,2026-02-28,BON,X,1,apa,0,2.1");

    // A negative id stands for a receipt, which cannot be deleted from the register.
    EXPECT_THROW(DeleteCashDocument(folder.db(), -1), CashRefused);
    // The row has to leave both Plati and the working list: the figures below are read without a
    // rebuild, and paid falls from 9.35 to 2.10.
    DeleteCashDocument(folder.db(), 1);
    EXPECT_EQ(folder.rows("SELECT IDRC FROM Plati ORDER BY IDRC"), "2|3");
    EXPECT_EQ(figures(CashPeriod(folder.db(), QDate(2026, 2, 1), QDate(2026, 2, 28))),
              "23.00 16.50 2.10 37.40");
}

TEST(CashRegister, ChecksAndIncomesContinuingTheReceipts)
{
    DataFolder folder("cash-income");
    folder.addConsumer(1, "SAT", "SC \"Y\" SRL", 0, 0, 1);
    frame::AuditLog log(folder.db(), folder.store(), QStringLiteral("PC - test"));

    const char *const outOfRange = "Data incorecta! Anul trebuie sa fie intre 1900 si 2100.";
    // Each row breaks one rule and names the field and the text expected for it. A document type
    // of blanks counts as missing, and a negative amount gets the same answer as zero.
    for (auto [doc, amount, date, field, text] :
         {std::tuple{"  ", "1", QDate(2026, 1, 1), CashField::DocJus, "Lipseste Documentul justificativ!"},
          std::tuple{"BON", "0", QDate(2026, 1, 1), CashField::Suma, "Lipseste Suma!"},
          std::tuple{"BON", "-1", QDate(2026, 1, 1), CashField::Suma, "Lipseste Suma!"},
          // The date a date edit falls back to, and the years next to the program's.
          std::tuple{"BON", "1", QDate(1752, 9, 14), CashField::DataR, outOfRange},
          std::tuple{"BON", "1", QDate(1899, 12, 31), CashField::DataR, outOfRange},
          std::tuple{"BON", "1", QDate(2101, 1, 1), CashField::DataR, outOfRange}}) {
        CashDocument d = document(doc, date, amount);
        const auto problem = CheckCashDocument(d);
        // Stops the test here when nothing was reported, because the next lines dereference the
        // result.
        ASSERT_TRUE(problem.has_value()) << doc << amount << date.toString().toStdString();
        EXPECT_EQ(problem->field, field);
        EXPECT_EQ(problem->text, text);
    }
    // Both ends of the accepted range are included, one day inside the dates refused above.
    for (const QDate date : {QDate(1900, 1, 1), QDate(2100, 12, 31)}) {
        CashDocument d = document("BON", date, "1");
        EXPECT_FALSE(CheckCashDocument(d).has_value()) << date.toString().toStdString();
    }

    // The series proposed for receipts comes from this shared setting; the receipt below uses the
    // same one, so its number 4 moves the proposal on to 5.
    folder.store().WriteSharedIni(QStringLiteral("CONST"), QStringLiteral("SERIEC"), QStringLiteral("R"));
    ReceiptInput r;
    r.IDOM = 1;
    r.series = "R";
    r.number = 4;
    r.date = QDate(2026, 1, 2);
    r.payer = "Y";
    r.amount = lei("5");
    frame::AdminSettings settings;
    SaveReceipt(folder.db(), folder.store(), settings, log, r, QDate(2026, 1, 2));
    // Two incomes take the receipts' proposals in turn: 5, then 6; the next receipt proposes 7.
    for (int i = 0; i < 2; ++i) {
        // Asked again on each pass, because the income stored in the previous pass has moved the
        // number on.
        const ReceiptNumbering next = ProposeReceiptNumber(folder.store(), ReceiptKind::Chitanta);
        CashDocument d = document("CHITANTA", QDate(2026, 1, 3), "12.5", "bransament");
        d.SERIE = next.series;
        d.NR = next.number;
        // Both ways of storing an income must advance the receipts' counter: the plain cash
        // document first, then the income tied to consumer 1.
        if (i == 0)
            AddCashDocument(folder.db(), folder.store(), d, false);
        else
            AddOtherIncome(folder.db(), folder.store(), log, 1, d);
    }
    EXPECT_EQ(ProposeReceiptNumber(folder.store(), ReceiptKind::Chitanta).number, 7);
    // Only the income tied to a consumer gets the name appended to its purpose; both amounts land
    // in INCASAT.
    EXPECT_EQ(folder.rows("SELECT SERIE, NR, REPREZ, INCASAT, PLATIT FROM Plati ORDER BY IDRC"),
              "R,5,bransament,12.5,0.0|R,6,bransament - SC \"Y\" SRL,12.5,0.0");
    // The plain cash document leaves no such entry, so exactly one line is expected, with the
    // number and date of the second income.
    EXPECT_EQ(folder.rows("SELECT ACTIUNE FROM Log WHERE ACTIUNE LIKE '%diverse%'"),
              "Adaugare Incasari diverse: SC \"Y\" SRL: CHITANTA nr.6/03.01.2026=12.5 lei.");
    // The purpose and the consumer's name must both fit the column.
    CashDocument wide = document("BON", QDate(2026, 1, 3), "1", std::string(50, 'P').c_str());
    // The 50 letters, the separator of 3 and the name of 10 characters make 63, which is refused
    // rather than cut.
    EXPECT_THROW(AddOtherIncome(folder.db(), folder.store(), log, 1, wide), CashRefused);
}

TEST(CashRegister, APeriodsOwnListGivesWhatTheWholeListGivesForThePeriod)
{
    DataFolder folder("cash-period-own");
    folder.addConsumer(1, "SAT", "ION", 0, 0, 1);
    const char *insert =
        "INSERT INTO Chitante (IDOM, IDCHIT, TIP, NRC, SERIEC, DATAC, PLATITOR, PENAL, SUMA, "
        "RESTANTA) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    struct Receipt
    {
        // The members follow the order of the initializers below, not that of the INSERT, which
        // takes the number right after the type.
        const char *tip, *series, *date, *payer;
        double penal, suma, restanta;
        std::int64_t number;
    } receipts[] = {
        {"C", "A", "2026-02-10", "ION", 1.5, 10, 5, 1},
        {"C", "A", "2026-01-05", "ION", 0, 20, 0, 2},
        {"O", "A", "2026-02-10", "ION", 0, 99, 0, 0},
        {"B", "A", "2026-02-10", "ION", 0, 99, 0, 1},
        // Rows the list's order leaves tied keep the tables' order; later ones come first here.
        {"C", "B", "2026-02-15", "DAN", 0.004, 3.333, 0, 7},
        {"C", "B", "2026-02-15", "ANA", 0, 4.005, 1, 7},
        {"C", "A", "2026-03-01", "", 0, 0.125, 0.125, 3},
        {"C", "A", "", "FARA DATA", 0, 8, 0, 4},
    };
    std::int64_t id = 0;
    // Ids run from 1 in the order of the array, and an empty date is stored as NULL, so one
    // receipt belongs to no day. Amounts such as 0.125 + 0.125 would give 0.26 instead of 0.25 if
    // each part were rounded first, so both ways of building the list have to round alike.
    for (const Receipt &r : receipts)
        folder.db().execute(insert, {++id, std::string(r.tip), r.number, std::string(r.series),
                                     r.date[0] ? platform::Value(std::string(r.date)) : platform::Value(),
                                     std::string(r.payer), r.penal, r.suma, r.restanta});
    AddCashDocument(folder.db(), folder.store(), document("FACTURA", QDate(2026, 2, 10), "7.25", "energie"),
                    true);
    AddCashDocument(folder.db(), folder.store(), document("DISPOZITIE", QDate(2026, 1, 20), "3"), false);
    AddCashDocument(folder.db(), folder.store(), document("BON", QDate(2026, 2, 28), "2.1"), true);
    // A full month, a single day holding the tied rows, the whole year, a period after the last
    // dated row and a reversed period.
    for (const auto &[first, last] :
         {std::pair{QDate(2026, 2, 1), QDate(2026, 2, 28)}, std::pair{QDate(2026, 2, 15), QDate(2026, 2, 15)},
          std::pair{QDate(2026, 1, 1), QDate(2026, 12, 31)}, std::pair{QDate(2026, 3, 2), QDate(2026, 3, 31)},
          std::pair{QDate(2026, 2, 11), QDate(2026, 2, 1)}}) {
        const std::string from = first.toString(Qt::ISODate).toStdString(),
                          to = last.toString(Qt::ISODate).toStdString();
        // Built anew on each pass, since the previous pass ended with the list of a single period.
        BuildCashTable(folder.db());
        // Figures and rows of the whole list are kept before BuildCashPeriod runs, because the
        // same query reads the list again afterwards.
        const std::string whole = figures(CashPeriod(folder.db(), first, last));
        const std::string wholeRows = folder.rows(CashPeriodSql, {from, to});
        EXPECT_EQ(figures(BuildCashPeriod(folder.db(), first, last)), whole) << from;
        EXPECT_EQ(folder.rows(CashPeriodSql, {from, to}), wholeRows) << from;
    }
}
