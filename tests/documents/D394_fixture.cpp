/*
 * Builds input rows and declarant data from short literals, and judges the XML a declaration
 * writer produced. readBack flattens the document into its root and one list of the elements below
 * it. crossSumFaults adds up the op1 entries of that list per rate and compares the sums with the
 * totals stated in rezumat1, rezumat2, op2, informatii and the root. Separately, ExpectValid hands
 * files to xmllint, with the schema when Schema finds one.
 */
#include "D394_fixture.h"

#include "CheckerBesideCheckout.h"
#include "controls/CnpRules.h"
#include "frame/core/Checks.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace d394test {

namespace {
frame::Money money(const char *text)
{
    return *frame::Money::fromText(QString::fromUtf8(text));
}
} // namespace

d394::SalesRow sale(const char *series, std::int64_t number, const char *baza, const char *tva,
                    const char *name, const char *code)
{
    d394::SalesRow row;
    row.SERIEF = QString::fromUtf8(series);
    row.NRF = number;
    row.NUMEP = QString::fromUtf8(name);
    row.CNP = QString::fromUtf8(code);
    row.BAZA = money(baza);
    row.TVA = money(tva);
    // TOTAL is derived, so it cannot disagree with its parts: a base of 100 and VAT of 9 give 109.
    // The VAT is taken as passed, not computed from cota.
    row.TOTAL = row.BAZA + row.TVA;
    row.cota = 9;
    return row;
}

d394::SalesRow atRate(int cota, d394::SalesRow row)
{
    // Only the rate changes: BAZA and TVA keep their amounts, so sale has to be given a VAT that
    // fits the new rate.
    row.cota = cota;
    return row;
}

d394::SupplierRow supplier(const char *name, const char *code, std::int64_t invoices, const char *baza,
                           const char *tva, int rate)
{
    // Filled by position, so this depends on the field order of SupplierRow: the invoice count
    // goes first although it is the third parameter.
    return {invoices, QString::fromUtf8(name), QString::fromUtf8(code), money(baza), money(tva), rate};
}

d394::Declarant declarant()
{
    d394::Declarant d;
    d.Luna = "03";
    d.An = "2026";
    d.Tip_D394 = "L";
    d.CUI = "18547290";
    d.Caen = "3600";
    d.Den = "APA SERV SRL";
    d.Adresa = "STR. MARE 1";
    d.Telefon = "0212345678";
    d.DenR = "IONESCU ANA";
    d.Functie_reprez = "ADMINISTRATOR";
    d.adresaR = "STR. MICA 2";
    d.den_intocmit = "POP DAN";
    d.cif_intocmit = "1800101221144";
    d.calitate_intocmit = "CONTABIL";
    return d;
}

d394::DialogValues acceptedValues()
{
    d394::DialogValues v;
    v.Tip_D394 = 0;
    // Counted from zero, so 2 is March, the month declarant writes as "03".
    v.Luna = 2;
    v.An = "2026";
    v.CUI = withCheckDigit("1854729", false);
    v.Caen = "3600";
    v.Den = "APA SERV";
    v.Adresa = "STR. MARE 1";
    v.Telefon = "0212345678";
    v.DenR = "IONESCU ANA";
    v.Functie_reprez = "ADMINISTRATOR";
    v.adresaR = "STR. MICA 2";
    v.den_intocmit = "POP DAN";
    v.cif_intocmit = withCheckDigit("180010122114", true);
    v.calitate_intocmit = "CONTABIL";
    return v;
}

QString withCheckDigit(const QString &stem, bool cnp)
{
    for (char digit = '0'; digit <= '9'; ++digit) {
        QString code = stem + QChar::fromLatin1(digit);
        if (cnp ? controls::cnpCorect(code, false) : frame::CheckCUI(code))
            return stem + QChar::fromLatin1(digit);
    }
    // No digit passed: the caller gets an empty string rather than an invalid code.
    return {};
}

// A missing attribute gives an empty string, which num turns into 0, so the cross sums read an
// absent total as zero. Use has to tell absent from empty.
QString ReadElement::attr(const char *key) const
{
    for (const auto &[name, value] : attributes)
        if (name == QLatin1String(key))
            return value;
    return {};
}

bool ReadElement::has(const char *key) const
{
    for (const auto &a : attributes)
        if (a.first == QLatin1String(key))
            return true;
    return false;
}

ReadDocument readBack(const QByteArray &xml)
{
    ReadDocument doc;
    QXmlStreamReader reader(xml);
    // At depth 0 the next start tag is the root. Deeper elements go into one list in document
    // order, so their nesting is not kept.
    int depth = 0;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ReadElement e;
            e.name = reader.name().toString();
            for (const auto &a : reader.attributes())
                e.attributes.emplace_back(a.qualifiedName().toString(), a.value().toString());
            if (depth == 0) {
                doc.rootName = e.name;
                doc.rootNamespace = reader.namespaceUri().toString();
                doc.root = e;
            } else {
                doc.children.push_back(e);
            }
            ++depth;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // A parse error also ends the loop. Putting it in rootName makes a test that compares the
    // root's name show the cause; elements read before it stay in the document.
    if (reader.hasError())
        doc.rootName = QStringLiteral("error: ") + reader.errorString();
    return doc;
}

