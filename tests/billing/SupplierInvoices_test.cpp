// Supplier invoices: the VAT split (negative totals symmetric), the checks, a known supplier.
#include "billing/SupplierInvoices.h"
#include "billing/VatRates.h"

#include "billing_fixture.h"

#include <gtest/gtest.h>

using namespace billing;

namespace {

// Turns decimal text into Money. The optional is dereferenced without a check, so only text that
// Money::fromText accepts may be passed.
Money lei(const char *text)
{
    return *Money::fromText(QString::fromLatin1(text));
}

// The starting invoice that each test then alters: its amounts add up, 100 + 19 = 119, and TVAP is
// left at the default of SupplierInvoice, which the stored rows below show to be 19. The blanks
// around the series and the double space in the name are there for the insert test, which expects
// them tidied.
SupplierInvoice invoice()
{
    SupplierInvoice inv;
    inv.SERIEF = " AB ";
    inv.NRF = 12;
    inv.DATAF = QDate(2026, 4, 1);
    inv.NUME = "SC \"FURNIZOR\"  SRL";
    inv.CUI = "RO18547290";
    inv.ADRESA = "STR. A";
    inv.TOTAL = lei("119");
    inv.BAZA = lei("100");
    inv.TVA = lei("19");
    return inv;
}

} // namespace

TEST(SupplierInvoices, VatSplit)
{
    // In each row base and VAT add up to the total again. 100 at 9% gives 100 / 1.09 = 91.743, so
    // the base is 91.74 and the VAT 8.26. For 0.01 at 19% the base rounds back to 0.01 and no VAT
    // remains; its negative twin must show 0.00, without a minus sign.
    struct Case
    {
        const char *total;
        int rate;
        const char *base, *vat;
    };
    const Case cases[] = {
        {"119", 19, "100.00", "19.00"},  {"100", 9, "91.74", "8.26"},  {"-119", 19, "-100.00", "-19.00"},
        {"-100", 9, "-91.74", "-8.26"},  {"50", 0, "50.00", "0.00"},   {"0.01", 19, "0.01", "0.00"},
        {"-0.01", 19, "-0.01", "0.00"},  {"1.19", 19, "1.00", "0.19"}, {"0.06", 19, "0.05", "0.01"},
        {"-0.06", 19, "-0.05", "-0.01"},
    };
    for (const Case &t : cases) {
        const VatSplit split = SplitVat(lei(t.total), t.rate);
        EXPECT_EQ(formatMoney(split.base), t.base) << t.total << " at " << t.rate;
        EXPECT_EQ(formatMoney(split.vat), t.vat) << t.total << " at " << t.rate;
    }
}

