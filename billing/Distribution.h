// A consumption distribution: one reading turned into one invoice per listed consumer, and
// the undo of a whole run.
#pragma once

#include "billing/ConsumerList.h"
#include "billing/Tariffs.h"

#include <QDate>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {
class Database;
}
namespace frame {
class AuditLog;
class SettingsStore;
}

namespace billing {

// The items of the type list.
enum class DistributionType {
    Pausal = 0,     // flat rate: each consumer billed its own COTA
    Individual = 1, // one consumer on its own meter
    Comun = 2,      // a common meter shared out in proportion to COTA
};

// A refusal with the text the user is shown; nothing was written.
class BillingError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What the user typed for a run.
struct DistributionInput
{
    ConsumerFilter filter; // also its texts go into the run's row
    double newIndex = 0;   // "Index nou" (types 1 and 2)
    double losses = 0;     // "Pierdere"
    double months = 1;     // "Luni citite"; 1 wherever the field is hidden
    std::string series;    // SERIEF, trimmed, doubled blanks collapsed (CollapseSpaces)
    std::int64_t firstNumber = 1;
    QDate date;
    std::string obs1, obs2;

    DistributionType type() const { return static_cast<DistributionType>(filter.TIP); }
};

// Whether "Luni citite" is shown (and read) for a type under a tariff mode.
bool MonthsShown(DistributionType type, frame::TariffMode mode);

struct RunResult
{
    std::int64_t IDDIS = 0;
    int invoices = 0;
    std::int64_t nextNumber = 0; // INDEX/NRF after the run
};

// The audit log's action texts of an issued and of an undone run.
inline constexpr const char *AddRunAction = "Adaugare Consum";
inline constexpr const char *UndoRunAction = "Stergere Consum";

using RunProgress = std::function<void(int done, int total)>;

// Issues one run over the consumers `ids`, in that order. The run row, the index updates and
// the invoices commit together or not at all; the consumers are read inside the transaction,
// so a change another workstation committed meanwhile is billed, never overwritten. The
// counters IDDIS, IDFACT and NRF and the series SERIEFACTURA move in the shared settings file
// with the same commit (the store attached to db), so a failure leaves them as they were.
// `cursor` is the consumer whose index is the old reading of types 1 and 2.
RunResult DistributeConsumption(platform::Database &db, frame::SettingsStore &store,
                                const AdminSettings &settings, const DistributionInput &input,
                                const std::vector<std::int64_t> &ids, std::int64_t cursor,
                                const RunProgress &progress = {});

// Undoes run IDDIS: every consumer's index goes back by its invoice's IDX1 - IDX0 (an index of
// 0 stays), and the run's invoices and row are deleted, all in one transaction. Returns the
// invoices deleted; throws BillingError when there is no such run.
int UndoDistribution(platform::Database &db, std::int64_t IDDIS);

// The two above with their audit rows (AddRunAction, UndoRunAction) in the same commit.
RunResult AddRun(platform::Database &db, frame::SettingsStore &store, frame::AuditLog &log,
                 const AdminSettings &settings, const DistributionInput &input,
                 const std::vector<std::int64_t> &ids, std::int64_t cursor, const RunProgress &progress = {});
int RemoveRun(platform::Database &db, frame::AuditLog &log, std::int64_t IDDIS);

} // namespace billing
