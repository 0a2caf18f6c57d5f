/*
 * Reads grouped supplier invoices from the database and turns sales and purchases into the
 * attributes and elements of a D394 document. ReadSupplierRows supplies one of the two lists;
 * ComputeD394 works purely on the lists and the declarant it is given. Each row is first rounded
 * to whole lei by SaleInWholeLei or PurchaseInWholeLei, and the totals and summaries by rate add
 * up those rounded values, so they agree with the op1 rows. The elements are appended in a fixed
 * order: general information, summaries, invoice series, purchases, sales and the closing op2.
 */
#include "documents/d394/Figures.h"

#include "frame/core/Checks.h"
#include "platform/sql/Database.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace d394 {

namespace {

// Sums come back from the engine as floating values with two decimals; take
// them to the nearest ten-thousandth, as currency does.
frame::Money moneyOf(double value)
{
    // Rounding instead of truncating matters here: a sum that arrives as 0.40999999 must become
    // 4100 units, not 4099.
    return frame::Money::fromUnits(std::llround(value * frame::Money::Scale));
}

double lei(std::int64_t units)
{
    return static_cast<double>(units) / frame::Money::Scale;
}

QString num(std::int64_t value)
{
    return QString::number(value);
}

// Builds the list in the order of the names given. The callers fill in values later with set(), so
// this order is the one the element keeps.
Attributes zeros(std::initializer_list<const char *> names)
{
    Attributes out;
    for (const char *name : names)
        out.emplace_back(QString::fromLatin1(name), QStringLiteral("0"));
    return out;
}

// Replaces the value of an existing attribute. A name that is not in the list is passed over
// silently, so it has to be among those given to zeros() first.
void set(Attributes &attributes, const char *name, const QString &value)
{
    for (auto &[key, text] : attributes)
        if (key == QLatin1String(name)) {
            text = value;
            return;
        }
}

// Invoice count and amounts of one rate, in lei already rounded row by row. The zero defaults also
// serve as the answer for a rate without invoices.
struct RateSum
{
    std::int64_t invoices = 0;
    std::int64_t baza = 0;
    std::int64_t tva = 0;
};

} // namespace

