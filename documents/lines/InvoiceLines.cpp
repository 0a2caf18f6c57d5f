// The invoice lines of the VAT invoice: water by the tariff mode, sewerage by its
// mode, and the subscription, with the monthly quantities multiplied back by the months.
#include "documents/lines/InvoiceLines.h"

#include "billing/Rounding.h"

#include <array>

namespace documents {

namespace {

double lei(frame::Money value)
{
    return billing::toDouble(value);
}

PricedLine priced(const QString &name, const QString &unit, double quantity, double price)
{
    return {name, unit, billing::round4(quantity), billing::round4(price)};
}

void add(std::vector<PricedLine> &lines, const QString &name, const QString &unit, double quantity,
         double price)
{
    lines.push_back(priced(name, unit, quantity, price));
}

// A step limit (or the allowance per person) as the administration shows it: "5.50" stays "5.50".
QString limitText(const frame::AdminSettings &settings, std::size_t step)
{
    return frame::StoredStepText(settings.PragText[step], settings.Prag[step]);
}

QString allowanceText(const frame::AdminSettings &settings)
{
    return frame::StoredStepText(settings.OmText[0], settings.Om[0]);
}

// The name of a water part; `upTo` is " pana in " on the VAT invoice, " pana la " on the RTF one.
QString waterName(const WaterPart &part, const frame::AdminSettings &settings, const QString &upTo)
{
    const QString &water = settings.DenumApa;
    switch (part.kind) {
    case WaterPart::Kind::Single: return water;
    case WaterPart::Kind::Step: return water + upTo + limitText(settings, part.step) + QStringLiteral(" mc");
    case WaterPart::Kind::Above:
        return water + QStringLiteral(" peste ") + limitText(settings, 2) + QStringLiteral(" mc");
    case WaterPart::Kind::WithinAllowance:
        return water + upTo + allowanceText(settings) + QStringLiteral(" mc/pers");
    case WaterPart::Kind::AboveAllowance:
        return water + QStringLiteral(" peste ") + allowanceText(settings) + QStringLiteral(" mc/pers");
    }
    return water;
}

} // namespace

std::vector<WaterPart> WaterParts(const InvoiceRowForLines &row, const frame::AdminSettings &settings)
{
    using Kind = WaterPart::Kind;
    std::vector<WaterPart> parts;
    const double q = row.CONSUMA + row.PIERDERE;
    const double months = row.NRLUNI;

    if (months != 0 && settings.ModTarifApa == frame::TariffMode::Variabil) {
        double m = q / months;
        double below = 0;
        for (std::size_t step = 0; step < 3; ++step) {
            // Step 1 is always printed, even for no consumption.
            if (step > 0 && !(m > 0))
                return parts;
            const double width = lei(settings.Prag[step]) - below;
            const double x = m >= width ? width : m;
            m -= x;
            parts.push_back({Kind::Step, step, x * months, lei(settings.Pret[step])});
            below = lei(settings.Prag[step]);
        }
        if (m > 0)
            parts.push_back({Kind::Above, 3, m * months, lei(settings.Pret[3])});
    } else if (months != 0 && settings.ModTarifApa == frame::TariffMode::DupaOm) {
        double m = q / months;
        const double allowance = lei(settings.Om[0]) * row.NRPERS;
        const double x = allowance >= m ? m : allowance;
        parts.push_back({Kind::WithinAllowance, 0, x * months, lei(settings.Om[1])});
        m -= x;
        if (m > 0)
            parts.push_back({Kind::AboveAllowance, 0, m * months, lei(settings.Om[2])});
    } else {
        // No months (invoices from before the months column), the fixed price, or no mode stored.
        parts.push_back({Kind::Single, 0, q, row.PRETUA});
    }
    return parts;
}

std::optional<PricedLine> SewerageLine(const InvoiceRowForLines &row, const frame::AdminSettings &settings,
                                       const InvoiceUnits &units)
{
    // A sewerage price of a tenth of a leu or less is taken as none on the VAT invoice.
    if (!(row.PRETUC > 0.1))
        return std::nullopt;
    const QString &name = settings.DenumCanal;
    const double months = row.NRLUNI;
    switch (settings.Canal) {
    case frame::SewerMode::Fix:
        // Invoices from before the months column hold 0 months: one line of the whole price.
        if (months == 0)
            return priced(name, units.Month, 1, row.PRETUC);
        return priced(name, units.Month, months, row.PRETUC / months);
    case frame::SewerMode::Mc: return priced(name, units.CubicMetre, row.CONSUMA + row.PIERDERE, row.PRETUC);
    case frame::SewerMode::Pers: return priced(name, units.Person, row.NRPERS, row.PRETUC);
    case frame::SewerMode::Proc:
        // Losses are not part of the sewered water.
        return priced(name, units.CubicMetre, row.CONSUMA * settings.ProcVal / 100.0, row.PRETUC);
    }
    return std::nullopt;
}

std::vector<PricedLine> VatInvoiceLines(const InvoiceRowForLines &row, const frame::AdminSettings &settings,
                                        const InvoiceUnits &units)
{
    std::vector<PricedLine> lines;
    for (const WaterPart &part : WaterParts(row, settings))
        add(lines, waterName(part, settings, QStringLiteral(" pana in ")), units.CubicMetre, part.quantity,
            part.price);
    if (auto sewerage = SewerageLine(row, settings, units))
        lines.push_back(std::move(*sewerage));
    const double months = row.NRLUNI;
    if (row.ABONAMENT * months != 0)
        add(lines, settings.AbonamentNume, units.Month, months, row.ABONAMENT / months);
    return lines;
}

namespace {

// The six field names of each of the eight lines, "[N1]" to "[VAL8]", made once: every invoice of
// a period asks for them.
enum class LineField { Number, Name, Quantity, Unit, Price, Value };
const QString &lineFieldName(LineField field, int line)
{
    static const std::array<std::array<QString, 6>, 9> names = [] {
        std::array<std::array<QString, 6>, 9> made;
        const char *stems[] = {"[N", "[DEN", "[CANT", "[U", "[PRET", "[VAL"};
        for (int i = 1; i <= 8; ++i)
            for (int f = 0; f < 6; ++f)
                made[static_cast<std::size_t>(i)][static_cast<std::size_t>(f)] =
                    QLatin1String(stems[f]) + QString::number(i) + u']';
        return made;
    }();
    return names[static_cast<std::size_t>(line)][static_cast<std::size_t>(field)];
}

} // namespace

std::vector<std::pair<QString, QString>> RtfInvoiceLineFields(const InvoiceRowForLines &row,
                                                              const frame::AdminSettings &settings)
{
    using Text = QString;
    const auto money = [](double value) { return Text::fromStdString(billing::formatMoney(value)); };
    const auto whole = [](double value) { return Text::number(static_cast<long long>(value)); };
    std::vector<std::pair<Text, Text>> fields;
    fields.reserve(8 * 6);
    int line = 0;
    // A line's six fields; an empty unit or number leaves that field to the template.
    const auto addLine = [&](const Text &name, const Text &unit, const Text &quantity, double price,
                             double value) {
        ++line;
        fields.push_back({lineFieldName(LineField::Number, line), Text::number(line) + u'.'});
        fields.push_back({lineFieldName(LineField::Name, line), name});
        fields.push_back({lineFieldName(LineField::Quantity, line), quantity});
        fields.push_back({lineFieldName(LineField::Unit, line), unit});
        fields.push_back({lineFieldName(LineField::Price, line), money(price)});
        fields.push_back({lineFieldName(LineField::Value, line), money(value)});
    };

    for (const WaterPart &part : WaterParts(row, settings)) {
        if (part.kind == WaterPart::Kind::Single) {
            // The fixed-price line's number and unit stand in the template.
            ++line;
            fields.push_back({QStringLiteral("[DEN1]"), settings.DenumApa});
            fields.push_back({QStringLiteral("[CANT1]"), money(part.quantity)});
            fields.push_back({QStringLiteral("[PRET1]"), money(part.price)});
            fields.push_back({QStringLiteral("[VAL1]"), money(part.quantity * part.price)});
            continue;
        }
        Text name = waterName(part, settings, QStringLiteral(" pana la "));
        // A third step without a real upper limit reads as "above the second".
        if (part.kind == WaterPart::Kind::Step && part.step == 2 &&
            settings.Prag[2] >= frame::Money::fromLei(9000))
            name = settings.DenumApa + QStringLiteral(" peste ") + limitText(settings, 1) +
                   QStringLiteral(" mc");
        addLine(name, QStringLiteral("mc"), money(part.quantity), part.price, part.quantity * part.price);
    }

    if (row.PRETUC > 0) {
        const Text &name = settings.DenumCanal;
        const double q = row.CONSUMA + row.PIERDERE;
        switch (settings.Canal) {
        case frame::SewerMode::Fix:
            addLine(name, QStringLiteral("-"), QStringLiteral("1"), row.PRETUC, row.PRETUC);
            break;
        case frame::SewerMode::Mc:
            addLine(name, QStringLiteral("mc"), money(q), row.PRETUC, q * row.PRETUC);
            break;
        case frame::SewerMode::Pers:
            addLine(name, QStringLiteral("pers"), whole(row.NRPERS), row.PRETUC, row.NRPERS * row.PRETUC);
            break;
        case frame::SewerMode::Proc: {
            const double s = row.CONSUMA * settings.ProcVal / 100.0;
            addLine(name, QStringLiteral("mc"), money(s), row.PRETUC, s * row.PRETUC);
            break;
        }
        }
    }
    if (row.ABONAMENT != 0)
        addLine(settings.AbonamentNume, QStringLiteral("luna"), whole(row.NRLUNI), lei(settings.AbVal),
                row.ABONAMENT);

    const Text blank = QStringLiteral(" ");
    for (int i = line + 1; i <= 8; ++i)
        for (LineField field : {LineField::Number, LineField::Name, LineField::Quantity, LineField::Unit,
                                LineField::Price, LineField::Value})
            fields.push_back({lineFieldName(field, i), blank});
    return fields;
}

} // namespace documents
