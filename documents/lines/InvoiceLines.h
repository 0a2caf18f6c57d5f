// The lines of a printed VAT invoice and of an e-invoice, derived again from the
// stored invoice row and the tariff settings as they stand at print time.
#pragma once

#include "frame/core/AdminSettings.h"
#include "frame/core/Money.h"

#include <QString>

#include <vector>

namespace documents {

// The columns of an invoice row (and its consumer's NRPERS) the lines come from.
struct InvoiceRowForLines
{
    double CONSUMA = 0;
    double PIERDERE = 0;
    double PRETUA = 0;
    double PRETUC = 0;
    double ABONAMENT = 0;
    double NRLUNI = 0;
    double NRPERS = 0; // the consumer's persons
};

// The unit codes the lines carry: the printed invoice's words, or the e-invoice's codes.
struct InvoiceUnits
{
    QString CubicMetre = QStringLiteral("mc");
    QString Month = QStringLiteral("luna");
    QString Person = QStringLiteral("pers");
};

struct PricedLine
{
    QString Name;
    QString UnitCode;
    frame::Money Quantity;         // to four decimals
    frame::Money UnitPriceWithVAT; // to four decimals
};

// At most six lines: the water (one line, the consumption steps or the per-person
// allowance), the sewerage when PRETUC is above 0.1, and the subscription.
std::vector<PricedLine> VatInvoiceLines(const InvoiceRowForLines &row, const frame::AdminSettings &settings,
                                        const InvoiceUnits &units = {});

} // namespace documents