// Gives one row per supplier name, code and VAT rate, so a supplier with invoices at two rates
// appears twice. Both dates belong to the period. Rows without a positive rate are left out by the
// query.
std::vector<SupplierRow> ReadSupplierRows(platform::Database &db, const QDate &from, const QDate &to)
{
    auto st = db.prepare("SELECT COUNT(IDFF), NUME, CUI, SUM(BAZA), SUM(TVA), TVAP FROM Furniz "
                         "WHERE DATAF>=? AND DATAF<=? AND TVAP>0 GROUP BY NUME, CUI, TVAP "
                         "HAVING COUNT(IDFF)>0 ORDER BY NUME, CUI, TVAP");
    // The dates are bound as ISO text, whose alphabetical order is also the order in time.
    // Parameters count from 1, the result columns below from 0 in the order of the SELECT list.
    st.bind(1, from.toString(Qt::ISODate).toStdString());
    st.bind(2, to.toString(Qt::ISODate).toStdString());
    std::vector<SupplierRow> rows;
    while (st.step()) {
        SupplierRow row;
        row.NRFACT = st.toInt(0);
        row.NUME = QString::fromStdString(st.toText(1));
        row.CUI = QString::fromStdString(st.toText(2));
        row.BAZA = moneyOf(st.toDouble(3));
        row.TVA = moneyOf(st.toDouble(4));
        row.TVAP = static_cast<int>(st.toInt(5));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Rounds the base and the gross, and takes the VAT as their difference, so that the two always add
// up to the rounded gross. A base of 4.59 with 0.41 of VAT gives 5 and 0.
WholeLei SaleInWholeLei(frame::Money baza, frame::Money tva)
{
    WholeLei out;
    out.baza = frame::RoundHalfUp(lei(baza.units()));
    // What is left of the rounded gross. Rounding the remainder itself would take a
    // half away from zero: 10.50 without VAT would declare 11 of base and -1 of VAT.
    out.tva = frame::RoundHalfUp(lei(baza.units() + tva.units())) - out.baza;
    return out;
}

// Derives the base from the gross and the rate; the given split matters only through its sum. For
// 10.40 plus 1.98 at 19 %, the gross is 123800 units, divided by 11900 it is 10.403, so the base
// is 10. The VAT is the rest, 2.38, rounded to 2, and thus absorbs what the base lost.
WholeLei PurchaseInWholeLei(frame::Money baza, frame::Money tva, int tvap)
{
    const std::int64_t gross = baza.units() + tva.units();
    WholeLei out;
    out.baza = frame::RoundHalfUp(static_cast<double>(gross) / (frame::Money::Scale + 100.0 * tvap));
    out.tva = frame::RoundHalfUp(lei(gross - frame::Money::Scale * out.baza));
    return out;
}

Document ComputeD394(const std::vector<SalesRow> &salesIn, const std::vector<SupplierRow> &suppliers,
                     const Declarant &d)
{
    Document doc;
    Totals &t = doc.totals;
    // An estimate that spares reallocations; the list still grows if more elements come.
    doc.children.reserve(12 + 2 * salesIn.size() + suppliers.size());

    // The journal hands its rows in series and number order; the list of sales
    // relies on it, so it is kept whatever the caller passes.
    const auto bySeriesAndNumber = [](const SalesRow &a, const SalesRow &b) {
        return a.SERIEF != b.SERIEF ? a.SERIEF < b.SERIEF : a.NRF < b.NRF;
    };
    std::vector<SalesRow> sorted;
    if (!std::is_sorted(salesIn.begin(), salesIn.end(), bySeriesAndNumber)) {
        sorted = salesIn;
        std::stable_sort(sorted.begin(), sorted.end(), bySeriesAndNumber);
    }
    // An empty copy means the input was already in order, which includes an input without rows.
    // The copy is made just for unsorted input, and the stable sort leaves invoices with equal
    // series and number in the order given.
    const std::vector<SalesRow> &sales = sorted.empty() ? salesIn : sorted;

    // Every invoice of the period counts at its rate, also one whose VAT rounds to 0 lei
    // (a subscription of 5.00 lei holds 0.41 of VAT at 9 %): it is a taxable sale all the
    // same, its base belongs in the summaries as it stands in its op1.
    std::vector<WholeLei> saleLei;
    // Runs parallel to sales, the ordered list, and not to salesIn; the op1 rows at the end pair
    // the two by index.
    saleLei.reserve(sales.size());
    std::map<int, RateSum> salesByRate;
    for (const SalesRow &row : sales) {
        const WholeLei lei = SaleInWholeLei(row.BAZA, row.TVA);
        saleLei.push_back(lei);
        t.BAZAL += lei.baza;
        t.TVAL += lei.tva;
        // The first row of a rate creates its zeroed sum. The map keeps rates ascending, which
        // sets the order of the rezumat1 elements.
        RateSum &sum = salesByRate[row.cota];
        ++sum.invoices;
        sum.baza += lei.baza;
        sum.tva += lei.tva;
    }
    t.NRX = static_cast<std::int64_t>(sales.size());

    // Parallel to suppliers in the same way, for the purchase op1 rows.
    std::vector<WholeLei> purchaseLei;
    std::map<int, RateSum> purchasesByRate;
    for (const SupplierRow &row : suppliers) {
        purchaseLei.push_back(PurchaseInWholeLei(row.BAZA, row.TVA, row.TVAP));
        t.purchaseBase += purchaseLei.back().baza;
        // Counts invoices, while purchaseRows counts grouped rows: a row with three invoices adds
        // 3 here and 1 there.
        t.NRIN += row.NRFACT;
        RateSum &sum = purchasesByRate[row.TVAP];
        sum.invoices += row.NRFACT;
        sum.baza += purchaseLei.back().baza;
        sum.tva += purchaseLei.back().tva;
    }
    t.purchaseRows = static_cast<std::int64_t>(suppliers.size());
    // Adds counts and bases, without VAT: 2 supplier rows, 3 sales, a sales base of 150 and a
    // purchase base of 80 give 235.
    t.totalPlata_A = t.purchaseRows + t.NRX + t.BAZAL + t.purchaseBase;

    // Attributes in the schema's order throughout.
    doc.root = {
        {"luna", d.Luna},
        {"an", d.An},
        {"tip_D394", d.Tip_D394},
        {"sistemTVA", "0"},
        {"op_efectuate", t.NRIN + t.NRX != 0 ? "1" : "0"},
        {"cui", d.CUI},
        {"caen", d.Caen},
        {"den", d.Den},
        {"adresa", d.Adresa},
        {"telefon", d.Telefon},
        {"totalPlata_A", num(t.totalPlata_A)},
        {"denR", d.DenR},
        {"functie_reprez", d.Functie_reprez},
        {"adresaR", d.adresaR},
        {"tip_intocmit", d.tip_intocmit ? "0" : "1"},
        {"den_intocmit", d.den_intocmit},
        {"cif_intocmit", d.cif_intocmit},
        {"calitate_intocmit", d.calitate_intocmit},
        {"optiune", "1"},
        {"schimb_optiune", "1"},
        {"prsAfiliat", "0"},
    };

    const std::int64_t salesTotal = t.BAZAL + t.TVAL;
    Attributes info = zeros(
        {"nrCui1",      "nrCui2",          "nrCui3",          "nrCui4",     "nr_BF_i1",      "incasari_i1",
         "incasari_i2", "nrFacturi_terti", "nrFacturi_benef", "nrFacturi",  "nrFacturiL_PF", "nrFacturiLS_PF",
         "val_LS_PF",   "tvaDedAI24",      "tvaDedAI21",      "tvaDedAI11", "tvaDedAI20",    "tvaDedAI19",
         "tvaDedAI9",   "tvaDedAI5",       "solicit"});
    set(info, "nrCui1", num(t.purchaseRows));
    set(info, "nrCui2", num(t.NRX));
    set(info, "incasari_i2", num(salesTotal));
    set(info, "nrFacturi", num(t.NRX));
    doc.children.push_back({"informatii", info});

    // Sales summaries, one for each rate that occurs, including rate 0 if there is such a sale.
    for (const auto &[rate, sum] : salesByRate)
        doc.children.push_back({"rezumat1",
                                {{"tip_partener", "2"},
                                 {"cota", num(rate)},
                                 {"facturiL", num(sum.invoices)},
                                 {"bazaL", num(sum.baza)},
                                 {"tvaL", num(sum.tva)}}});

    for (const auto &[rate, sum] : purchasesByRate) {
        // A supplier row at rate 0 gets no summary here, though it still counts in the totals and
        // has its op1.
        if (rate <= 0)
            continue;
        Attributes a = zeros({"tip_partener", "cota", "facturiL", "bazaL", "tvaL", "facturiA", "bazaA",
                              "tvaA", "facturiAI", "bazaAI", "tvaAI", "facturiC", "bazaC", "tvaC"});
        set(a, "tip_partener", "1");
        set(a, "cota", num(rate));
        set(a, "facturiA", num(sum.invoices));
        set(a, "bazaA", num(sum.baza));
        set(a, "tvaA", num(sum.tva));
        doc.children.push_back({"rezumat1", a});
    }

    // Looks up with find, as a missing rate must read as zeros without adding an entry to the map.
    const auto at = [](const std::map<int, RateSum> &byRate, int rate) {
        const auto found = byRate.find(rate);
        return found == byRate.end() ? RateSum() : found->second;
    };
    // One rezumat2 for each listed rate, with zeros where nothing was sold or bought. A rate
    // outside kSummaryRates shows up in rezumat1 but not here.
    for (int rate : kSummaryRates) {
        Attributes a = zeros({"cota",
                              "bazaFSLcod",
                              "TVAFSLcod",
                              "bazaFSL",
                              "TVAFSL",
                              "bazaFSA",
                              "TVAFSA",
                              "bazaFSAI",
                              "TVAFSAI",
                              "bazaBFAI",
                              "TVABFAI",
                              "nrFacturiL",
                              "bazaL",
                              "tvaL",
                              "nrFacturiA",
                              "bazaA",
                              "tvaA",
                              "nrFacturiAI",
                              "bazaAI",
                              "tvaAI",
                              "baza_incasari_i1",
                              "tva_incasari_i1",
                              "baza_incasari_i2",
                              "tva_incasari_i2",
                              "bazaL_PF",
                              "tvaL_PF"});
        set(a, "cota", num(rate));
        const RateSum sold = at(salesByRate, rate);
        set(a, "nrFacturiL", num(sold.invoices));
        set(a, "bazaL", num(sold.baza));
        set(a, "tvaL", num(sold.tva));
        set(a, "baza_incasari_i2", num(sold.baza));
        set(a, "tva_incasari_i2", num(sold.tva));
        const RateSum bought = at(purchasesByRate, rate);
        set(a, "nrFacturiA", num(bought.invoices));
        set(a, "bazaA", num(bought.baza));
        set(a, "tvaA", num(bought.tva));
        doc.children.push_back({"rezumat2", a});
    }

    // Each pass takes one run of equal series, from i up to but not including j. It needs the
    // order ensured above: otherwise a series would be split, and the first and last row would not
    // hold its lowest and highest number.
    for (std::size_t i = 0; i < sales.size();) {
        std::size_t j = i;
        while (j < sales.size() && sales[j].SERIEF == sales[i].SERIEF)
            ++j;
        const QString series = sales[i].SERIEF;
        // Two elements per series: the fixed range from kSeriesFirst to kSeriesLast, then the
        // numbers in use. Invoices 101, 102 and 105 give 101 to 105; the gap is not shown.
        doc.children.push_back(
            {"serieFacturi",
             {{"tip", "1"}, {"serieI", series}, {"nrI", kSeriesFirst}, {"nrF", kSeriesLast}}});
        doc.children.push_back(
            {"serieFacturi",
             {{"tip", "2"}, {"serieI", series}, {"nrI", num(sales[i].NRF)}, {"nrF", num(sales[j - 1].NRF)}}});
        i = j;
    }

    for (std::size_t i = 0; i < suppliers.size(); ++i) {
        const SupplierRow &row = suppliers[i];
        Attributes a = {{"tip", "A"}, {"tip_partener", "1"}, {"cota", num(row.TVAP)}};
        const QString code = row.CUI.trimmed();
        // A blank supplier code leaves the attribute out altogether. Since attributes keep the
        // order in which they are appended, this test has to stay between cota and denP.
        if (!code.isEmpty())
            a.emplace_back("cuiP", code);
        a.emplace_back("denP", row.NUME);
        a.emplace_back("nrFact", num(row.NRFACT));
        a.emplace_back("baza", num(purchaseLei[i].baza));
        a.emplace_back("tva", num(purchaseLei[i].tva));
        doc.children.push_back({"op1", a});
    }

    // Sixty thousand invoices a year: the names and the fixed values are made once and shared.
    const QString op1 = QStringLiteral("op1"), tip = QStringLiteral("tip"), L = QStringLiteral("L"),
                  partner = QStringLiteral("tip_partener"), two = QStringLiteral("2"),
                  cota = QStringLiteral("cota"), cuiP = QStringLiteral("cuiP"), denP = QStringLiteral("denP"),
                  nrFact = QStringLiteral("nrFact"), one = QStringLiteral("1"), baza = QStringLiteral("baza"),
                  tva = QStringLiteral("tva");
    // Filled from the same rates the sales were summed under, so the at() lookup below finds a
    // text for each row.
    std::map<int, QString> rateTexts;
    for (const auto &entry : salesByRate)
        rateTexts.emplace(entry.first, num(entry.first));
    for (std::size_t i = 0; i < sales.size(); ++i)
        doc.children.push_back({op1,
                                {{tip, L},
                                 {partner, two},
                                 {cota, rateTexts.at(sales[i].cota)},
                                 {cuiP, sales[i].CNP.trimmed()},
                                 {denP, sales[i].NUMEP},
                                 {nrFact, one},
                                 {baza, num(saleLei[i].baza)},
                                 {tva, num(saleLei[i].tva)}}});

    // A rate without sales answers "0", so op2 carries the same attributes in each declaration.
    // Its total covers sales at any rate, also one that has no attribute of its own here.
    const auto soldBase = [&](int rate) { return num(at(salesByRate, rate).baza); };
    const auto soldVat = [&](int rate) { return num(at(salesByRate, rate).tva); };
    doc.children.push_back({"op2",
                            {{"tip_op2", "I2"},
                             {"luna", d.Luna},
                             {"total", num(salesTotal)},
                             {"baza20", soldBase(20)},
                             {"baza9", soldBase(9)},
                             {"baza5", soldBase(5)},
                             {"TVA20", soldVat(20)},
                             {"TVA9", soldVat(9)},
                             {"TVA5", soldVat(5)},
                             {"baza19", soldBase(19)},
                             {"TVA19", soldVat(19)},
                             {"baza21", soldBase(21)},
                             {"TVA21", soldVat(21)},
                             {"baza11", soldBase(11)},
                             {"TVA11", soldVat(11)}}});
    return doc;
}

} // namespace d394
