// The declaration 394 as a document model: the period's sales and purchases in
// whole lei, summed and listed per partner. No files and no widgets here; the
// XML writer and the dialog sit on top.
#pragma once

#include "frame/core/Money.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace platform {
class Database;
}

namespace d394 {

// The declaration's schema in force, of 17.09.2025: the default namespace of its root.
inline constexpr const char *kNamespace = "mfp:anaf:dgti:d394:declaratie:v5";
// The rates that get a rezumat2 element, in document order. The layout takes five at most:
// 20 % and 24 % ended before 2017, and the dialog offers only this year and the one before.
inline constexpr int kSummaryRates[] = {9, 19, 5, 21, 11};
// serieFacturi tip 1: the range the series is allotted.
inline constexpr const char *kSeriesFirst = "1";
inline constexpr const char *kSeriesLast = "1000000";

// One row of the sales journal (one invoice of the period), columns as the
// journal's LFact holds them, and the rate its VAT was worked out at.
struct SalesRow
{
    QString SERIEF;
    std::int64_t NRF = 0;
    QDate DATAF;
    QString NUMEP;
    QString CNP;
    frame::Money TOTAL;
    frame::Money BAZA;
    frame::Money TVA;
    int cota = 0; // VAT percent: the reduced rate in force on DATAF
};

// One supplier, code and VAT rate of the period: its invoices summed.
struct SupplierRow
{
    std::int64_t NRFACT = 0; // the group's number of supplier invoices
    QString NUME;
    QString CUI;
    frame::Money BAZA;
    frame::Money TVA;
    int TVAP = 0; // VAT percent
};

// The period's supplier invoices with a VAT rate above 0, grouped by name, code
// and rate, in that order. Throws platform::SqlError when Furniz cannot be read.
std::vector<SupplierRow> ReadSupplierRows(platform::Database &db, const QDate &from, const QDate &to);

// What the dialog gathers, as the document writes it.
struct Declarant
{
    QString Luna;     // "01".."12": the period's last month
    QString An;       // four-digit year
    QString Tip_D394; // "L", "T", "S" or "A"
    QString CUI;
    QString Caen;
    QString Den;
    QString Adresa;
    QString Telefon;
    QString DenR;
    QString Functie_reprez;
    QString adresaR;
    bool tip_intocmit = false; // the preparer is a legal person
    QString den_intocmit;
    QString cif_intocmit;
    QString calitate_intocmit;
};

using Attributes = std::vector<std::pair<QString, QString>>;

struct Element
{
    QString name;
    Attributes attributes;
};

// Whole-lei working figures, kept beside the document for the tests and the bench.
struct Totals
{
    std::int64_t BAZAL = 0; // every rate
    std::int64_t TVAL = 0;
    std::int64_t NRX = 0;          // sales invoices of the period
    std::int64_t purchaseRows = 0; // supplier groups
    std::int64_t NRIN = 0;         // supplier invoices
    std::int64_t purchaseBase = 0;
    std::int64_t totalPlata_A = 0;
};

struct Document
{
    Attributes root; // after xmlns, which the writer puts first
    std::vector<Element> children;
    Totals totals;
};

// A sale in whole lei: the base rounded, the VAT what is left of the rounded gross.
struct WholeLei
{
    std::int64_t baza = 0;
    std::int64_t tva = 0;
};
WholeLei SaleInWholeLei(frame::Money baza, frame::Money tva);
// A supplier group in whole lei: the base taken back out of the gross at the group's rate.
WholeLei PurchaseInWholeLei(frame::Money baza, frame::Money tva, int tvap);

Document ComputeD394(const std::vector<SalesRow> &sales, const std::vector<SupplierRow> &suppliers,
                     const Declarant &declarant);

} // namespace d394
