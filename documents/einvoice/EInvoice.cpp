/*
 * Turns one invoice into a UBL 2.1 XML file for the Romanian e-invoice system. XMLBClick drives
 * the work: it refuses incomplete data, prices the lines, asks about a total that differs from the
 * stored one, gets a path and writes the file. The lines are priced once and passed to both the
 * total check and the XML, so the user is asked about the very amounts that are written.
 * EInvoiceXml repeats none of the checks and relies on EInvoiceRefusal having passed. Amounts stay
 * in whole ten-thousandths until they are turned into text.
 */
#include "documents/einvoice/EInvoice.h"

#include "billing/Rounding.h"
#include "billing/VatRates.h"
#include "frame/core/Checks.h"
#include "platform/file/ReplacingDevice.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamWriter>

#include <cstdlib>

namespace documents {

namespace {

// The UBL 2.1 document namespaces, all under one OASIS root. The root is kept in two
// literals only so that the word in it is not read as a mention of our own documents.
QString ublNamespace(const char *document)
{
    static const QString root = QStringLiteral("urn:oasis:names:specifi"
                                               "cation:ubl:schema:xsd:");
    return root + QLatin1String(document);
}

// The specification identifier of the document: EN 16931 as narrowed by the Romanian rules CIUS-RO
// 1.0.1.
const QString Customization =
    QStringLiteral("urn:cen.eu:en16931:2017#compliant#urn:efactura.mfinante.ro:CIUS-RO:1.0.1");
// The ISO 3166-2 code of Bucharest, compared with the unit's county to switch on the sector rule
// for town names.
const QString Bucharest = QStringLiteral("RO-B");
const QString BucharestCity =
    QStringLiteral("\rPentru Municipiul Bucuresti localitatea trebuie sa fie SECTOR1 ... SECTOR6!");

// "Sector 3", "sector3", " SECTOR 3 " -> "SECTOR3"; empty when the text is no sector.
QString SectorCity(const QString &city)
{
    // Anchored at both ends and limited to one digit from 1 to 6, so "Sector 7" and "Sector 3,
    // Bucuresti" both count as no sector.
    static const QRegularExpression sector(QStringLiteral("^\\s*sector\\s*([1-6])\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = sector.match(city);
    return match.hasMatch() ? QStringLiteral("SECTOR") + match.captured(1) : QString();
}

// In Bucharest a town that is no sector gives an empty text here; EInvoiceRefusal stops such an
// invoice before it gets this far.
QString City(const QString &city, const QString &county)
{
    return county == Bucharest ? SectorCity(city) : city.trimmed();
}

// dBASE text may hold control characters that XML 1.0 forbids anywhere.
QString XmlText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // A character outside the basic plane takes two units. The pair is tested before the lone
        // halves are dropped below, and the second half is consumed here so that the loop does not
        // meet it alone.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append(c);
            out.append(text.at(++i));
            continue;
        }
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF)
            continue;
        // Tab, line feed and carriage return are the only characters below 0x20 that XML 1.0
        // allows.
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r')
            continue;
        out.append(c);
    }
    return out;
}

// Two decimals, half away from zero, from the ten-thousandths.
QString Amount(frame::Money value)
{
    // Rounding works on the magnitude, so both signs round alike: 12350 units become 124 cents and
    // "1.24", and -12350 gives "-1.24". An amount that rounds to nothing loses its sign: -49 units
    // give "0.00", not "-0.00".
    const std::int64_t units = value.units();
    const std::int64_t magnitude = std::llabs(units);
    const std::int64_t cents = (magnitude + 50) / 100;
    return QStringLiteral("%1%2.%3")
        .arg(units < 0 && cents != 0 ? QStringLiteral("-") : QString())
        .arg(cents / 100)
        .arg(cents % 100, 2, 10, QLatin1Char('0'));
}

// Writes all four decimals without rounding: 125000 units give "12.5000". The sign needs no test
// for zero as in Amount, since even one unit shows in the digits.
QString Quantity(frame::Money value)
{
    const std::int64_t units = value.units();
    const std::int64_t magnitude = std::llabs(units);
    return QStringLiteral("%1%2.%3")
        .arg(units < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 10000)
        .arg(magnitude % 10000, 4, 10, QLatin1Char('0'));
}

