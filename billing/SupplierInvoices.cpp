// Supplier invoices: VAT split, checks and writes.
#include "billing/SupplierInvoices.h"

#include "billing/ListParameters.h"
#include "billing/TextChecks.h"
#include "billing/VatRates.h"
#include "controls/DateTyping.h"
#include "frame/core/Checks.h"
#include "frame/core/SettingsStore.h"
#include "platform/sql/Database.h"

namespace billing {

namespace {

// Units of money per ban.
constexpr std::int64_t UnitsPerBan = 100;

// The order here is the order of values() and of the SET list in ChangeSupplierInvoice; a column
// added or moved must change in all three, and in the placeholders.
const char *const Columns = "SERIEF, NRF, DATAF, NUME, CUI, ADRESA, BAZA, TVA, TVAP, TOTAL, OBS";

// The row to bind, without IDFF, which the insert needs first and the update last. A missing rate
// would become 0 here, but CheckSupplierInvoice refuses it before either write.
std::vector<platform::Value> values(const SupplierInvoice &inv)
{
    return {inv.SERIEF,
            inv.NRF,
            inv.DATAF.toString(Qt::ISODate).toStdString(),
            inv.NUME,
            inv.CUI,
            inv.ADRESA,
            toDouble(inv.BAZA),
            toDouble(inv.TVA),
            std::int64_t(inv.TVAP.value_or(0)),
            toDouble(inv.TOTAL),
            inv.OBS};
}

} // namespace

// Must run on the same connection before the list is read, since SupplierListSql takes its two
// bounds from these parameters. Both days belong to the period, and ISO text compares in date
// order.
void SetSupplierPeriod(platform::Database &db, QDate first, QDate last)
{
    SetListParameter(db, "FURNIZ0", first.toString(Qt::ISODate).toStdString());
    SetListParameter(db, "FURNIZ1", last.toString(Qt::ISODate).toStdString());
}

std::string SupplierListSql(const std::string &sortField)
{
    // The field goes into the SQL as text, so it is used only when it equals a listed column; an
    // empty or unknown one keeps this default. IDFF is added last, so that rows with equal keys
    // keep a fixed order.
    std::string order = "DATAF, NUME";
    for (const char *field :
         {"SERIEF", "NRF", "DATAF", "NUME", "CUI", "ADRESA", "BAZA", "TVA", "TVAP", "TOTAL", "OBS"})
        if (sortField == field)
            order = sortField;
    return std::string("SELECT IDFF, ") + Columns + " FROM Furniz WHERE DATAF>=" + ListParameter("FURNIZ0") +
           " AND DATAF<=" + ListParameter("FURNIZ1") + " ORDER BY " + order + ", IDFF";
}

int SupplierStandardVatRate(QDate date)
{
    // A date not yet typed proposes today's rate: the invoice is most likely a recent one.
    return VatRatesOn(date.isValid() ? date : VatRateTable().back().from).standard;
}

VatSplit SplitVat(Money total, int ratePercent)
{
    // bani = total / (1 + p/100) in bani = units / (100 + p), exactly, then half away from zero.
    const std::int64_t divisor = 100 + ratePercent;
    const std::int64_t units = total.units();
    const std::int64_t magnitude = units < 0 ? -units : units;
    // Adding half the divisor before the integer division, with both sides doubled to stay whole,
    // rounds half up on the magnitude. For 100.00 at 19%: 1000000 units, divisor 119, (2000000 +
    // 119) / 238 = 8403 bani, so the base is 84.03.
    std::int64_t bani = (2 * magnitude + divisor) / (2 * divisor);
    if (units < 0)
        bani = -bani;
    VatSplit split;
    split.base = Money::fromUnits(bani * UnitsPerBan);
    // The VAT is the remainder and not a second rounding, so base and VAT add up to the total
    // exactly: 100.00 - 84.03 = 15.97.
    split.vat = total - split.base;
    return split;
}

std::optional<KnownSupplier> FindSupplier(platform::Database &db, const std::string &name)
{
    platform::Statement st = db.prepare("SELECT CUI, ADRESA, TVAP FROM Furniz WHERE NUME=? LIMIT 1");
    st.bind(1, name);
    // No row of that name means a new supplier; otherwise the rate comes from the stored row, not
    // from the default of KnownSupplier.
    if (!st.step())
        return std::nullopt;
    return KnownSupplier{st.toText(0), st.toText(1), static_cast<int>(st.toInt(2))};
}

// The base class copies the text before the problem is moved into the member, because bases are
// initialized first.
SupplierRefused::SupplierRefused(SupplierProblem problem)
    : std::runtime_error(problem.text), m_problem(std::move(problem))
{
}

std::optional<SupplierProblem> CheckSupplierInvoice(SupplierInvoice &inv)
{
    // Collapsed before the checks, so that TextProblem judges the text as it will be stored. The
    // first problem found ends the checks, and texts already collapsed stay so in the caller's
    // invoice.
    CollapseInPlace(inv.SERIEF);
    CollapseInPlace(inv.NUME);
    CollapseInPlace(inv.OBS);
    if (auto p = TextProblem(inv.SERIEF, 24))
        return SupplierProblem{SupplierField::SerieF, *p};
    if (!controls::dateInRange(inv.DATAF))
        return SupplierProblem{SupplierField::DataF, controls::dateRangeProblem().toStdString()};
    if (auto p = TextProblem(inv.NUME, 60))
        return SupplierProblem{SupplierField::Nume, *p};
    if (auto p = TextProblem(inv.OBS, 120))
        return SupplierProblem{SupplierField::Obs, *p};
    // The code is checked on a copy, which leaves inv.CUI as typed; a blank one is refused here
    // without asking CheckCUI.
    QString code = QString::fromStdString(inv.CUI);
    if (code.trimmed().isEmpty() || !frame::CheckCUI(code))
        return SupplierProblem{SupplierField::CUI, "C.U.I. incorect!"};
    if (auto p = TextProblem(inv.CUI, 16))
        return SupplierProblem{SupplierField::CUI, *p};
    CollapseInPlace(inv.ADRESA);
    if (auto p = TextProblem(inv.ADRESA, 100))
        return SupplierProblem{SupplierField::Adresa, *p};
    // An invoice without a rate would be stored at 0 % with no VAT.
    if (!inv.TVAP)
        return SupplierProblem{SupplierField::TVAP, "Alegeti cota de TVA!"};
    if (inv.TOTAL == Money())
        return SupplierProblem{SupplierField::Total, "Lipseste valoarea!"};
    // An exact comparison is right because money is held in whole units; a split made by SplitVat
    // passes it for any total.
    if (inv.BAZA + inv.TVA != inv.TOTAL)
        return SupplierProblem{SupplierField::Total, "Total incorect!"};
    return std::nullopt;
}

std::int64_t AddSupplierInvoice(platform::Database &db, frame::SettingsStore &store, SupplierInvoice inv)
{
    if (auto p = CheckSupplierInvoice(inv))
        throw SupplierRefused(*p);
    platform::Transaction tx = db.transaction();
    inv.IDFF = store.NextID(QStringLiteral("IDFF"));
    std::vector<platform::Value> row = values(inv);
    // values() leaves out the id, so it goes in front to match the column list: twelve values for
    // twelve placeholders.
    row.insert(row.begin(), inv.IDFF);
    db.execute(std::string("INSERT INTO Furniz (IDFF, ") + Columns +
                   ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               row);
    tx.commit();
    return inv.IDFF;
}

void ChangeSupplierInvoice(platform::Database &db, SupplierInvoice inv)
{
    if (auto p = CheckSupplierInvoice(inv))
        throw SupplierRefused(*p);
    std::vector<platform::Value> row = values(inv);
    // The id binds to the last placeholder, the one of the WHERE clause.
    row.push_back(inv.IDFF);
    platform::Transaction tx = db.transaction();
    db.execute("UPDATE Furniz SET SERIEF=?, NRF=?, DATAF=?, NUME=?, CUI=?, ADRESA=?, BAZA=?, TVA=?, TVAP=?, "
               "TOTAL=?, OBS=? WHERE IDFF=?",
               row);
    tx.commit();
}

void DeleteSupplierInvoice(platform::Database &db, std::int64_t idff)
{
    // No checks are needed here; an id that matches no row deletes nothing.
    platform::Transaction tx = db.transaction();
    db.execute("DELETE FROM Furniz WHERE IDFF=?", {idff});
    tx.commit();
}

} // namespace billing
