// The period reports of the accountant: the register of billed water, and the
// synthetic and analytic balances.
#pragma once

#include "frame/core/Money.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class Database;
class Statement;
}

namespace documents {

struct BordereauRow
{
    double CONSUMA = 0;
    double PIERDERE = 0;
    frame::Money PRET; // the water value: PRETUA x (CONSUMA + PIERDERE)
    double NRLUNI = 0;
    QString SERIEF;
    std::int64_t NRF = 0;
    QDate DATAF;
    QString NUMEP;
    QString CNP;
    QString CANAL;
};

// The invoices from `from` through `to` by date and number, of one locality
// (as stored) or, with an empty one, of all.
std::vector<BordereauRow> WaterBordereau(platform::Database &db, QDate from, QDate to,
                                         const QString &locality);
// The same rows one at a time, for a period too long to hold them all (ten years of a large
// office).
class WaterBordereauReader
{
public:
    WaterBordereauReader(platform::Database &db, QDate from, QDate to, const QString &locality);
    ~WaterBordereauReader();
    WaterBordereauReader(const WaterBordereauReader &) = delete;
    WaterBordereauReader &operator=(const WaterBordereauReader &) = delete;
    // The next row; false past the last.
    bool next(BordereauRow &row);

private:
    std::unique_ptr<platform::Statement> m_st;
};
// How many rows WaterBordereau gives, counted without reading them; past atMost, when given, the
// count stops (as CountReceipts).
std::int64_t CountWaterBordereau(platform::Database &db, QDate from, QDate to, const QString &locality,
                                 std::int64_t atMost = -1);
// Whether those rows are no more than atMost, told at once whenever they are (as ReceiptsFit).
bool WaterBordereauFits(platform::Database &db, QDate from, QDate to, const QString &locality,
                        std::int64_t atMost);

// The synthetic balance's five figures, each to 0.01.
struct SyntheticFigures
{
    frame::Money SOLD0; // opening balances + invoices - receipts before the period
    frame::Money TFACT; // invoiced in the period
    frame::Money TCHIT; // collected in the period, penalties left out
    frame::Money PENI;  // penalties collected in the period
    frame::Money TALTE; // other cash income of the period
};

// Invoices and receipts of consumers no longer on record count too.
SyntheticFigures SyntheticBalance(platform::Database &db, QDate from, QDate to);

struct AnalyticRow
{
    std::int64_t IDOM = 0;
    QString NUMEP;
    QString CNP;
    frame::Money SOLDI; // balance before the period
    frame::Money FACT1; // invoiced in the period
    frame::Money CHIT1; // collected in the period, penalties left out
};

// One row per consumer on record, by name.
std::vector<AnalyticRow> AnalyticBalance(platform::Database &db, QDate from, QDate to);

// "perioada dd.MM.yyyy - dd.MM.yyyy".
QString PeriodText(QDate from, QDate to);

} // namespace documents