QString IndexText(double value)
{
    // Cuts the trailing zeros, and the point when nothing is left after it: 12.500 becomes "12.5"
    // and 120.000 becomes "120". The three fixed decimals guarantee a point, so the zeros of a
    // whole number such as 120 are kept.
    return QString::number(value, 'f', 3).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

struct Totals
{
    frame::Money value;
    frame::Money vat;
};

// Adds up the lines' own amounts instead of computing VAT again on the total, so the document's
// totals equal the sum of its lines. Lines are numbered from 1.
Totals Sum(const InvoiceLineStore &lines)
{
    Totals totals;
    for (int i = 1; i <= lines.count(); ++i) {
        totals.value = totals.value + lines.line(i).Value;
        totals.vat = totals.vat + lines.line(i).VAT;
    }
    return totals;
}

// A thin layer over QXmlStreamWriter that can put the term's code in a comment after an element.
// Each start needs its own end, in nested order. Only text() passes its value through XmlText;
// comments go out as given and must not contain "--", which XML forbids there.
class Writer
{
public:
    explicit Writer(QByteArray *out) : m_xml(out) { m_xml.setAutoFormatting(true); }

    void start(const QString &name) { m_xml.writeStartElement(name); }
    void end(const QString &comment = {})
    {
        m_xml.writeEndElement();
        if (!comment.isEmpty())
            m_xml.writeComment(comment);
    }
    void text(const QString &name, const QString &value, const QString &comment = {})
    {
        m_xml.writeTextElement(name, XmlText(value));
        if (!comment.isEmpty())
            m_xml.writeComment(comment);
    }
    void money(const QString &name, frame::Money value, const QString &comment = {})
    {
        // The currency must be written before the characters, because an attribute can only be
        // added while the start tag is still open.
        m_xml.writeStartElement(name);
        m_xml.writeAttribute(QStringLiteral("currencyID"), QStringLiteral("RON"));
        m_xml.writeCharacters(Amount(value));
        end(comment);
    }
    QXmlStreamWriter &xml() { return m_xml; }

private:
    QXmlStreamWriter m_xml;
};

// The EN 16931 term codes of one party, used only for the XML comments. The two tables below are
// filled by position and all the fields have the same type, so a change of order here compiles but
// mislabels the elements.
struct PartyTerms
{
    const char *address, *street, *city, *county, *country, *vatId, *name, *legalId;
};
const PartyTerms SupplierTerms{"BG-5", "BT-35", "BT-37", "BT-39", "BT-40", "BT-31", "BT-27", "BT-30"};
const PartyTerms CustomerTerms{"BG-8", "BT-50", "BT-52", "BT-54", "BT-55", "BT-48", "BT-44", "BT-47"};

// Writes the contents of a cac:Party that the caller has opened and will close. The address, tax
// scheme and legal entity follow the sequence of the UBL schema, so they cannot change places.
// Most arguments are plain texts that the compiler cannot tell apart; keep their order in the
// calls.
void WriteParty(Writer &w, const PartyTerms &t, const QString &street, const QString &city,
                const QString &county, const QString &code, bool vatPayer, const QString &name)
{
    w.start(QStringLiteral("cac:PostalAddress"));
    w.text(QStringLiteral("cbc:StreetName"), street, QLatin1String(t.street));
    w.text(QStringLiteral("cbc:CityName"), city, QLatin1String(t.city));
    w.text(QStringLiteral("cbc:CountrySubentity"), county, QLatin1String(t.county));
    w.start(QStringLiteral("cac:Country"));
    w.text(QStringLiteral("cbc:IdentificationCode"), QStringLiteral("RO"), QLatin1String(t.country));
    w.end();
    w.end(QLatin1String(t.address));
    // A party that is no VAT payer has no VAT identifier: its code is the legal
    // registration alone, and an empty tax scheme would not validate.
    if (vatPayer) {
        w.start(QStringLiteral("cac:PartyTaxScheme"));
        w.text(QStringLiteral("cbc:CompanyID"), code, QLatin1String(t.vatId));
        w.start(QStringLiteral("cac:TaxScheme"));
        w.text(QStringLiteral("cbc:ID"), QStringLiteral("VAT"));
        w.end();
        w.end();
    }
    w.start(QStringLiteral("cac:PartyLegalEntity"));
    w.text(QStringLiteral("cbc:RegistrationName"), name, QLatin1String(t.name));
    w.text(QStringLiteral("cbc:CompanyID"), code, QLatin1String(t.legalId));
    w.end();
}

// A VAT payer's category is S at the rate of the invoice's date, in percent.
void WriteCategory(Writer &w, const QString &group, bool vatPayer, int percent, bool withReason)
{
    // The same category is written under two names: cac:TaxCategory in the tax subtotal and
    // cac:ClassifiedTaxCategory on a line. Code S is the standard rate; code O means not subject
    // to VAT and carries no percent.
    w.start(group);
    if (vatPayer) {
        w.text(QStringLiteral("cbc:ID"), QStringLiteral("S"), QStringLiteral("BT-151"));
        w.text(QStringLiteral("cbc:Percent"), QString::number(percent) + QStringLiteral(".00"));
    } else {
        w.text(QStringLiteral("cbc:ID"), QStringLiteral("O"), QStringLiteral("BT-151"));
        // The exemption reason belongs to the VAT breakdown, so only the subtotal asks for it and
        // the lines pass false.
        if (withReason) {
            w.text(QStringLiteral("cbc:TaxExemptionReasonCode"), QStringLiteral("VATEX-EU-O"),
                   QStringLiteral("BT-121"));
            w.text(QStringLiteral("cbc:TaxExemptionReason"),
                   QStringLiteral("Regim special de scutire pentru intreprinderile mici"),
                   QStringLiteral("BT-120"));
        }
    }
    w.start(QStringLiteral("cac:TaxScheme"));
    w.text(QStringLiteral("cbc:ID"), QStringLiteral("VAT"));
    w.end();
    w.end();
}

} // namespace

