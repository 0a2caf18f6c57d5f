// The e-invoice of each tariff, sewerage and VAT case: its structure and sums read back
// here, and every document passed through the CIUS-RO validator in one run (when it is there).
#include "documents/einvoice/EInvoice.h"
#include "einvoice_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <functional>

using documents::EInvoiceInput;
using frame::Money;

namespace {

// Dereferences the parsed value without a check, so it is meant only for literals known to be
// valid amounts.
Money money(const char *text)
{
    return *Money::fromText(QString::fromLatin1(text));
}

using einvoicetest::BaseInput;

// The invoice's own total as it was issued: the lines' payable amount.
void IssueTotal(EInvoiceInput &in)
{
    // Call this after every other change to the input. The sum depends on tariff, quantities, VAT
    // setting and date, and a later change would leave a total that no longer matches the lines.
    const documents::InvoiceLineStore lines = documents::EInvoiceLines(in);
    std::int64_t units = 0;
    for (int i = 1; i <= lines.count(); ++i)
        units += lines.line(i).Value.units() + lines.line(i).VAT.units();
    // Money counts ten thousand units to a leu, so 545000 units become 54.50. The sum is made in
    // whole units and turned into a double only once, at the end.
    in.invoice.TOTAL = static_cast<double>(units) / 10000.0;
}

// One invoice line as the document's texts, not as numbers, so that the count of decimals is
// checked too: 24.0000 is not the same as 24.
struct ReadLine
{
    QString name;
    QString quantity;
    QString price;
    QString unit;
};

// What Read gathers from a document. The values are keyed by path, and repeated elements such as
// those of several invoice lines share one key, with their texts in document order.
struct ReadBack
{
    QStringList top;                   // the children of Invoice, in order
    QMap<QString, QStringList> values; // path without the root -> texts in order
    std::vector<ReadLine> lines;
    bool emptyTaxScheme = false;
    QString error;
};

// Walks through the document once and keeps the names of the open elements as a stack. The name is
// pushed after the tests on a start element and popped after those on an end element, so at a
// start the last entry is the parent and at an end it is the element itself.
ReadBack Read(const QByteArray &xml)
{
    ReadBack r;
    QXmlStreamReader x(xml);
    QStringList path;
    int childrenOfTaxScheme = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            const QString name = x.qualifiedName().toString();
            // A single open element is the root, so what starts now is one of its direct children.
            if (path.size() == 1)
                r.top << name;
            // Counts before the reset below, so a child is credited to the scheme that is open.
            // The reset then starts each scheme at zero, and one that closes with the count still
            // at zero is recorded as empty.
            if (!path.isEmpty() && path.last() == QLatin1String("cac:TaxScheme"))
                ++childrenOfTaxScheme;
            if (name == QLatin1String("cac:TaxScheme"))
                childrenOfTaxScheme = 0;
            // The entry has to exist before any of the line's parts are read, because they are all
            // stored through lines.back(), which is not allowed on an empty vector.
            if (name == QLatin1String("cac:InvoiceLine"))
                r.lines.push_back({});
            if (name == QLatin1String("cbc:InvoicedQuantity"))
                r.lines.back().unit = x.attributes().value(QStringLiteral("unitCode")).toString();
            path << name;
        } else if (x.isEndElement()) {
            if (path.last() == QLatin1String("cac:TaxScheme") && childrenOfTaxScheme == 0)
                r.emptyTaxScheme = true;
            // Goes last, as the check above still needs the name of the element being closed.
            path.removeLast();
        } else if (x.isCharacters() && !x.isWhitespace()) {
            // Drops the root's name, so keys start at its children, as in
            // cac:TaxTotal/cbc:TaxAmount. Whitespace between elements never gets here, and an
            // element without text therefore leaves no entry at all.
            const QString key = path.mid(1).join(QLatin1Char('/'));
            r.values[key] << x.text().toString();
            if (key == QLatin1String("cac:InvoiceLine/cac:Item/cbc:Name"))
                r.lines.back().name = x.text().toString();
            else if (key == QLatin1String("cac:InvoiceLine/cbc:InvoicedQuantity"))
                r.lines.back().quantity = x.text().toString();
            else if (key == QLatin1String("cac:InvoiceLine/cac:Price/cbc:PriceAmount"))
                r.lines.back().price = x.text().toString();
        }
    }
    // A document that is not well formed also ends the loop. What was gathered up to then is
    // incomplete, so callers look at the error before anything else.
    if (x.hasError())
        r.error = x.errorString();
    return r;
}

