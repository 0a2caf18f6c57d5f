#include "D394_fixture.h"

#include "controls/CnpRules.h"
#include "frame/core/Checks.h"

#include <QProcess>
#include <QXmlStreamReader>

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
    row.TOTAL = row.BAZA + row.TVA;
    return row;
}

d394::SupplierRow supplier(const char *name, const char *code, std::int64_t invoices, const char *baza,
                           const char *tva, int rate)
{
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
    return {};
}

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
    if (reader.hasError())
        doc.rootName = QStringLiteral("error: ") + reader.errorString();
    return doc;
}

QStringList crossSumFaults(const ReadDocument &doc)
{
    QStringList faults;
    auto expect = [&](const QString &what, long long a, long long b) {
        if (a != b)
            faults << QStringLiteral("%1: %2 != %3").arg(what).arg(a).arg(b);
    };
    const ReadElement *info = nullptr, *salesSummary = nullptr, *op2 = nullptr;
    std::map<QString, const ReadElement *> summary2;
    std::map<QString, const ReadElement *> purchaseSummary;
    long long salesBaza = 0, salesTva = 0, salesInvoices = 0, salesOp1 = 0, purchaseOp1 = 0;
    std::map<QString, std::array<long long, 3>> purchaseByRate;
    bool everyRateKnown = true;
    for (const ReadElement &e : doc.children) {
        if (e.name == "informatii")
            info = &e;
        else if (e.name == "op2")
            op2 = &e;
        else if (e.name == "rezumat2")
            summary2[e.attr("cota")] = &e;
        else if (e.name == "rezumat1" && e.attr("tip_partener") == "2")
            salesSummary = &e;
        else if (e.name == "rezumat1")
            purchaseSummary[e.attr("cota")] = &e;
        else if (e.name == "op1" && e.attr("tip") == "L") {
            ++salesOp1;
            salesBaza += e.num("baza");
            salesTva += e.num("tva");
            salesInvoices += e.num("nrFact");
        } else if (e.name == "op1") {
            ++purchaseOp1;
            auto &sum = purchaseByRate[e.attr("cota")];
            sum[0] += e.num("baza");
            sum[1] += e.num("tva");
            sum[2] += e.num("nrFact");
            const QString rate = e.attr("cota");
            if (rate != "5" && rate != "9" && rate != "19")
                everyRateKnown = false;
        }
    }
    if (!info || !op2 || summary2.size() != 4)
        return {QStringLiteral("informatii, op2 or the four rezumat2 missing")};
    const ReadElement &r9 = *summary2.at("9");
    expect("rezumat2(9).bazaL", salesBaza, r9.num("bazaL"));
    expect("baza_incasari_i2", salesBaza, r9.num("baza_incasari_i2"));
    expect("op2.baza9", salesBaza, op2->num("baza9"));
    expect("rezumat2(9).tvaL", salesTva, r9.num("tvaL"));
    expect("tva_incasari_i2", salesTva, r9.num("tva_incasari_i2"));
    expect("op2.TVA9", salesTva, op2->num("TVA9"));
    expect("nrFacturiL", salesInvoices, r9.num("nrFacturiL"));
    expect("nrFacturi", salesInvoices, info->num("nrFacturi"));
    expect("nrCui2", salesInvoices, info->num("nrCui2"));
    expect("sales op1 count", salesInvoices, salesOp1);
    if (salesSummary) {
        expect("rezumat1(2).bazaL", salesBaza, salesSummary->num("bazaL"));
        expect("rezumat1(2).tvaL", salesTva, salesSummary->num("tvaL"));
        expect("facturiL", salesInvoices, salesSummary->num("facturiL"));
    } else if (salesOp1 > 0) {
        faults << QStringLiteral("sales op1 without the sales rezumat1");
    }
    expect("incasari_i2", info->num("incasari_i2"), op2->num("total"));
    expect("op2.total", op2->num("total"), salesBaza + salesTva);
    for (const auto &[rate, sum] : purchaseByRate) {
        const auto found = purchaseSummary.find(rate);
        if (found == purchaseSummary.end()) {
            faults << QStringLiteral("no rezumat1 for purchase rate ") + rate;
            continue;
        }
        expect("bazaA " + rate, sum[0], found->second->num("bazaA"));
        expect("tvaA " + rate, sum[1], found->second->num("tvaA"));
        expect("facturiA " + rate, sum[2], found->second->num("facturiA"));
        if (rate == "9" || rate == "19" || rate == "5") {
            const ReadElement &r = *summary2.at(rate);
            expect("rezumat2.bazaA " + rate, sum[0], r.num("bazaA"));
            expect("rezumat2.tvaA " + rate, sum[1], r.num("tvaA"));
            expect("nrFacturiA " + rate, sum[2], r.num("nrFacturiA"));
        }
    }
    expect("purchase rezumat1 rates", static_cast<long long>(purchaseSummary.size()),
           static_cast<long long>(purchaseByRate.size()));
    expect("nrCui1", purchaseOp1, info->num("nrCui1"));
    if (everyRateKnown) {
        long long bases = 0;
        for (const auto &[rate, e] : summary2)
            bases += e->num("bazaL") + e->num("bazaA");
        expect("totalPlata_A", doc.root.num("totalPlata_A"),
               info->num("nrCui1") + info->num("nrCui2") + bases);
    }
    expect("op_efectuate", doc.root.num("op_efectuate"), salesOp1 + purchaseOp1 > 0 ? 1 : 0);
    return faults;
}

bool xmllintAccepts(const QString &path)
{
    return QProcess::execute(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path}) == 0;
}

} // namespace d394test