QString NormalisedFiscalCode(const QString &code)
{
    // " ro 123 45 " becomes "RO12345", so the tests for the RO prefix depend on neither case nor
    // spacing. EInvoiceXml also uses it to close up the bank account.
    QString out = code.trimmed().toUpper();
    out.removeIf([](QChar c) { return c.isSpace(); });
    return out;
}

// Returns the text of the first check that fails, or an empty text when the invoice may be
// written.
QString EInvoiceRefusal(const EInvoiceInput &input)
{
    const frame::AdminSettings &s = input.settings;
    if (s.Localit.trimmed().isEmpty())
        return QStringLiteral("\rCompletati la butonul Administrare denumirea Localitatii!");
    if (input.bankAccount.trimmed().isEmpty())
        return QStringLiteral("\rAdaugati un cont bancar la butonul Administrare - Date facturare!");
    if (input.consumer.CNP.trimmed().isEmpty())
        return QStringLiteral(
            "\rConsumatorul NU are Cod fiscal!\rApasati Modifica consumator si completati-l!");
    // The category comes from the code and the amounts from the VAT setting: they must agree.
    if (NormalisedFiscalCode(s.CodFisc).startsWith(QLatin1String("RO")) != s.CuTVA)
        return QStringLiteral("\rCodul fiscal al unitatii nu corespunde cu setarea Platitor TVA!\rCorectati "
                              "la butonul Administrare!");
    // The XML gives the consumer the unit's county, so when that is Bucharest both towns must be
    // sectors, not just the unit's.
    if (s.JudISO() == Bucharest) {
        if (SectorCity(s.Localit).isEmpty())
            return BucharestCity + QStringLiteral("\rUnitatea: ") + s.Localit.trimmed();
        if (SectorCity(input.consumer.LOC).isEmpty())
            return BucharestCity + QStringLiteral("\rConsumatorul ") + input.consumer.NUMEP.trimmed() +
                   QStringLiteral(": ") + input.consumer.LOC.trimmed();
    }
    return {};
}