QStringList crossSumFaults(const ReadDocument &doc)
{
    QStringList faults;
    // Records a mismatch and goes on, so one call can list several faults.
    auto expect = [&](const QString &what, long long a, long long b) {
        if (a != b)
            faults << QStringLiteral("%1: %2 != %3").arg(what).arg(a).arg(b);
    };
    // Per rate: the sum of the bases, of the VAT and of the invoices the op1 entries declare.
    using Sums = std::map<QString, std::array<long long, 3>>;
    const ReadElement *info = nullptr, *op2 = nullptr;
    std::map<QString, const ReadElement *> summary2, salesSummary, purchaseSummary;
    Sums sales, purchases;
    long long salesOp1 = 0, purchaseOp1 = 0;
    for (const ReadElement &e : doc.children) {
        if (e.name == "informatii")
            info = &e;
        else if (e.name == "op2")
            op2 = &e;
        else if (e.name == "rezumat2")
            summary2[e.attr("cota")] = &e;
        else if (e.name == "rezumat1")
            (e.attr("tip_partener") == "2" ? salesSummary : purchaseSummary)[e.attr("cota")] = &e;
        else if (e.name == "op1") {
            // Tip "L" is a sale and any other tip counts as a purchase. A rate's sums start at
            // zero on first use: two sales at 9 % with bases 100 and 50 leave 150 in sum[0].
            const bool sale = e.attr("tip") == "L";
            ++(sale ? salesOp1 : purchaseOp1);
            auto &sum = (sale ? sales : purchases)[e.attr("cota")];
            sum[0] += e.num("baza");
            sum[1] += e.num("tva");
            sum[2] += e.num("nrFact");
        }
    }
    QStringList summaryRates;
    for (int rate : d394::kSummaryRates)
        summaryRates << QString::number(rate);
    QStringList written;
    for (const auto &entry : summary2)
        written << entry.first;
    // info and op2 are dereferenced below, so without them the comparison stops here with this
    // single fault.
    if (!info || !op2 || written.size() != summaryRates.size())
        return {QStringLiteral("informatii, op2 or a rezumat2 missing")};
    const auto r2 = [&](const QString &rate) -> const ReadElement * {
        const auto found = summary2.find(rate);
        return found == summary2.end() ? nullptr : found->second;
    };
    // The rates with a pair of attributes of their own in op2; the names are put together below,
    // as baza9 and TVA9 for 9.
    const QStringList op2Rates = {"20", "9", "5", "19", "21", "11"};

    long long salesBaza = 0, salesTva = 0, salesInvoices = 0;
    for (const auto &[rate, sum] : sales) {
        salesBaza += sum[0];
        salesTva += sum[1];
        salesInvoices += sum[2];
        const auto found = salesSummary.find(rate);
        if (found == salesSummary.end()) {
            faults << QStringLiteral("no sales rezumat1 for rate ") + rate;
        } else {
            expect("rezumat1(2).bazaL " + rate, sum[0], found->second->num("bazaL"));
            expect("rezumat1(2).tvaL " + rate, sum[1], found->second->num("tvaL"));
            expect("rezumat1(2).facturiL " + rate, sum[2], found->second->num("facturiL"));
        }
        if (!op2Rates.contains(rate))
            faults << QStringLiteral("sales at %1 % have no place in op2").arg(rate);
    }
    // The loop looked for a rezumat1 for each rate sold; comparing the counts finds surplus ones.
    // Summaries for 5, 9 and 21 against sales at 9 and 21 give 3 != 2.
    expect("sales rezumat1 rates", static_cast<long long>(salesSummary.size()),
           static_cast<long long>(sales.size()));
    // Every summary rate is visited, sold or not: one without sales must state zeros. The base and
    // the VAT each stand twice in rezumat2, and both places must agree.
    for (const QString &rate : summaryRates) {
        const std::array<long long, 3> sum = sales.count(rate) ? sales.at(rate) : std::array<long long, 3>{};
        const ReadElement &r = *r2(rate);
        expect("rezumat2.bazaL " + rate, sum[0], r.num("bazaL"));
        expect("rezumat2.baza_incasari_i2 " + rate, sum[0], r.num("baza_incasari_i2"));
        expect("rezumat2.tvaL " + rate, sum[1], r.num("tvaL"));
        expect("rezumat2.tva_incasari_i2 " + rate, sum[1], r.num("tva_incasari_i2"));
        expect("rezumat2.nrFacturiL " + rate, sum[2], r.num("nrFacturiL"));
    }
    for (const QString &rate : op2Rates) {
        const std::array<long long, 3> sum = sales.count(rate) ? sales.at(rate) : std::array<long long, 3>{};
        expect("op2.baza" + rate, sum[0], op2->num(("baza" + rate).toLatin1().constData()));
        expect("op2.TVA" + rate, sum[1], op2->num(("TVA" + rate).toLatin1().constData()));
    }
    expect("nrFacturi", salesInvoices, info->num("nrFacturi"));
    expect("nrCui2", salesInvoices, info->num("nrCui2"));
    // Holds when each sale has an op1 of its own with nrFact 1; three entries with 1, 1 and 2
    // would give 4 != 3.
    expect("sales op1 count", salesInvoices, salesOp1);
    // The total is compared in two steps, informatii with op2 and op2 with the op1 sums, so a
    // fault shows which side is off. Bases of 100 and VAT of 9 require 109 in both.
    expect("incasari_i2", info->num("incasari_i2"), op2->num("total"));
    expect("op2.total", op2->num("total"), salesBaza + salesTva);

    bool everyRateSummed = true;
    for (const auto &[rate, sum] : purchases) {
        const auto found = purchaseSummary.find(rate);
        if (found == purchaseSummary.end()) {
            faults << QStringLiteral("no rezumat1 for purchase rate ") + rate;
            continue;
        }
        expect("bazaA " + rate, sum[0], found->second->num("bazaA"));
        expect("tvaA " + rate, sum[1], found->second->num("tvaA"));
        expect("facturiA " + rate, sum[2], found->second->num("facturiA"));
        if (const ReadElement *r = r2(rate)) {
            expect("rezumat2.bazaA " + rate, sum[0], r->num("bazaA"));
            expect("rezumat2.tvaA " + rate, sum[1], r->num("tvaA"));
            expect("nrFacturiA " + rate, sum[2], r->num("nrFacturiA"));
        } else {
            // This rate's base is in no rezumat2, so the total taken over rezumat2 further down is
            // not compared.
            everyRateSummed = false;
        }
    }
    for (const QString &rate : summaryRates)
        if (!purchases.count(rate))
            expect("rezumat2.nrFacturiA without purchases " + rate, 0, r2(rate)->num("nrFacturiA"));
    expect("purchase rezumat1 rates", static_cast<long long>(purchaseSummary.size()),
           static_cast<long long>(purchases.size()));
    // Counts entries, not invoices: two purchase op1 with nrFact 3 and 4 make 2, not 7.
    expect("nrCui1", purchaseOp1, info->num("nrCui1"));
    if (everyRateSummed && std::all_of(sales.begin(), sales.end(),
                                       [&](const auto &entry) { return r2(entry.first) != nullptr; })) {
        long long bases = 0;
        for (const auto &[rate, e] : summary2)
            bases += e->num("bazaL") + e->num("bazaA");
        // Two counts plus the bases of both directions, without VAT: 2 purchase entries, 3 sales
        // invoices and bases of 400 and 150 make 555.
        expect("totalPlata_A", doc.root.num("totalPlata_A"),
               info->num("nrCui1") + info->num("nrCui2") + bases);
    }
    expect("op_efectuate", doc.root.num("op_efectuate"), salesOp1 + purchaseOp1 > 0 ? 1 : 0);
    return faults;
}

