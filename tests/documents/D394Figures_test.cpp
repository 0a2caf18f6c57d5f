// The declaration's figures, worked out by hand on small periods, and the
// document's agreement with itself on each of them.
#include "D394_fixture.h"
#include "billing/VatRates.h"
#include "documents/d394/XmlWriter.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace d394;
using namespace d394test;

namespace {

// Puts small hand-made periods through ComputeD394 and D394Xml, then reads the XML back and
// compares it with figures worked out beforehand. Most tests look at the document as read back, so
// a fault in either the computing or the writing shows up. The table from handCases serves the
// totals test, and its last entry also serves the test of a period across the change of rates, so
// that entry has to stay last. The final test leaves the document aside and checks the rounding
// functions alone.
struct HandCase
{
    const char *what;
    std::vector<SalesRow> sales;
    std::vector<SupplierRow> suppliers;
    // Sales only: whole-lei base, whole-lei VAT and number of invoices. Each invoice is rounded
    // before it is added.
    std::int64_t BAZAL, TVAL, NRX;
    // Keyed by the rate as written in cota. The maps are compared whole, so a rate without
    // invoices must be absent, not 0.
    std::map<QString, std::int64_t> facturiL; // per sales rate
    std::map<QString, std::int64_t> facturiA; // per purchase rate
    // In every case below totalPlata_A equals BAZAL + purchaseBase + NRX + the number of supplier
    // rows. The last case gives 250 + 1700 + 3 + 5 = 1958.
    std::int64_t purchaseBase, totalPlata_A;
};

// One sale for each number from first to last, both included: 1001 to 1100 makes 100 rows. A first
// above last makes none.
std::vector<SalesRow> run(const char *series, std::int64_t first, std::int64_t last, const char *baza,
                          const char *tva)
{
    std::vector<SalesRow> rows;
    for (std::int64_t n = first; n <= last; ++n)
        rows.push_back(sale(series, n, baza, tva));
    return rows;
}

std::vector<HandCase> handCases()
{
    // Sales round invoice by invoice, purchases supplier row by supplier row. Thus 50.40 + 4.54 is
    // 50 of base and, from a gross of 54.94 taken as 55, 5 of VAT; with the 9 of the other invoice
    // TVAL is 14. A supplier row may stand for several invoices: its count goes to facturiA, while
    // its amounts are already sums.
    return {
        {"an empty period", {}, {}, 0, 0, 0, {}, {}, 0, 0},
        // 10.50 + 0.95: 11 lei of base leave 0 of VAT, and the invoice still counts: its base
        // is a taxable sale's.
        {"VAT rounded away", {sale("A", 1, "10.50", "0.95")}, {}, 11, 0, 1, {{"9", 1}}, {}, 0, 12},
        // 5.00 of subscription at 11 % holds 0.50 of VAT: 5 lei of base, 0 of VAT.
        {"a subscription alone at 11 %",
         {atRate(11, sale("A", 1, "4.50", "0.50"))},
         {},
         5,
         0,
         1,
         {{"11", 1}},
         {},
         0,
         6},
        // S = 0.60 at 20 %: 6000 / 12000 = 0.5 rounds up to 1, the VAT -0.40 to 0.
        {"a group of 0.50 + 0.10 at 20 %",
         {},
         {supplier("FURN", "123", 1, "0.50", "0.10", 20)},
         0,
         0,
         0,
         {},
         {{"20", 1}},
         1,
         2},
        {"one supplier at 9 % and 19 %",
         {},
         {supplier("FURN", "123", 2, "100.00", "9.00", 9), supplier("FURN", "123", 1, "100.00", "19.00", 19)},
         0,
         0,
         0,
         {},
         {{"9", 2}, {"19", 1}},
         200,
         202},
        // 100 invoices of 10 + 0.90: each 10 and 1; 100 invoices, not 105,050.
        {"invoices 1001 to 1100",
         run("B", 1001, 1100, "10.00", "0.90"),
         {},
         1000,
         100,
         100,
         {{"9", 100}},
         {},
         0,
         1100},
        {"a supplier with 12 invoices",
         {},
         {supplier("FURN", "", 12, "1200.00", "228.00", 19)},
         0,
         0,
         0,
         {},
         {{"19", 12}},
         1200,
         1201},
        // Half a leu rounds away from zero on both sides.
        {"a negative invoice beside a larger one",
         {sale("A", 5, "-10.50", "-0.95"), sale("A", 6, "100.00", "9.00")},
         {},
         89,
         9,
         2,
         {{"9", 2}},
         {},
         0,
         91},
        {"invoices at 9 % with VAT",
         {sale("A", 17, "100.00", "9.00"), sale("A", 250, "50.40", "4.54")},
         {},
         150,
         14,
         2,
         {{"9", 2}},
         {},
         0,
         152},
        // July at 9 %, August and September at 11 %; purchases at every rate a supplier holds.
        {"a quarter across the change of rates",
         {sale("A", 1, "100.00", "9.00"), atRate(11, sale("A", 2, "100.00", "11.00")),
          atRate(11, sale("A", 3, "50.00", "5.50"))},
         {supplier("ALFA", "RO1", 1, "100.00", "5.00", 5), supplier("ALFA", "RO1", 2, "200.00", "18.00", 9),
          supplier("BETA", "RO2", 1, "100.00", "11.00", 11),
          supplier("BETA", "RO2", 3, "300.00", "57.00", 19),
          supplier("GAMA", "RO3", 1, "1000.00", "210.00", 21)},
         250,
         26,
         3,
         {{"9", 1}, {"11", 2}},
         {{"5", 1}, {"9", 2}, {"11", 1}, {"19", 3}, {"21", 1}},
         1700,
         1958},
    };
}

} // namespace

