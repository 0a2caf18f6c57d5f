// Receipt fields and the RTF road of a single document.
#include "documents/printing/ReceiptPrint.h"

#include "billing/Rounding.h"
#include "documents/printing/Supplier.h"
#include "documents/rtf/TRTFReplace.h"
#include "frame/core/Checks.h"

#include <QDir>
#include <QFileInfo>

namespace documents {

using frame::Money;

namespace {

// The product is taken in floating point and rounded once, to four decimals, on its way back to
// Money.
Money times(Money ratio, Money amount)
{
    return billing::round4(billing::toReal(ratio) * billing::toReal(amount));
}

QString text(Money value)
{
    return QString::fromStdString(billing::formatMoney(value));
}

} // namespace

ReceiptShares SplitReceipt(const ReceiptRow &receipt, const ReceiptConsumer &consumer,
                           const frame::AdminSettings &settings)
{
    // Both conditions are needed. CANAL is trimmed but compared with case, so "da" does not count
    // as sewerage. The price floor also keeps the divisor below from being zero as long as the
    // water price is not negative.
    const bool sewerage =
        settings.PretUC > Money::fromUnits(1000) && consumer.CANAL.trimmed() == QStringLiteral("DA");
    // A ratio of 1 gives water the full amounts and leaves the sewerage shares at zero, so the
    // code below needs no separate case.
    Money ratio = Money::fromLei(1);
    if (sewerage) {
        const long double water = billing::toReal(settings.PretUApa);
        ratio = billing::round4(water / (water + billing::toReal(settings.PretUC)));
    }
    ReceiptShares shares;
    shares.waterCurrent = times(ratio, receipt.SUMA);
    shares.waterArrears = times(ratio, receipt.RESTANTA);
    // Sewerage is the remainder, not a second rounded product, so the two shares add up exactly to
    // the receipt's amount.
    shares.sewerCurrent = receipt.SUMA - shares.waterCurrent;
    shares.sewerArrears = receipt.RESTANTA - shares.waterArrears;
    // The sum decides, not the single shares: a current share of 20 with arrears of -20 gives 0
    // and no sewerage line.
    shares.sewerLine = shares.sewerCurrent + shares.sewerArrears > Money();
    return shares;
}

RtfFields ReceiptFields(const ReceiptRow &receipt, const ReceiptConsumer &consumer,
                        const frame::AdminSettings &settings)
{
    const ReceiptShares shares = SplitReceipt(receipt, consumer, settings);
    const Money total = receipt.RESTANTA + receipt.SUMA + receipt.PENAL;
    const QString code = consumer.CNP.trimmed();
    // A personal code has 13 digits; any other code is a firm's fiscal code.
    const QString cnp = code.size() == 13 ? code : QStringLiteral("-");
    // An empty code is neither kind, so both fields print "-".
    const QString cf = !code.isEmpty() && code.size() != 13 ? code : QStringLiteral("-");

    // [TR], [TC], [TM] and [TOTAL] carry the unsplit amounts, the fields ending in 1 the water
    // line. Penalties go wholly to that line, which is why [MAJ2] is a fixed dash. With SUMA 100,
    // PENAL 5, no arrears and a water share of 66.67, [TOTAL1] is 71.67 and [TOTAL2] 33.33,
    // together the [TOTAL] of 105. The amount in words is made from the same formatted text as
    // [TOTAL], so the two agree.
    RtfFields fields{
        {QStringLiteral("[SERIEC]"), receipt.SERIEC},
        {QStringLiteral("[NRC]"), receipt.NRC},
        {QStringLiteral("[PLATITOR]"), receipt.PLATITOR},
        {QStringLiteral("[DATA]"), receipt.DATAC.toString(QStringLiteral("dd.MM.yyyy"))},
        {QStringLiteral("[ROL]"), consumer.ROL},
        {QStringLiteral("[NUMEP]"), consumer.NUMEP},
        {QStringLiteral("[ADRESA]"), consumer.ADRESA},
        {QStringLiteral("[LOC]"), consumer.LOC},
        {QStringLiteral("[CNP]"), cnp},
        {QStringLiteral("[CF]"), cf},
        {QStringLiteral("[TR]"), text(receipt.RESTANTA)},
        {QStringLiteral("[TC]"), text(receipt.SUMA)},
        {QStringLiteral("[TM]"), text(receipt.PENAL)},
        {QStringLiteral("[TOTAL]"), text(total)},
        {QStringLiteral("[TOTALLIT]"), frame::AmountInWords(text(total))},
        {QStringLiteral("[LINIA1]"), settings.DenumApa},
        {QStringLiteral("[COD1]"), settings.CodApa},
        {QStringLiteral("[CURENT1]"), text(shares.waterCurrent)},
        {QStringLiteral("[REST1]"), text(shares.waterArrears)},
        {QStringLiteral("[MAJ1]"), text(receipt.PENAL)},
        {QStringLiteral("[TOTAL1]"), text(receipt.PENAL + shares.waterCurrent + shares.waterArrears)},
        {QStringLiteral("[MAJ2]"), QStringLiteral(" - ")},
    };
    // Both branches add the same five names, so the template's second line gets its values, if
    // only blanks and dashes, whether or not there is sewerage. A field added to one branch
    // belongs in the other too.
    if (shares.sewerLine) {
        fields.insert(fields.end(),
                      {{QStringLiteral("[LINIA2]"), settings.DenumCanal},
                       {QStringLiteral("[COD2]"), settings.CodCanal},
                       {QStringLiteral("[CURENT2]"), text(shares.sewerCurrent)},
                       {QStringLiteral("[REST2]"), text(shares.sewerArrears)},
                       {QStringLiteral("[TOTAL2]"), text(shares.sewerCurrent + shares.sewerArrears)}});
    } else {
        fields.insert(fields.end(), {{QStringLiteral("[LINIA2]"), QStringLiteral(" - ")},
                                     {QStringLiteral("[COD2]"), QStringLiteral(" - ")},
                                     {QStringLiteral("[CURENT2]"), QStringLiteral(" ")},
                                     {QStringLiteral("[REST2]"), QStringLiteral(" ")},
                                     {QStringLiteral("[TOTAL2]"), QStringLiteral(" ")}});
    }
    // The settings alone hold no account, so the account and bank fields print the placeholder
    // here.
    for (auto &field : SupplierRtfFields(SupplierOf(settings)))
        fields.push_back(std::move(field));
    return fields;
}

QString MissingTemplateMessage(const QString &templatePath)
{
    return QStringLiteral("\rNu gasesc modelul ") + QFileInfo(templatePath).fileName() + QStringLiteral("!");
}

QString BeginRtfDocument(TRTFReplace &rtf)
{
    if (rtf.BeginDocument())
        return {};
    // An output that cannot be created is the folder's fault, not the template's.
    if (rtf.OutputFailed())
        return QStringLiteral("\r") + rtf.LastError();
    return QStringLiteral("\rModelul ") + QFileInfo(rtf.RTFSursa).fileName() +
           QStringLiteral(" nu poate fi folosit:\r") + rtf.LastError();
}

RtfPrint PrintRtf(const QString &templatePath, const QString &outputBase, const RtfFields &fields)
{
    // Tested before a destination name is sought, so a missing template gets its own message and
    // not one about the folder.
    if (!QFileInfo::exists(templatePath))
        return {{}, MissingTemplateMessage(templatePath)};
    TRTFReplace rtf;
    rtf.RTFSursa = templatePath;
    // Chooses rtf.RTFDest, which BeginRtfDocument needs set and which is returned as the path at
    // the end.
    if (!rtf.FindFreeDestName(outputBase))
        return {{},
                QStringLiteral("\rNu pot scrie in ") +
                    QDir::toNativeSeparators(QFileInfo(outputBase).path()) + QStringLiteral("!")};
    const QString message = BeginRtfDocument(rtf);
    if (!message.isEmpty())
        return {{}, message};
    // The fields go in after the document has begun and before MergeRecords, which writes the
    // single copy of the body from them.
    for (const auto &[name, value] : fields)
        rtf.AddField(name, value);
    rtf.MergeRecords(1);
    // The path is handed out only once finishing has succeeded; until then a failure returns just
    // the message.
    if (!rtf.FinishDocument())
        return {{}, QStringLiteral("\r") + rtf.LastError()};
    return {rtf.RTFDest, {}};
}

RtfPrint PrintReceipt(const QString &dataFolder, const QString &programFolder, const ReceiptRow &receipt,
                      const ReceiptConsumer &consumer, const frame::AdminSettings &settings)
{
    // Repeated here for callers that do not come through PrintStoredReceipt. Blanks and case are
    // ignored, so " o" is refused too.
    if (receipt.TIP.trimmed().toUpper() == QStringLiteral("O"))
        return {{}, QStringLiteral("\rNu puteti lista Ordine de Plata!")};
    return PrintRtf(dataFolder + QStringLiteral("/ModelChitanta2.rtf"),
                    programFolder + QStringLiteral("/Chit"), ReceiptFields(receipt, consumer, settings));
}

} // namespace documents
