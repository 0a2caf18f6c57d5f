// The lines of a printed VAT invoice and of an e-invoice, derived again from the
// stored invoice row and the tariff settings as they stand at print time.
#pragma once

#include "frame/core/AdminSettings.h"
#include "frame/core/Money.h"

#include <QString>

#include <optional>
#include <utility>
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

// One part of the water billed: the single line, a consumption step, or the
// per-person allowance and what lies above it.
struct WaterPart
{
    enum class Kind { Single, Step, Above, WithinAllowance, AboveAllowance };
    Kind kind;
    std::size_t step; // for Step, 0 to 2: the limit Prag[step] and the price Pret[step]
    double quantity;  // the months' quantity
    double price;     // unit price with VAT
};

// The water parts by the tariff mode; with no months, the fixed price or no mode
// stored, the single line at PRETUA.
std::vector<WaterPart> WaterParts(const InvoiceRowForLines &row, const frame::AdminSettings &settings);

// The sewerage line, when PRETUC is above 0.1: its quantity by the sewerage mode
// (the months, the m3 billed, the persons, or the share of the consumption).
std::optional<PricedLine> SewerageLine(const InvoiceRowForLines &row, const frame::AdminSettings &settings,
                                       const InvoiceUnits &units = {});

// At most six lines: the water (one line, the consumption steps or the per-person
// allowance), the sewerage when PRETUC is above 0.1, and the subscription.
std::vector<PricedLine> VatInvoiceLines(const InvoiceRowForLines &row, const frame::AdminSettings &settings,
                                        const InvoiceUnits &units = {});

// The RTF invoice's line fields "[N1]" .. "[VAL8]": the lines in order, values as
// price times quantity, "0.00"; the lines after the last blanked with " " up to 8.
std::vector<std::pair<QString, QString>> RtfInvoiceLineFields(const InvoiceRowForLines &row,
                                                              const frame::AdminSettings &settings);

} // namespace documents