TEST(D394Figures, HandWorkedTotals)
{
    for (const HandCase &c : handCases()) {
        SCOPED_TRACE(c.what);
        const Document doc = ComputeD394(c.sales, c.suppliers, declarant());
        EXPECT_EQ(doc.totals.BAZAL, c.BAZAL);
        EXPECT_EQ(doc.totals.TVAL, c.TVAL);
        EXPECT_EQ(doc.totals.NRX, c.NRX);
        EXPECT_EQ(doc.totals.purchaseBase, c.purchaseBase);
        EXPECT_EQ(doc.totals.totalPlata_A, c.totalPlata_A);

        const QByteArray xml = D394Xml(doc);
        const ReadDocument back = readBack(xml);
        // rezumat1 carries both directions: tip_partener "1" marks purchases here and anything
        // else is taken as sales. Mixing the two would put a rate under the wrong map.
        std::map<QString, std::int64_t> facturiA, facturiL;
        for (const ReadElement &e : back.children)
            if (e.name == "rezumat1" && e.attr("tip_partener") == "1")
                facturiA[e.attr("cota")] = e.num("facturiA");
            else if (e.name == "rezumat1")
                facturiL[e.attr("cota")] = e.num("facturiL");
        EXPECT_EQ(facturiA, c.facturiA);
        EXPECT_EQ(facturiL, c.facturiL) << "a sales rezumat1 for each rate that has sales";
        // The total is checked a second time as written, since the check above saw only the
        // computed document.
        EXPECT_EQ(back.root.num("totalPlata_A"), c.totalPlata_A);
        // Comparing with an empty list, rather than testing for emptiness, prints the
        // disagreements when there are some.
        EXPECT_EQ(crossSumFaults(back), QStringList());
        ExpectValid(xml);
    }
}