TEST(SupplierInvoices, ChecksAndKnownSupplier)
{
    struct Case
    {
        const char *name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(SupplierInvoice &);
        SupplierField field;
        const char *text;
    };
    // Each case spoils one thing in an otherwise valid invoice, so the field and text reported can
    // come only from that change. With TVA at 18.99, for instance, the parts give 118.99 against a
    // total of 119.
    const Case cases[] = {
        {"no fiscal code", [](SupplierInvoice &i) { i.CUI.clear(); }, SupplierField::CUI, "C.U.I. incorect!"},
        {"bad check digit", [](SupplierInvoice &i) { i.CUI = "18547291"; }, SupplierField::CUI,
         "C.U.I. incorect!"},
        {"no rate chosen", [](SupplierInvoice &i) { i.TVAP.reset(); }, SupplierField::TVAP,
         "Alegeti cota de TVA!"},
        {"no total",
         [](SupplierInvoice &i) {
             // All three amounts are cleared together: 0 + 0 = 0 still adds up, so the missing
             // value is reported and not a wrong sum.
             i.TOTAL = Money();
             i.BAZA = Money();
             i.TVA = Money();
         },
         SupplierField::Total, "Lipseste valoarea!"},
        {"parts not adding up", [](SupplierInvoice &i) { i.TVA = lei("18.99"); }, SupplierField::Total,
         "Total incorect!"},
        {"name outside cp1250", [](SupplierInvoice &i) { i.NUME = "ООО Вода"; }, SupplierField::Nume,
         "Textul contine caractere care nu pot fi memorate!"},
        {"dated 1752", [](SupplierInvoice &i) { i.DATAF = QDate(1752, 9, 14); }, SupplierField::DataF,
         "Data incorecta! Anul trebuie sa fie intre 1900 si 2100."},
        {"dated 2101", [](SupplierInvoice &i) { i.DATAF = QDate(2101, 1, 1); }, SupplierField::DataF,
         "Data incorecta! Anul trebuie sa fie intre 1900 si 2100."},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        SupplierInvoice inv = invoice();
        t.change(inv);
        const auto problem = CheckSupplierInvoice(inv);
        // Must stop the test here, since the next lines dereference the result.
        ASSERT_TRUE(problem.has_value());
        EXPECT_EQ(problem->field, t.field);
        EXPECT_EQ(problem->text, t.text);
    }

    billingtest::DataFolder folder("supplier-invoices");
    SupplierInvoice negative = invoice();
    // The three signs change together, so that -100 + -19 still makes -119.
    negative.TOTAL = lei("-119");
    negative.BAZA = lei("-100");
    negative.TVA = lei("-19");
    const std::int64_t id = AddSupplierInvoice(folder.db(), folder.store(), negative);
    EXPECT_EQ(folder.rows("SELECT IDFF, SERIEF, NRF, DATAF, NUME, CUI, BAZA, TVA, TVAP, TOTAL FROM Furniz"),
              "1,AB,12,2026-04-01,SC \"FURNIZOR\" SRL,RO18547290,-100.0,-19.0,19,-119.0");
    const auto known = FindSupplier(folder.db(), "SC \"FURNIZOR\" SRL");
    ASSERT_TRUE(known.has_value());
    EXPECT_EQ(known->CUI, "RO18547290");
    EXPECT_EQ(known->TVAP, 19);
    // The name must match whole; its beginning alone finds no supplier.
    EXPECT_FALSE(FindSupplier(folder.db(), "SC \"FURNIZOR\"").has_value());

    // IDFF selects the stored row to overwrite: its total goes from -119 to 119 and its rate from
    // 19 to 9.
    SupplierInvoice changed = invoice();
    changed.IDFF = id;
    changed.TVAP = 9;
    ChangeSupplierInvoice(folder.db(), changed);
    EXPECT_EQ(folder.rows("SELECT TOTAL, TVAP FROM Furniz"), "119.0,9");
    DeleteSupplierInvoice(folder.db(), id);
    EXPECT_EQ(folder.rows("SELECT COUNT(*) FROM Furniz"), "0");
}

// The rates a supplier invoice is entered with, and the standard one proposed by the date.
TEST(SupplierInvoices, RatesAndTheProposedRate)
{
    EXPECT_EQ(SupplierVatPercents(), (std::vector<int>{0, 9, 11, 19, 21}));
    const std::pair<QDate, int> proposed[] = {
        {QDate(2025, 7, 31), 19}, {QDate(2025, 8, 1), 21}, {QDate(2026, 3, 1), 21}, {QDate(2017, 1, 1), 19}};
    for (const auto &[date, rate] : proposed)
        EXPECT_EQ(SupplierStandardVatRate(date), rate) << date.toString(Qt::ISODate).toStdString();

    // A rate the list no longer offers is kept as stored.
    billingtest::DataFolder folder("supplier-old-rate");
    // The amounts are set to fit the old rate, 100 + 24 = 124, so the sum check has nothing to
    // refuse.
    SupplierInvoice old = invoice();
    old.TVAP = 24;
    old.TOTAL = lei("124");
    old.BAZA = lei("100");
    old.TVA = lei("24");
    AddSupplierInvoice(folder.db(), folder.store(), old);
    EXPECT_EQ(folder.rows("SELECT TVAP FROM Furniz"), "24");
    SupplierInvoice blank = invoice();
    // Adding runs into the missing rate and throws; the count of 1 afterwards shows that the
    // refused invoice left no row.
    blank.TVAP.reset();
    EXPECT_THROW(AddSupplierInvoice(folder.db(), folder.store(), blank), SupplierRefused);
    EXPECT_EQ(folder.rows("SELECT COUNT(*) FROM Furniz"), "1");
}