InvoiceLineStore EInvoiceLines(const EInvoiceInput &input)
{
    // UN/ECE unit codes: MTQ is the cubic metre and H87 the piece.
    const InvoiceUnits units{QStringLiteral("MTQ"), QStringLiteral("H87"), QStringLiteral("H87")};
    // The rate is that of the invoice's date, not today's. EInvoiceXml makes the same call for the
    // percent it prints, so the two must stay alike or the lines' VAT would not match the stated
    // rate.
    const frame::Money rate =
        frame::Money::fromLei(billing::InvoiceVatPercent(input.settings, input.invoice.DATAF));
    InvoiceLineStore store;
    for (const PricedLine &line : VatInvoiceLines(input.invoice.lines, input.settings, units))
        store.AddLine(line.Name, line.UnitCode, line.Quantity, line.UnitPriceWithVAT, rate);
    return store;
}

// An empty text means the totals agree closely enough. A difference is only a question, since the
// user may still choose to write the file.
QString EInvoiceTotalQuestion(const EInvoiceInput &input, const InvoiceLineStore &lines)
{
    const Totals totals = Sum(lines);
    const frame::Money payable = totals.value + totals.vat;
    const frame::Money total = billing::storedAmount(input.invoice.TOTAL);
    // Each line rounds its value and VAT to the cent, and a unit price of four decimals
    // multiplied by the quantity moves the value by up to half a ten-thousandth per unit.
    const double quantity = std::abs(input.invoice.lines.CONSUMA + input.invoice.lines.PIERDERE);
    // Counted in ten-thousandths: one cent per line, one cent more, and half a unit per unit of
    // quantity. Two lines and a quantity of 12 allow 200 + 100 + 6 = 306 units, about three cents.
    const std::int64_t tolerance =
        100LL * lines.count() + 100 + static_cast<std::int64_t>(quantity * 0.5 + 0.5);
    if (std::llabs(payable.units() - total.units()) <= tolerance)
        return {};
    return QStringLiteral("\rTotalul facturii electronice (%1 lei) difera de totalul facturii (%2 lei)!"
                          "\rTarifele s-au schimbat dupa emiterea facturii?\rScriem totusi fisierul?")
        .arg(Amount(payable), Amount(total));
}