// Each rate's sales and purchases land in its own rezumat2 and op2 places, and none in another's.
TEST(D394Figures, APeriodAcrossTheChangeKeepsEachRateApart)
{
    // Relies on the quarter being the last entry of the table; a case added after it would change
    // what is tested here.
    const HandCase c = handCases().back();
    const ReadDocument doc = readBack(D394Xml(ComputeD394(c.sales, c.suppliers, declarant())));
    QStringList summary;
    for (const ReadElement &e : doc.children) {
        // One line per rate: after L the count, base and VAT of sales, after A those of purchases.
        // "9:L1/100/9:A2/200/18" is one sale of 100 + 9 and two purchase invoices of 200 + 18.
        if (e.name == "rezumat2")
            summary << QStringLiteral("%1:L%2/%3/%4:A%5/%6/%7")
                           .arg(e.attr("cota"), e.attr("nrFacturiL"), e.attr("bazaL"), e.attr("tvaL"),
                                e.attr("nrFacturiA"), e.attr("bazaA"), e.attr("tvaA"));
        // op2 holds sales alone: 17 is 11 + 6 for the two sales at 11 %, and the total 276 is 100
        // + 9 + 150 + 17. The purchases at 5, 19 and 21 % must leave those places at 0.
        if (e.name == "op2")
            EXPECT_EQ(QStringList({e.attr("baza9"), e.attr("TVA9"), e.attr("baza11"), e.attr("TVA11"),
                                   e.attr("baza19"), e.attr("baza21"), e.attr("baza5"), e.attr("total")})
                          .join(" "),
                      "100 9 150 17 0 0 0 276");
    }
    // The order is that of the document, not ascending: 9, 19, 5, 21, 11.
    EXPECT_EQ(summary, QStringList({"9:L1/100/9:A2/200/18", "19:L0/0/0:A3/300/57", "5:L0/0/0:A1/100/5",
                                    "21:L0/0/0:A1/1000/210", "11:L2/150/17:A1/100/11"}));
}

// Every rate the VAT table puts in force, for sales or purchases, has its rezumat2.
TEST(D394Figures, EveryRateOfTheVatTableHasItsSummary)
{
    // An invalid date is the good answer: no day has a rate missing from kSummaryRates. A rate
    // added to the VAT table without its summary would give a valid date and fail here.
    EXPECT_FALSE(
        billing::FirstDayOutside(std::vector<int>(std::begin(kSummaryRates), std::end(kSummaryRates)))
            .isValid());
}

TEST(D394Figures, EmptyPeriodWritesZerosAndNoLists)
{
    const ReadDocument doc = readBack(D394Xml(ComputeD394({}, {}, declarant())));
    EXPECT_EQ(doc.root.attr("op_efectuate"), "0");
    QStringList names;
    for (const ReadElement &e : doc.children) {
        names << e.name;
        // cota names the rate and is not an amount, so it is not 0 even when nothing is declared.
        if (e.name != "informatii" && e.name != "op2")
            for (const auto &[key, value] : e.attributes)
                if (key != "cota")
                    EXPECT_EQ(value, "0") << e.name.toStdString() << "." << key.toStdString();
    }
    // The five rezumat2 are written even for an empty period, while rezumat1, op1 and serieFacturi
    // do not appear at all.
    EXPECT_EQ(names,
              QStringList({"informatii", "rezumat2", "rezumat2", "rezumat2", "rezumat2", "rezumat2", "op2"}));
    ExpectValid(D394Xml(ComputeD394({}, {}, declarant())));
}

TEST(D394Figures, SeriesRangesAndPartnerCodes)
{
    // The rows come unsorted and with gaps on purpose, and one code has blanks around it, so
    // sorting, ranges and trimming are all needed for the expected output.
    const std::vector<SalesRow> sales = {sale("B", 7, "1", "0"), sale("A", 250, "1", "0"),
                                         sale("A", 17, "1", "0", "VASILE", " 1800101221144 "),
                                         sale("A", 100, "1", "0")};
    const std::vector<SupplierRow> suppliers = {supplier("FARA COD", "  ", 1, "10", "1.9", 19),
                                                supplier("CU COD", " RO123 ", 1, "10", "1.9", 19)};
    const QByteArray xml = D394Xml(ComputeD394(sales, suppliers, declarant()));
    ExpectValid(xml);
    const ReadDocument doc = readBack(xml);
    QStringList series, salesOrder;
    for (const ReadElement &e : doc.children) {
        if (e.name == "serieFacturi")
            series << QStringLiteral("%1:%2:%3-%4")
                          .arg(e.attr("tip"), e.attr("serieI"), e.attr("nrI"), e.attr("nrF"));
        if (e.name == "op1" && e.attr("tip") == "L") {
            salesOrder << e.attr("denP") + "/" + e.attr("cuiP");
            EXPECT_TRUE(e.has("cuiP")) << "a consumer without a code still gets cuiP";
            EXPECT_EQ(e.attr("nrFact"), "1");
        }
        // Unlike a consumer, a supplier whose code is blank gets no cuiP attribute at all.
        if (e.name == "op1" && e.attr("tip") == "A")
            EXPECT_EQ(e.has("cuiP"), e.attr("denP") == "CU COD") << e.attr("denP").toStdString();
        if (e.name == "op1" && e.attr("denP") == "CU COD")
            EXPECT_EQ(e.attr("cuiP"), "RO123");
    }
    // Each series has two entries: tip 1 with 1-1000000, then tip 2 with the lowest and highest
    // number used. Series A, with 17, 100 and 250, gives 17-250.
    EXPECT_EQ(series, QStringList({"1:A:1-1000000", "2:A:17-250", "1:B:1-1000000", "2:B:7-7"}));
    // The order is by series and number: A 17, A 100, A 250, B 7. Sales to the same name are not
    // merged; each keeps its own op1.
    EXPECT_EQ(salesOrder,
              QStringList({"VASILE/1800101221144", "POPESCU ION/", "POPESCU ION/", "POPESCU ION/"}));
}