// Rounding to whole cents lets the sums be compared exactly. 4.35 times 100 is 434.99999999999994
// in a double, and cutting it off would give 434 instead of 435. Text that is not a number gives
// 0.
std::int64_t Cents(const QString &text)
{
    return std::llround(text.toDouble() * 100.0);
}

// For values that must occur exactly once. None or several give a marker such as "<2 values>",
// which equals no expected text and tells in the failure message how many there were.
QString One(const ReadBack &r, const char *path)
{
    const QStringList v = r.values.value(QString::fromLatin1(path));
    return v.size() == 1 ? v.first() : QStringLiteral("<%1 values>").arg(v.size());
}

// The checks every document must pass, whatever its case.
void CheckStructure(const EInvoiceInput &in, const QByteArray &xml, const ReadBack &r, const QString &percent)
{
    // Stops the checks of this document if it could not be parsed. An ASSERT only returns from
    // this function, so the caller still goes on with its own comparison.
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_TRUE(xml.startsWith(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"));
    // The order counts as well as the names, since the UBL schema defines the children of an
    // invoice as a sequence.
    QStringList expected{"cbc:CustomizationID",
                         "cbc:ID",
                         "cbc:IssueDate",
                         "cbc:DueDate",
                         "cbc:InvoiceTypeCode",
                         "cbc:Note",
                         "cbc:DocumentCurrencyCode",
                         "cac:AccountingSupplierParty",
                         "cac:AccountingCustomerParty",
                         "cac:PaymentMeans",
                         "cac:TaxTotal",
                         "cac:LegalMonetaryTotal"};
    // The number of lines is taken from the document itself, so this proves only that they all
    // stand at the end. How many there should be is checked against the case's own list.
    for (std::size_t i = 0; i < r.lines.size(); ++i)
        expected << QStringLiteral("cac:InvoiceLine");
    EXPECT_EQ(r.top, expected);
    EXPECT_FALSE(r.emptyTaxScheme);

    // The line amounts are added up from the rounded texts, as a reader of the document would do,
    // and must give the stated total without a cent of difference.
    std::int64_t lineSum = 0;
    for (const QString &v : r.values.value(QStringLiteral("cac:InvoiceLine/cbc:LineExtensionAmount")))
        lineSum += Cents(v);
    const std::int64_t net = Cents(One(r, "cac:LegalMonetaryTotal/cbc:LineExtensionAmount"));
    const std::int64_t vat = Cents(One(r, "cac:TaxTotal/cbc:TaxAmount"));
    EXPECT_EQ(lineSum, net);                                                        // BR-CO-10
    EXPECT_EQ(Cents(One(r, "cac:LegalMonetaryTotal/cbc:TaxExclusiveAmount")), net); // BR-CO-13
    EXPECT_EQ(Cents(One(r, "cac:LegalMonetaryTotal/cbc:TaxInclusiveAmount")), net + vat);
    EXPECT_EQ(Cents(One(r, "cac:LegalMonetaryTotal/cbc:PayableAmount")), net + vat);
    // There is a single VAT rate on the invoice, so its one subtotal has to carry all the tax.
    EXPECT_EQ(Cents(One(r, "cac:TaxTotal/cac:TaxSubtotal/cbc:TaxAmount")), vat);

    // Works out the lines again from the input, so the document's VAT is compared with something
    // that was not read from the document.
    const documents::InvoiceLineStore store = documents::EInvoiceLines(in);
    std::int64_t lineVat = 0;
    // A hundred units are one cent. The invoice's VAT must be the sum of the VAT of its lines,
    // which can differ by some cents from the rate applied to the net total.
    for (int i = 1; i <= store.count(); ++i)
        lineVat += store.line(i).VAT.units() / 100;
    EXPECT_EQ(vat, lineVat);

    // S is the category for the standard rate and O the one for supplies not subject to VAT. The
    // subtotal and every line must agree on it.
    const QString category = in.settings.CuTVA ? QStringLiteral("S") : QStringLiteral("O");
    EXPECT_EQ(One(r, "cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory/cbc:ID"), category);
    for (const QString &v :
         r.values.value(QStringLiteral("cac:InvoiceLine/cac:Item/cac:ClassifiedTaxCategory/cbc:ID")))
        EXPECT_EQ(v, category);
    if (in.settings.CuTVA) {
        EXPECT_EQ(One(r, "cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory/cbc:Percent"), percent);
        const QStringList linePercents =
            r.values.value(QStringLiteral("cac:InvoiceLine/cac:Item/cac:ClassifiedTaxCategory/cbc:Percent"));
        // The loop below passes on an empty list, so the count first makes sure that each line
        // states its rate.
        EXPECT_EQ(linePercents.size(), qsizetype(r.lines.size()));
        for (const QString &p : linePercents)
            EXPECT_EQ(p, percent);
    } else {
        EXPECT_EQ(One(r, "cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory/cbc:TaxExemptionReasonCode"),
                  QStringLiteral("VATEX-EU-O"));
        // Without VAT the document gives a reason code, no tax and no percentage on the lines, not
        // even a zero one.
        EXPECT_EQ(vat, 0);
        EXPECT_TRUE(
            r.values.value(QStringLiteral("cac:InvoiceLine/cac:Item/cac:ClassifiedTaxCategory/cbc:Percent"))
                .isEmpty());
    }
}

// One invoice to be written: the change that makes it out of BaseInput and what its lines should
// then look like. Both writer tests go through the same list, so a new case is read back and
// validated without further work.
struct Case
{
    // Serves as the trace text and as the name of the XML file, so it must be unique and usable as
    // a file name.
    const char *file;
    std::function<void(EInvoiceInput &)> change;
    // name|unit|quantity|net price of each line; empty: not checked here.
    QStringList lines;
    // The rate of the invoice's date, as the document writes it.
    const char *percent = "9.00";
};

// Prices with VAT for the four steps. At 9 percent they become the 3.67, 4.59, 5.50 and 6.42 net
// that the cases expect.
void Steps(EInvoiceInput &in)
{
    in.settings.ModTarifApa = frame::TariffMode::Variabil;
    in.settings.Prag = {money("5"), money("10"), money("20")};
    in.settings.Pret = {money("4"), money("5"), money("6"), money("7")};
}

// The first value is the monthly allowance of a person, here 3 m3; then come the price within it
// and the price beyond it. 4.36 and 6.54 with VAT are 4.00 and 6.00 net.
void PerPerson(EInvoiceInput &in)
{
    in.settings.ModTarifApa = frame::TariffMode::DupaOm;
    in.settings.Om = {money("3"), money("4.36"), money("6.54")};
}

void NoVat(EInvoiceInput &in)
{
    // The two settings change together, because VAT switched off with a code that still starts
    // with RO is refused before any document is made.
    in.settings.CuTVA = false;
    in.settings.CodFisc = QStringLiteral("18547290");
}

// Without a change an invoice has 24 m3 over two months for three persons, water at 5.20 and
// sewerage at 4.10 with VAT, 4.77 and 3.76 net. The cases sit mostly on limits: a sewerage price
// of 0.10 gives no line and 0.11 gives one, and the VAT rate changes between two neighbouring
// days.
const std::vector<Case> &Cases()
{
    static const std::vector<Case> cases{
        {"fixed", {}, {"Apa potabila|MTQ|24.0000|4.77", "Canalizare|MTQ|24.0000|3.76"}},
        // The months' 12 m3 a month split 5, 5 and 2: 10, 10 and 4 billed.
        {"steps",
         Steps,
         {"Apa potabila pana in 5 mc|MTQ|10.0000|3.67", "Apa potabila pana in 10 mc|MTQ|10.0000|4.59",
          "Apa potabila pana in 20 mc|MTQ|4.0000|5.50", "Canalizare|MTQ|24.0000|3.76"}},
        {"steps-on-width",
         [](EInvoiceInput &in) {
             Steps(in);
             // Reaching a bound exactly must not open the next step with a quantity of zero.
             in.invoice.lines.CONSUMA = 20; // 10 a month: the second step's bound exactly
         },
         {"Apa potabila pana in 5 mc|MTQ|10.0000|3.67", "Apa potabila pana in 10 mc|MTQ|10.0000|4.59",
          "Canalizare|MTQ|20.0000|3.76"}},
        {"steps-beyond",
         [](EInvoiceInput &in) {
             Steps(in);
             // 25 m3 a month is split 5, 5, 10 and 5, and two months double it to 10, 10, 20 and
             // 10.
             in.invoice.lines.CONSUMA = 50;
         },
         {"Apa potabila pana in 5 mc|MTQ|10.0000|3.67", "Apa potabila pana in 10 mc|MTQ|10.0000|4.59",
          "Apa potabila pana in 20 mc|MTQ|20.0000|5.50", "Apa potabila peste 20 mc|MTQ|10.0000|6.42",
          "Canalizare|MTQ|50.0000|3.76"}},
        {"person-below",
         [](EInvoiceInput &in) {
             PerPerson(in);
             // Three persons with 3 m3 each over two months may use 18 m3 at the lower price. 12
             // stays within that and gives one water line; the unchanged 24 of the next case gives
             // 18 and 6.
             in.invoice.lines.CONSUMA = 12;
         },
         {"Apa potabila pana in 3 mc/pers|MTQ|12.0000|4.00", "Canalizare|MTQ|12.0000|3.76"}},
        {"person-above",
         PerPerson,
         {"Apa potabila pana in 3 mc/pers|MTQ|18.0000|4.00", "Apa potabila peste 3 mc/pers|MTQ|6.0000|6.00",
          "Canalizare|MTQ|24.0000|3.76"}},
        {"sewer-fix",
         [](EInvoiceInput &in) { in.settings.Canal = frame::SewerMode::Fix; },
         {"Apa potabila|MTQ|24.0000|4.77", "Canalizare|H87|2.0000|1.88"}},
        {"sewer-person",
         [](EInvoiceInput &in) { in.settings.Canal = frame::SewerMode::Pers; },
         {"Apa potabila|MTQ|24.0000|4.77", "Canalizare|H87|3.0000|3.76"}},
        {"sewer-percent",
         [](EInvoiceInput &in) {
             // The loss is added to the water only, 24 + 2 = 26, while the sewerage is half of the
             // 24 consumed. Half of 26 would have been 13.
             in.settings.Canal = frame::SewerMode::Proc;
             in.settings.ProcVal = 50;
             in.invoice.lines.PIERDERE = 2;
         },
         {"Apa potabila|MTQ|26.0000|4.77", "Canalizare|MTQ|12.0000|3.76"}},
        {"sewer-010",
         [](EInvoiceInput &in) { in.invoice.lines.PRETUC = 0.1; },
         {"Apa potabila|MTQ|24.0000|4.77"}},
        {"sewer-011",
         [](EInvoiceInput &in) { in.invoice.lines.PRETUC = 0.11; },
         {"Apa potabila|MTQ|24.0000|4.77", "Canalizare|MTQ|24.0000|0.10"}},
        {"subscription",
         [](EInvoiceInput &in) {
             in.settings.AbonamentNume = QStringLiteral("Abonament lunar");
             // The amount covers the whole invoice: 10.90 is 10.00 net, shown as two months at
             // 5.00.
             in.invoice.lines.ABONAMENT = 10.9;
         },
         {"Apa potabila|MTQ|24.0000|4.77", "Canalizare|MTQ|24.0000|3.76", "Abonament lunar|H87|2.0000|5.00"}},
        {"no-months",
         [](EInvoiceInput &in) {
             in.settings.Canal = frame::SewerMode::Fix;
             // With zero months a fixed sewerage charge cannot be divided by them, so it appears
             // once at its full 3.76, where two months give 2 x 1.88. The subscription, counted by
             // months, has no line at all.
             in.invoice.lines.NRLUNI = 0;
             in.invoice.lines.ABONAMENT = 10.9;
         },
         {"Apa potabila|MTQ|24.0000|4.77", "Canalizare|H87|1.0000|3.76"}},
        {"all-zero",
         [](EInvoiceInput &in) {
             // Nothing consumed and no sewerage would leave an invoice without lines, so the first
             // step remains with a quantity of zero.
             Steps(in);
             in.invoice.lines.CONSUMA = 0;
             in.invoice.lines.PRETUC = 0;
         },
         {"Apa potabila pana in 5 mc|MTQ|0.0000|3.67"}},
        {"no-vat", NoVat, {"Apa potabila|MTQ|24.0000|5.20", "Canalizare|MTQ|24.0000|4.10"}},
        {"no-vat-firm-ro", [](EInvoiceInput &in) { NoVat(in); }, {}},
        {"vat-customer-without-ro",
         [](EInvoiceInput &in) { in.consumer.CNP = QStringLiteral("14399840"); },
         {}},
        {"personal-code", [](EInvoiceInput &in) { in.consumer.CNP = QStringLiteral("1800101221144"); }, {}},
        {"code-typed-lower",
         [](EInvoiceInput &in) { in.settings.CodFisc = QStringLiteral(" ro 18547290"); },
         {}},
        {"bucharest",
         [](EInvoiceInput &in) {
             // The sectors are recognised whatever the capitals and the spaces between word and
             // number. How they must look in the document is left to the validator.
             in.settings.Judet = QStringLiteral("MUNICIPIUL BUCURESTI");
             in.settings.Localit = QStringLiteral("Sector 3");
             in.consumer.LOC = QStringLiteral("sector  2");
         },
         {}},
        // Both sides of the change of rate: 5.20 and 4.10 with VAT at 9 % and at 11 %.
        {"last-day-of-9",
         [](EInvoiceInput &in) { in.invoice.DATAF = QDate(2025, 7, 31); },
         {"Apa potabila|MTQ|24.0000|4.77", "Canalizare|MTQ|24.0000|3.76"},
         "9.00"},
        {"first-day-of-11",
         [](EInvoiceInput &in) { in.invoice.DATAF = QDate(2025, 8, 1); },
         {"Apa potabila|MTQ|24.0000|4.68", "Canalizare|MTQ|24.0000|3.69"},
         "11.00"},
        {"texts",
         [](EInvoiceInput &in) {
             // Quotes, ampersands and angle brackets must be escaped and come back unchanged when
             // read.
             in.settings.DenumSoc = QStringLiteral("Apă & Canal \"Târgu\" <Jiu> SRL");
             in.settings.Adresa = QStringLiteral("str. Ştefan cel Mare, Ţara");
             in.settings.DenumApa = QStringLiteral("Apă rece & \"potabilă\" <m3>");
             // XML 1.0 does not allow these two control characters even when escaped, so they must
             // not reach the document, or reading it back would end in an error.
             in.consumer.NUMEP = QStringLiteral("Îngrăşăminte \x01\x1F Şanţ & Co <SA>");
             in.consumer.ADRESA = QStringLiteral("   ");
         },
         {"Apă rece & \"potabilă\" <m3>|MTQ|24.0000|4.77", "Canalizare|MTQ|24.0000|3.76"}},
    };
    return cases;
}

// A case's invoice, its total as it was issued.
EInvoiceInput CaseInput(const Case &c)
{
    EInvoiceInput in = BaseInput();
    if (c.change)
        c.change(in);
    // Comes after the change, so the issued total fits the changed tariff and the question about a
    // different total does not arise.
    IssueTotal(in);
    return in;
}

// For each case: no refusal, no question on the total, the common structure, and then the case's
// own lines. An ASSERT here ends the whole test, so the cases after it are not tried.
TEST(EinvoiceWriter, EveryCaseReadsBack)
{
    for (const Case &c : Cases()) {
        SCOPED_TRACE(c.file);
        const EInvoiceInput in = CaseInput(c);
        ASSERT_TRUE(documents::EInvoiceRefusal(in).isEmpty()) << documents::EInvoiceRefusal(in).toStdString();
        const documents::InvoiceLineStore store = documents::EInvoiceLines(in);
        EXPECT_TRUE(documents::EInvoiceTotalQuestion(in, store).isEmpty());
        const QByteArray xml = documents::EInvoiceXml(in, store);
        const ReadBack r = Read(xml);
        // The rate is stated by the case and not worked out from the date. On 31 July 2025 the
        // 5.20 is divided by 1.09 and gives 4.77, a day later by 1.11 and gives 4.68.
        CheckStructure(in, xml, r, QString::fromLatin1(c.percent));
        if (!c.lines.isEmpty()) {
            QStringList got;
            for (const ReadLine &l : r.lines)
                got << QStringList{l.name, l.unit, l.quantity, l.price}.join(QLatin1Char('|'));
            // Compares the complete lists, so a line too many, too few or out of order fails too.
            EXPECT_EQ(got, c.lines);
        }
    }
}

// The reading test checks what this program expects of its documents; this one puts the same
// documents before the outside rules, and is skipped with the reason where the validator is not
// installed.
TEST(EinvoiceWriter, EveryCasePassesTheValidator)
{
    std::string why;
    const QString validator = einvoicetest::Validator(why);
    if (validator.isEmpty())
        GTEST_SKIP() << why;
    // Removed with all its files when the test ends, so it has to outlive the validator's run.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList files;
    for (const Case &c : Cases()) {
        const EInvoiceInput in = CaseInput(c);
        const QString path = dir.filePath(QString::fromLatin1(c.file) + QStringLiteral(".xml"));
        const QByteArray xml = documents::EInvoiceXml(in, documents::EInvoiceLines(in));
        ASSERT_TRUE(documents::WriteFileWhole(path, xml).isEmpty());
        files << path;
    }

    // One run for every file: the validator's start-up is most of its time.
    QProcess validate;
    validate.start(validator, files);
    ASSERT_TRUE(validate.waitForFinished(300000));
    // Reading takes the output out of the process, so it is kept for the search and for the
    // failure message further down.
    const QString out = QString::fromUtf8(validate.readAllStandardOutput());
    // Each file needs its own PASS, which names the one that failed; the exit code alone would
    // speak only for the whole run. The full path with its ending keeps steps.xml from being found
    // in the line for steps-beyond.xml.
    for (const QString &f : files)
        EXPECT_TRUE(out.contains(QStringLiteral("PASS ") + f)) << f.toStdString();
    EXPECT_EQ(validate.exitCode(), 0) << out.toStdString() << validate.readAllStandardError().toStdString();
}

} // namespace
