// Supplier invoices: the VAT split of a total, a known supplier's data, the dialog's checks and
// the writes of Furniz.
#pragma once

#include "billing/Rounding.h"

#include <QDate>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace platform {
class Database;
}
namespace frame {
class SettingsStore;
}

namespace billing {

// The rate proposed for an invoice of a new supplier: the standard rate in force at its date
// (the rates a supplier invoice may carry are SupplierVatPercents of the VAT table).
int SupplierStandardVatRate(QDate date);

struct VatSplit
{
    Money base; // to the ban
    Money vat;  // total - base
};

// base = total / (1 + rate/100) to the ban, half away from zero, so that a negative total splits
// as the positive one with the sign turned (-119 at 19% is -100.00 and -19.00).
VatSplit SplitVat(Money total, int ratePercent);

struct SupplierInvoice
{
    std::int64_t IDFF = 0; // 0 for a new invoice
    std::string SERIEF;
    std::int64_t NRF = 0;
    QDate DATAF;
    std::string NUME, CUI, ADRESA, OBS;
    Money BAZA, TVA, TOTAL;
    std::optional<int> TVAP = 19; // none: no rate chosen, which is refused
};

// The list model's statement: the invoices of the period set by SetSupplierPeriod, ordered by
// a column title's field (by date and name when the field is not one of the list's).
void SetSupplierPeriod(platform::Database &db, QDate first, QDate last);
std::string SupplierListSql(const std::string &sortField = std::string());

// What a known supplier's name fills in: the first stored row of that exact name.
struct KnownSupplier
{
    std::string CUI, ADRESA;
    int TVAP = 19;
};
std::optional<KnownSupplier> FindSupplier(platform::Database &db, const std::string &name);

enum class SupplierField {
    SerieF,
    DataF,
    Nume,
    CUI,
    Adresa,
    TVAP,
    Total,
    Obs,
};

struct SupplierProblem
{
    SupplierField field;
    std::string text;
};

class SupplierRefused : public std::runtime_error
{
public:
    explicit SupplierRefused(SupplierProblem problem);
    const SupplierProblem &problem() const { return m_problem; }

private:
    SupplierProblem m_problem;
};

// The dialog's checks in order; texts collapsed in place. The fiscal code is stored as typed.
std::optional<SupplierProblem> CheckSupplierInvoice(SupplierInvoice &inv);

// Checked, then written in one transaction. Add returns the new IDFF.
std::int64_t AddSupplierInvoice(platform::Database &db, frame::SettingsStore &store, SupplierInvoice inv);
void ChangeSupplierInvoice(platform::Database &db, SupplierInvoice inv);
void DeleteSupplierInvoice(platform::Database &db, std::int64_t idff);

} // namespace billing