// 20 % and 24 %, rates of older supplier invoices: declared in their rezumat1 and op1, with no
// rezumat2 of their own.
TEST(D394Figures, RatesOutsideTheSummariesKeepTheirRezumat1Only)
{
    const QByteArray xml = D394Xml(ComputeD394(
        {}, {supplier("F", "1", 1, "10", "2", 20), supplier("G", "2", 1, "10", "2.4", 24)}, declarant()));
    ExpectValid(xml);
    const ReadDocument doc = readBack(xml);
    QStringList rates, summaries;
    for (const ReadElement &e : doc.children) {
        if (e.name == "rezumat1")
            rates << e.attr("cota");
        if (e.name == "rezumat2") {
            summaries << e.attr("cota");
            // The 20 and 24 % purchases must not slip into the summary of a neighbouring rate.
            EXPECT_EQ(e.num("bazaA") + e.num("nrFacturiA"), 0);
        }
    }
    EXPECT_EQ(rates, QStringList({"20", "24"}));
    EXPECT_EQ(summaries, QStringList({"9", "19", "5", "21", "11"}));
    EXPECT_EQ(crossSumFaults(doc), QStringList());
}

TEST(D394Figures, WholeLeiRounding)
{
    struct Row
    {
        // tvap is used for the purchase only; the sale is rounded from its base and VAT without
        // knowing the rate.
        const char *baza, *tva;
        int tvap;
        std::int64_t saleBaza, saleTva, buyBaza, buyTva;
    };
    // Purchases take the base back out of the gross: 110.00 at 9 % is 100.92 of base.
    const Row rows[] = {
        {"10.50", "0.95", 9, 11, 0, 11, 0},
        {"10.49", "0.95", 9, 10, 1, 10, 1},
        {"100.00", "10.00", 9, 100, 10, 101, 9},
        {"-10.50", "-0.95", 9, -11, 0, -11, 0},
        {"0.50", "0.10", 20, 1, 0, 1, 0},
        // An invoice without VAT whose base ends in half a leu declares no VAT, either sign.
        {"10.50", "0.00", 9, 11, 0, 10, 1},
        {"-10.50", "0.00", 9, -11, 0, -10, -1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.baza) + " + " + r.tva);
        // The parsed amount is used without a test, so every text in the table has to be a valid
        // amount.
        const auto baza = *frame::Money::fromText(QString::fromLatin1(r.baza));
        const auto tva = *frame::Money::fromText(QString::fromLatin1(r.tva));
        const WholeLei s = SaleInWholeLei(baza, tva);
        const WholeLei p = PurchaseInWholeLei(baza, tva, r.tvap);
        EXPECT_EQ(s.baza, r.saleBaza);
        EXPECT_EQ(s.tva, r.saleTva);
        EXPECT_EQ(p.baza, r.buyBaza);
        EXPECT_EQ(p.tva, r.buyTva);
    }
}