QString Schema(std::string &why)
{
    return documents_test::CheckerBesideCheckout(
        "QUENTA_D394_SCHEMA", QStringLiteral(QUENTA_D394_SCHEMA_DEFAULT), false, "schema of declaration 394",
        "the declarations were not checked against it", why);
}

void ExpectValid(const QStringList &paths)
{
    std::string why;
    const QString schema = Schema(why);
    QStringList arguments = {QStringLiteral("--noout"), QStringLiteral("--nonet")};
    if (!schema.isEmpty())
        arguments << QStringLiteral("--schema") << schema;
    // One run for every file: starting xmllint is most of its time.
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"), arguments + paths);
    // Fails both when xmllint does not start and when it runs past two minutes. The ASSERT leaves
    // only this helper, not the calling test.
    ASSERT_TRUE(xmllint.waitForFinished(120000))
        << "xmllint did not run: " << xmllint.errorString().toStdString();
    EXPECT_EQ(xmllint.exitCode(), 0) << paths.join(QLatin1Char(' ')).toStdString() << "\n"
                                     << xmllint.readAllStandardError().left(4000).toStdString();
    // Comes last because GTEST_SKIP returns at once: a malformed file has been reported by then.
    if (schema.isEmpty())
        GTEST_SKIP() << why;
}

void ExpectValid(const QByteArray &xml)
{
    // The directory and its file are removed when dir goes out of scope, which is after the nested
    // call has run xmllint.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("D394.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(xml) == xml.size());
    file.close();
    ExpectValid(QStringList{path});
}

} // namespace d394test