// Builds the whole document in memory, so no file is touched here. The elements follow the fixed
// sequence of the UBL schema; a new one must go in its place in that sequence, not at the end.
QByteArray EInvoiceXml(const EInvoiceInput &input, const InvoiceLineStore &lines)
{
    const frame::AdminSettings &s = input.settings;
    const EInvoiceInvoice &inv = input.invoice;
    const EInvoiceConsumer &cons = input.consumer;
    const bool supplierVat = s.CuTVA;
    const int percent = billing::InvoiceVatPercent(s, inv.DATAF);
    const QString companyCode = NormalisedFiscalCode(s.CodFisc);
    const QString consumerCode = NormalisedFiscalCode(cons.CNP);
    // The customer gets a VAT identifier only when its code starts with RO and the supplier is a
    // VAT payer, because an invoice in category O must not carry one.
    const bool customerVat = supplierVat && consumerCode.startsWith(QLatin1String("RO"));
    const QString county = s.JudISO();
    const Totals totals = Sum(lines);

    QByteArray out;
    Writer w(&out);
    QXmlStreamWriter &x = w.xml();
    x.writeStartDocument(QStringLiteral("1.0"), true);
    w.start(QStringLiteral("Invoice"));
    // The prefixes are declared as plain attributes and element names are passed with the prefix
    // already in them, so a prefix used below has to be declared here by hand.
    x.writeAttribute(QStringLiteral("xmlns"), ublNamespace("Invoice-2"));
    x.writeAttribute(QStringLiteral("xmlns:cbc"), ublNamespace("CommonBasicComponents-2"));
    x.writeAttribute(QStringLiteral("xmlns:cac"), ublNamespace("CommonAggregateComponents-2"));
    x.writeAttribute(QStringLiteral("xmlns:ns4"), ublNamespace("CommonExtensionComponents-2"));
    x.writeAttribute(QStringLiteral("xmlns:xsi"),
                     QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    x.writeAttribute(
        QStringLiteral("xsi:schemaLocation"),
        ublNamespace("Invoice-2") +
            QStringLiteral(" http://docs.oasis-open.org/ubl/os-UBL-2.1/xsd/maindoc/UBL-Invoice-2.1.xsd"));

    w.text(QStringLiteral("cbc:CustomizationID"), Customization);
    w.text(QStringLiteral("cbc:ID"), inv.SERIEF.trimmed() + inv.NRF.trimmed(), QStringLiteral("BT-1"));
    w.text(QStringLiteral("cbc:IssueDate"), inv.DATAF.toString(QStringLiteral("yyyy-MM-dd")),
           QStringLiteral("BT-2"));
    // Due one calendar month later; addMonths falls back to the month's last day, so 31 January
    // gives 28 or 29 February.
    w.text(QStringLiteral("cbc:DueDate"), inv.DATAF.addMonths(1).toString(QStringLiteral("yyyy-MM-dd")),
           QStringLiteral("BT-9"));
    // 380 is the standard code of a commercial invoice.
    w.text(QStringLiteral("cbc:InvoiceTypeCode"), QStringLiteral("380"), QStringLiteral("BT-3"));
    w.text(QStringLiteral("cbc:Note"),
           QStringLiteral("Index vechi ") + IndexText(inv.IDX0) + QStringLiteral(", index nou:") +
               IndexText(inv.IDX1),
           QStringLiteral("BT-22"));
    w.text(QStringLiteral("cbc:DocumentCurrencyCode"), QStringLiteral("RON"), QStringLiteral("BT-5"));

    w.start(QStringLiteral("cac:AccountingSupplierParty"));
    w.start(QStringLiteral("cac:Party"));
    WriteParty(w, SupplierTerms, s.Adresa.trimmed(), City(s.Localit, county), county, companyCode,
               supplierVat, s.DenumSoc.trimmed());
    w.end(QStringLiteral("BG-4"));
    w.end();

    w.start(QStringLiteral("cac:AccountingCustomerParty"));
    w.start(QStringLiteral("cac:Party"));
    // A consumer without an address gets a fixed street, so that the street element is not empty.
    const QString street =
        cons.ADRESA.trimmed().isEmpty() ? QStringLiteral("str. Principala") : cons.ADRESA.trimmed();
    WriteParty(w, CustomerTerms, street, City(cons.LOC, county), county, consumerCode, customerVat,
               cons.NUMEP.trimmed());
    w.end(QStringLiteral("BG-7"));
    w.end();

    w.start(QStringLiteral("cac:PaymentMeans"));
    w.text(QStringLiteral("cbc:PaymentMeansCode"), QStringLiteral("53"));
    w.start(QStringLiteral("cac:PayeeFinancialAccount"));
    w.text(QStringLiteral("cbc:ID"), NormalisedFiscalCode(input.bankAccount));
    w.end();
    w.end();

    // One subtotal is enough, because all lines share the same category and rate.
    w.start(QStringLiteral("cac:TaxTotal"));
    w.money(QStringLiteral("cbc:TaxAmount"), totals.vat, QStringLiteral("BT-110"));
    w.start(QStringLiteral("cac:TaxSubtotal"));
    w.money(QStringLiteral("cbc:TaxableAmount"), totals.value);
    w.money(QStringLiteral("cbc:TaxAmount"), totals.vat);
    WriteCategory(w, QStringLiteral("cac:TaxCategory"), supplierVat, percent, true);
    w.end();
    w.end();

    // No allowances, charges or prepayments are written, so the sum of the lines is also the total
    // without VAT, and the total with VAT is the amount to pay.
    w.start(QStringLiteral("cac:LegalMonetaryTotal"));
    w.money(QStringLiteral("cbc:LineExtensionAmount"), totals.value, QStringLiteral("BT-106"));
    w.money(QStringLiteral("cbc:TaxExclusiveAmount"), totals.value, QStringLiteral("BT-109"));
    w.money(QStringLiteral("cbc:TaxInclusiveAmount"), totals.value + totals.vat, QStringLiteral("BT-112"));
    w.money(QStringLiteral("cbc:PayableAmount"), totals.value + totals.vat, QStringLiteral("BT-115"));
    w.end(QStringLiteral("BG-22"));

    for (int i = 1; i <= lines.count(); ++i) {
        const InvoiceLine &line = lines.line(i);
        w.start(QStringLiteral("cac:InvoiceLine"));
        w.text(QStringLiteral("cbc:ID"), QString::number(i), QStringLiteral("BT-126"));
        // Written directly because the quantity carries a unit instead of a currency and keeps
        // four decimals, where money() would round to two.
        x.writeStartElement(QStringLiteral("cbc:InvoicedQuantity"));
        x.writeAttribute(QStringLiteral("unitCode"), line.UnitCode);
        x.writeCharacters(Quantity(line.Quantity));
        w.end(QStringLiteral("BT-129 BT-130"));
        w.money(QStringLiteral("cbc:LineExtensionAmount"), line.Value, QStringLiteral("BT-131"));
        w.start(QStringLiteral("cac:Item"));
        w.text(QStringLiteral("cbc:Name"), line.Name, QStringLiteral("BT-153"));
        WriteCategory(w, QStringLiteral("cac:ClassifiedTaxCategory"), supplierVat, percent, false);
        w.end(QStringLiteral("BG-31"));
        w.start(QStringLiteral("cac:Price"));
        w.money(QStringLiteral("cbc:PriceAmount"), line.NetUnitPrice, QStringLiteral("BT-146"));
        w.end(QStringLiteral("BG-29"));
        w.end();
    }
    w.end();
    x.writeEndDocument();
    return out;
}

QString EInvoiceFileName(const EInvoiceInvoice &invoice)
{
    QString name = invoice.SERIEF.trimmed() + invoice.NRF.trimmed();
    // Replaces path separators, colons and control characters, so the name cannot point into
    // another folder: series "A/B" with number "12" gives "A_B12.xml". The number inside the XML
    // keeps its original form.
    for (QChar &c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u'_';
    return name + QStringLiteral(".xml");
}

// The error text is the result: XMLBClick takes an empty one as success.
QString WriteFileWhole(const QString &path, const QByteArray &data)
{
    QString error;
    platform::replaceFile(path, data, &error);
    return error;
}

bool EInvoiceButtonEnabled(bool invoiceSelected, bool consumerShown, const QString &consumerCode)
{
    // CheckCUI works on a copy, so the caller's text stays as it is. It comes last in the
    // condition and runs only when an invoice is selected and its consumer shown.
    QString code = consumerCode;
    return invoiceSelected && consumerShown && frame::CheckCUI(code);
}

// Returns true only after the file is written. A refusal or a failed write is reported through
// ui.error; when the user declines a question or gives no path, it returns false without a
// message.
bool XMLBClick(const EInvoiceInput &input, const EInvoiceUi &ui)
{
    const QString refusal = EInvoiceRefusal(input);
    if (!refusal.isEmpty()) {
        ui.error(refusal);
        return false;
    }
    const InvoiceLineStore lines = EInvoiceLines(input);
    const QString question = EInvoiceTotalQuestion(input, lines);
    if (!question.isEmpty() && !ui.askWarning(question))
        return false;
    const QString path = ui.savePath(EInvoiceFileName(input.invoice));
    if (path.isEmpty())
        return false;
    if (QFileInfo::exists(path) && !ui.askConfirmation(QStringLiteral("\rInlocuim fisierul existent?")))
        return false;
    // The XML is built only once all questions are answered, so a cancelled run leaves an existing
    // file untouched.
    const QString error = WriteFileWhole(path, EInvoiceXml(input, lines));
    if (!error.isEmpty()) {
        ui.error(QStringLiteral("\r") + error);
        return false;
    }
    ui.information(QStringLiteral("\rTerminat cu succes!"));
    return true;
}

} // namespace documents
