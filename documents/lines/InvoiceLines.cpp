// The invoice lines of the VAT invoice: water by the tariff mode, sewerage by its
// mode, and the subscription, with the monthly quantities multiplied back by the months.
#include "documents/lines/InvoiceLines.h"

#include "billing/Rounding.h"

namespace documents {

namespace {

double lei(frame::Money value)
{
    return billing::toDouble(value);
}

void add(std::vector<PricedLine> &lines, const QString &name, const QString &unit, double quantity,
         double price)
{
    lines.push_back({name, unit, billing::round4(quantity), billing::round4(price)});
}

void addWaterLines(std::vector<PricedLine> &lines, const InvoiceRowForLines &row,
                   const frame::AdminSettings &settings, const InvoiceUnits &units)
{
    const double q = row.CONSUMA + row.PIERDERE;
    const double months = row.NRLUNI;
    const QString &water = settings.DenumApa;

    if (months != 0 && settings.ModTarifApa == frame::TariffMode::Variabil) {
        double m = q / months;
        double below = 0;
        for (std::size_t step = 0; step < 3; ++step) {
            // Step 1 is always printed, even for no consumption.
            if (step > 0 && !(m > 0))
                return;
            const double width = lei(settings.Prag[step]) - below;
            const double x = m >= width ? width : m;
            m -= x;
            add(lines,
                water + QStringLiteral(" pana in ") + settings.Prag[step].toText() + QStringLiteral(" mc"),
                units.CubicMetre, x * months, lei(settings.Pret[step]));
            below = lei(settings.Prag[step]);
        }
        if (m > 0)
            add(lines, water + QStringLiteral(" peste ") + settings.Prag[2].toText() + QStringLiteral(" mc"),
                units.CubicMetre, m * months, lei(settings.Pret[3]));
    } else if (months != 0 && settings.ModTarifApa == frame::TariffMode::DupaOm) {
        double m = q / months;
        const double allowance = lei(settings.Om[0]) * row.NRPERS;
        const double x = allowance >= m ? m : allowance;
        const QString om = settings.Om[0].toText();
        add(lines, water + QStringLiteral(" pana in ") + om + QStringLiteral(" mc/pers"), units.CubicMetre,
            x * months, lei(settings.Om[1]));
        m -= x;
        if (m > 0)
            add(lines, water + QStringLiteral(" peste ") + om + QStringLiteral(" mc/pers"), units.CubicMetre,
                m * months, lei(settings.Om[2]));
    } else {
        // No months (invoices from before the months column), the fixed price, or no mode stored.
        add(lines, water, units.CubicMetre, q, row.PRETUA);
    }
}

} // namespace

std::vector<PricedLine> VatInvoiceLines(const InvoiceRowForLines &row, const frame::AdminSettings &settings,
                                        const InvoiceUnits &units)
{
    std::vector<PricedLine> lines;
    addWaterLines(lines, row, settings, units);
    const double months = row.NRLUNI;

    // A sewerage price of a tenth of a leu or less is taken as none on the VAT invoice.
    if (row.PRETUC > 0.1) {
        const QString &name = settings.DenumCanal;
        switch (settings.Canal) {
        case frame::SewerMode::Fix:
            // Invoices from before the months column hold 0 months: one line of the whole price.
            if (months == 0)
                add(lines, name, units.Month, 1, row.PRETUC);
            else
                add(lines, name, units.Month, months, row.PRETUC / months);
            break;
        case frame::SewerMode::Mc:
            add(lines, name, units.CubicMetre, row.CONSUMA + row.PIERDERE, row.PRETUC);
            break;
        case frame::SewerMode::Pers: add(lines, name, units.Person, row.NRPERS, row.PRETUC); break;
        case frame::SewerMode::Proc:
            // Losses are not part of the sewered water.
            add(lines, name, units.CubicMetre, row.CONSUMA * settings.ProcVal / 100.0, row.PRETUC);
            break;
        }
    }
    if (row.ABONAMENT * months != 0)
        add(lines, settings.AbonamentNume, units.Month, months, row.ABONAMENT / months);
    return lines;
}

} // namespace documents
