// The invoice-line store's derived amounts, and the VAT invoice's lines for each
// tariff and sewerage mode.
#include "documents/lines/InvoiceLineStore.h"
#include "documents/lines/InvoiceLines.h"

#include "DocumentsTest.h"

#include <gtest/gtest.h>

#include <QStringList>

using documents::InvoiceLineStore;
using documents::InvoiceRowForLines;
using documents::VatInvoiceLines;
using frame::Money;

namespace {

using documents_test::money;

// Each line is priced at 10 with 9 percent VAT inside it, so the net unit price is 10 / 1.09 =
// 9.17. The value comes from the unrounded total: 3 x 10 / 1.09 = 27.52, where 3 x 9.17 would give
// 27.51. The VAT is the rest, 30 - 27.52 = 2.48.
TEST(InvoiceLineStore, NetValueAndVatOfALine)
{
    const struct
    {
        const char *quantity;
        const char *net;
        const char *value;
        const char *vat;
    } cases[] = {
        {"3", "9.17", "27.52", "2.48"},
        // A credit line rounds as its ordinary counterpart, to -27.52 and -2.48.
        {"-3", "9.17", "-27.52", "-2.48"},
        {"0", "9.17", "0", "0"},
        {"1", "9.17", "9.17", "0.83"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.quantity);
        // A new store for each case keeps the line under test at number 1, where the numbering
        // starts.
        InvoiceLineStore store;
        ASSERT_TRUE(store.AddLine(QStringLiteral("Apa"), QStringLiteral("mc"), money(c.quantity), money("10"),
                                  money("9")));
        const documents::InvoiceLine &line = store.line(1);
        EXPECT_EQ(line.Quantity, money(c.quantity));
        EXPECT_EQ(line.NetUnitPrice, money(c.net));
        EXPECT_EQ(line.Value, money(c.value));
        EXPECT_EQ(line.VAT, money(c.vat));
    }
}

TEST(InvoiceLineStore, CutsTextsAndRefusesAThirteenthLine)
{
    InvoiceLineStore store;
    // Texts that are too long do not make the add fail: a name of 120 characters comes back as
    // 100, and "pers/luna" as its first six, "pers/l".
    for (int i = 1; i <= InvoiceLineStore::Capacity; ++i)
        ASSERT_TRUE(store.AddLine(QString(120, u'x'), QStringLiteral("pers/luna"), money("1"), money("1"),
                                  money("9")));
    // A full store refuses by returning false and keeps its count, so a caller that ignores the
    // result loses the line unnoticed.
    EXPECT_FALSE(
        store.AddLine(QStringLiteral("a 13-a"), QStringLiteral("mc"), money("1"), money("1"), money("9")));
    EXPECT_EQ(store.count(), 12);
    EXPECT_EQ(store.line(12).Name.size(), 100);
    EXPECT_EQ(store.line(12).UnitCode, QStringLiteral("pers/l"));
    store.ClearLines();
    EXPECT_EQ(store.count(), 0);
    EXPECT_TRUE(
        store.AddLine(QStringLiteral("Apa"), QStringLiteral("mc"), money("1"), money("1"), money("9")));
}

// The limit texts, PragText and OmText, stay unset here, so line names show the amounts
// themselves, such as "30.5", unless a test sets a text.
frame::AdminSettings tariffs(frame::TariffMode mode, frame::SewerMode canal)
{
    frame::AdminSettings s;
    s.DenumApa = QStringLiteral("Apa");
    s.DenumCanal = QStringLiteral("Canal");
    s.AbonamentNume = QStringLiteral("Abonament");
    s.ModTarifApa = mode;
    // Three rising limits make four steps, priced in order by Pret; the last step has no upper
    // limit.
    s.Prag = {money("10"), money("20"), money("30.5")};
    s.Pret = {money("1"), money("2"), money("3"), money("4")};
    // The cubic metres per person, then the price within that limit and the price above it.
    s.Om = {money("3"), money("2"), money("5")};
    s.Canal = canal;
    s.ProcVal = 50;
    return s;
}

// Each line as "name|unit|quantity|price".
QStringList texts(const std::vector<documents::PricedLine> &lines)
{
    QStringList out;
    for (const auto &line : lines)
        out << line.Name + u'|' + line.UnitCode + u'|' + line.Quantity.toText() + u'|' +
                   line.UnitPriceWithVAT.toText();
    return out;
}

TEST(VatInvoiceLines, WaterSewerageAndSubscriptionByMode)
{
    using frame::SewerMode;
    using frame::TariffMode;
    // The water quantity is CONSUMA plus PIERDERE, 10 + 2 = 12. In steps, 35 splits at 10, 20 and
    // 30.5 into 10, 10, 10.5 and 4.5. Steps not reached give no line, but a zero consumption keeps
    // the first one at quantity 0. With no months, the steps give way to one line at PRETUA. Per
    // person, the limit is 3 x 2 persons = 6, so 10 gives 6 and 4.
    const struct
    {
        const char *what;
        TariffMode mode;
        // A fixed sewerage price is spread over the months, 10 over 2 giving 2 x 5, and with no
        // months it is billed once at 10. Per cubic metre it takes the full 12, but by percent
        // only CONSUMA counts: 50 percent of 10 is 5, not 6. A price of 0 or 0.1 gives no line.
        SewerMode canal;
        // Filled by position, so the cases depend on the order of the members. ABONAMENT is the
        // amount for all the months: 6 over 2 months gives 2 x 3, and with no months there is no
        // line.
        InvoiceRowForLines row; // CONSUMA, PIERDERE, PRETUA, PRETUC, ABONAMENT, NRLUNI, NRPERS
        QStringList lines;
    } cases[] = {
        {"fixed price", TariffMode::Fix, SewerMode::Mc, {10, 2, 5, 0, 0, 1, 2}, {"Apa|mc|12|5"}},
        {"no mode stored", TariffMode::None, SewerMode::Mc, {10, 2, 5, 0, 0, 1, 2}, {"Apa|mc|12|5"}},
        {"steps, all four",
         TariffMode::Variabil,
         SewerMode::Mc,
         {35, 0, 9, 0, 0, 1, 2},
         {"Apa pana in 10 mc|mc|10|1", "Apa pana in 20 mc|mc|10|2", "Apa pana in 30.5 mc|mc|10.5|3",
          "Apa peste 30.5 mc|mc|4.5|4"}},
        {"steps over two months",
         TariffMode::Variabil,
         SewerMode::Mc,
         {8, 2, 9, 0, 0, 2, 2},
         {"Apa pana in 10 mc|mc|10|1"}},
        {"steps, nothing used",
         TariffMode::Variabil,
         SewerMode::Mc,
         {0, 0, 9, 0, 0, 1, 2},
         {"Apa pana in 10 mc|mc|0|1"}},
        {"steps, no months", TariffMode::Variabil, SewerMode::Mc, {35, 0, 9, 0, 0, 0, 2}, {"Apa|mc|35|9"}},
        {"per person",
         TariffMode::DupaOm,
         SewerMode::Mc,
         {10, 0, 9, 0, 0, 1, 2},
         {"Apa pana in 3 mc/pers|mc|6|2", "Apa peste 3 mc/pers|mc|4|5"}},
        {"per person within",
         TariffMode::DupaOm,
         SewerMode::Mc,
         {5, 0, 9, 0, 0, 1, 2},
         {"Apa pana in 3 mc/pers|mc|5|2"}},
        {"sewerage fixed",
         TariffMode::Fix,
         SewerMode::Fix,
         {10, 2, 5, 10, 0, 2, 3},
         {"Apa|mc|12|5", "Canal|luna|2|5"}},
        {"sewerage fixed, no months",
         TariffMode::Fix,
         SewerMode::Fix,
         {10, 2, 5, 10, 0, 0, 3},
         {"Apa|mc|12|5", "Canal|luna|1|10"}},
        {"sewerage per m3",
         TariffMode::Fix,
         SewerMode::Mc,
         {10, 2, 5, 1.5, 0, 1, 3},
         {"Apa|mc|12|5", "Canal|mc|12|1.5"}},
        {"sewerage per person",
         TariffMode::Fix,
         SewerMode::Pers,
         {10, 2, 5, 4, 0, 1, 3},
         {"Apa|mc|12|5", "Canal|pers|3|4"}},
        {"sewerage by percent",
         TariffMode::Fix,
         SewerMode::Proc,
         {10, 2, 5, 1.5, 0, 1, 3},
         {"Apa|mc|12|5", "Canal|mc|5|1.5"}},
        {"sewerage of a tenth", TariffMode::Fix, SewerMode::Mc, {10, 2, 5, 0.1, 0, 1, 3}, {"Apa|mc|12|5"}},
        {"subscription",
         TariffMode::Fix,
         SewerMode::Mc,
         {10, 2, 5, 0, 6, 2, 3},
         {"Apa|mc|12|5", "Abonament|luna|2|3"}},
        {"subscription, no months", TariffMode::Fix, SewerMode::Mc, {10, 2, 5, 0, 6, 0, 3}, {"Apa|mc|12|5"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(texts(VatInvoiceLines(c.row, tariffs(c.mode, c.canal))), c.lines);
    }
}

TEST(VatInvoiceLines, UnitCodesComeFromTheCaller)
{
    // The codes stand in the order cubic metre, month, person; calls that leave this argument out
    // get "mc", "luna" and "pers".
    const documents::InvoiceUnits codes{QStringLiteral("MTQ"), QStringLiteral("MON"), QStringLiteral("H87")};
    EXPECT_EQ(texts(VatInvoiceLines({10, 0, 5, 4, 6, 1, 3},
                                    tariffs(frame::TariffMode::Fix, frame::SewerMode::Pers), codes)),
              (QStringList{"Apa|MTQ|10|5", "Canal|H87|3|4", "Abonament|MON|1|6"}));
}

} // namespace

namespace {

// The RTF lines as "field=value" texts, blanks shown as "_".
QStringList rtfFields(const InvoiceRowForLines &row, const frame::AdminSettings &settings)
{
    QStringList out;
    for (const auto &[name, value] : documents::RtfInvoiceLineFields(row, settings))
        out << name + u'=' + (value == QStringLiteral(" ") ? QStringLiteral("_") : value);
    return out;
}

// The expected fields of the unused lines up to the eighth, six blanks a line, so blanksFrom(6)
// gives 18. Whole lists are compared, so the stems must keep the order in which the fields come
// out.
QStringList blanksFrom(int first)
{
    QStringList out;
    for (int i = first; i <= 8; ++i)
        for (const char *stem : {"[N", "[DEN", "[CANT", "[U", "[PRET", "[VAL"})
            out << QLatin1String(stem) + QString::number(i) + QStringLiteral("]=_");
    return out;
}

TEST(RtfInvoiceLineFields, WhereTheRtfInvoiceDiffersFromTheVatInvoice)
{
    using frame::SewerMode;
    using frame::TariffMode;
    // The fixed-price line leaves its number and unit to the template; a sewerage price
    // of 0.1 still prints; the fixed sewerage is one "-" at the whole price.
    EXPECT_EQ(rtfFields({10, 2, 5, 0.1, 0, 2, 3}, tariffs(TariffMode::Fix, SewerMode::Fix)),
              QStringList({"[DEN1]=Apa", "[CANT1]=12.00", "[PRET1]=5.00", "[VAL1]=60.00", "[N2]=2.",
                           "[DEN2]=Canal", "[CANT2]=1", "[U2]=-", "[PRET2]=0.10", "[VAL2]=0.10"}) +
                  blanksFrom(3));
    // The same row on the VAT invoice keeps just its water line, as a sewerage price of 0.1 gives
    // none there.
    EXPECT_TRUE(VatInvoiceLines({10, 2, 5, 0.1, 0, 2, 3}, tariffs(TariffMode::Fix, SewerMode::Fix)).size() ==
                1);

    // " pana la " on the RTF invoice; a third limit of 9000 or more names the third step
    // after the second limit; the subscription prints the months and today's price.
    frame::AdminSettings steps = tariffs(TariffMode::Variabil, SewerMode::Pers);
    steps.Prag[2] = money("9000");
    // The subscription's price and value differ on purpose here: the price 4.00 is AbVal, while
    // the value 6.00 is the row's own ABONAMENT, not 1 x 4.
    steps.AbVal = money("4");
    EXPECT_EQ(rtfFields({25, 0, 9, 2, 6, 1, 3}, steps),
              QStringList({"[N1]=1.",       "[DEN1]=Apa pana la 10 mc",
                           "[CANT1]=10.00", "[U1]=mc",
                           "[PRET1]=1.00",  "[VAL1]=10.00",
                           "[N2]=2.",       "[DEN2]=Apa pana la 20 mc",
                           "[CANT2]=10.00", "[U2]=mc",
                           "[PRET2]=2.00",  "[VAL2]=20.00",
                           "[N3]=3.",       "[DEN3]=Apa peste 20 mc",
                           "[CANT3]=5.00",  "[U3]=mc",
                           "[PRET3]=3.00",  "[VAL3]=15.00",
                           "[N4]=4.",       "[DEN4]=Canal",
                           "[CANT4]=3",     "[U4]=pers",
                           "[PRET4]=2.00",  "[VAL4]=6.00",
                           "[N5]=5.",       "[DEN5]=Abonament",
                           "[CANT5]=1",     "[U5]=luna",
                           "[PRET5]=4.00",  "[VAL5]=6.00"}) +
                  blanksFrom(6));
    // The VAT invoice makes no exception for a large limit: the third step is still named by its
    // own 9000.
    EXPECT_EQ(texts(VatInvoiceLines({25, 0, 9, 2, 6, 1, 3}, steps)).at(2),
              QStringLiteral("Apa pana in 9000 mc|mc|5|3"));
}

// The limits in the line names read as the administration shows them, not as the amounts
// they count for; a text that no longer reads as its amount gives way to the amount.
TEST(InvoiceLines, LimitsAreNamedAsTyped)
{
    using frame::SewerMode;
    using frame::TariffMode;
    frame::AdminSettings steps = tariffs(TariffMode::Variabil, SewerMode::Mc);
    steps.Prag = {money("5.5"), money("10"), money("20")};
    // Each text equals its amount in Prag, so the names show it as typed, while the split uses the
    // amounts: 35 gives 5.5, 4.5, 10 and 15.
    steps.PragText = {QStringLiteral("5.50"), QStringLiteral("10.0"), QStringLiteral("20.00")};
    EXPECT_EQ(texts(VatInvoiceLines({35, 0, 9, 0, 0, 1, 2}, steps)),
              QStringList({"Apa pana in 5.50 mc|mc|5.5|1", "Apa pana in 10.0 mc|mc|4.5|2",
                           "Apa pana in 20.00 mc|mc|10|3", "Apa peste 20.00 mc|mc|15|4"}));
    EXPECT_TRUE(
        rtfFields({35, 0, 9, 0, 0, 1, 2}, steps).contains(QStringLiteral("[DEN1]=Apa pana la 5.50 mc")));
    // Amount and text change together, so the text still holds. The third step then borrows the
    // second limit's name, and that too as typed, "10.0".
    steps.Prag[2] = money("9000");
    steps.PragText[2] = QStringLiteral("9000.00");
    EXPECT_TRUE(
        rtfFields({35, 0, 9, 0, 0, 1, 2}, steps).contains(QStringLiteral("[DEN3]=Apa peste 10.0 mc")));
    // The first limit's text is still "5.50", which does not read as 6, so the name falls back to
    // the amount.
    steps.Prag[0] = money("6");
    EXPECT_EQ(texts(VatInvoiceLines({1, 0, 9, 0, 0, 1, 2}, steps)).at(0),
              QStringLiteral("Apa pana in 6 mc|mc|1|1"));

    // The per-person limit follows the same rule: 2.5 x 2 persons = 5 at price 2, and the other 5
    // at price 5.
    frame::AdminSettings persons = tariffs(TariffMode::DupaOm, SewerMode::Mc);
    persons.Om[0] = money("2.5");
    persons.OmText[0] = QStringLiteral("2.50");
    EXPECT_EQ(texts(VatInvoiceLines({10, 0, 9, 0, 0, 1, 2}, persons)),
              QStringList({"Apa pana in 2.50 mc/pers|mc|5|2", "Apa peste 2.50 mc/pers|mc|5|5"}));
}

} // namespace
