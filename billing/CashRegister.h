// The cash register: its working list (cash receipts of consumers and the rows of Plati), the
// figures of a period, and the cash documents (payments, incomes, other income of a consumer).
#pragma once

#include "billing/Rounding.h"

#include <QDate>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace platform {
class Database;
}
namespace frame {
class SettingsStore;
class AuditLog;
} // namespace frame

namespace billing {

// The working list of the open register, a TEMP table of the connection: IDTMP (IDRC, or -1
// for a consumer's cash receipt), DATAR, DOCJUS, SERIE, NR, REPREZ, INCASAT, PLATIT.
extern const char *const CashTable;
// Builds it anew from Chitante (kind C only: orders and card payments are no cash) and Plati.
// progress(k, CashTableSteps) follows each of its statements (k = 1 to 3); the register's
// opening takes the fourth step when it has opened its list.
inline constexpr int CashTableSteps = 4;
void BuildCashTable(platform::Database &db, const std::function<void(int done, int maximum)> &progress = {});
// How many rows of the working list fall from first through last, counted in the tables it is
// built from, without building it. With atMost given, counting stops past it: a count above
// atMost says only that there are more.
std::int64_t CashRowsInPeriod(platform::Database &db, QDate first, QDate last, std::int64_t atMost = -1);
// Whether those rows are no more than atMost, told at once whenever they are (see PeriodRowsFit).
bool CashRowsFit(platform::Database &db, QDate first, QDate last, std::int64_t atMost);
// Its rows of a period, in the register's order: within a day, incomes before payments.
extern const char *const CashPeriodSql; // two parameters: first and last date (ISO)

// The list model's statement over the working list: the period set by SetCashPeriod, in the
// register's order.
void SetCashPeriod(platform::Database &db, QDate first, QDate last);
std::string CashListSql();

struct CashFigures
{
    Money previous; // " Sold precedent": every row before the first date
    Money received; // "Total incasat"
    Money paid;     // "Total platit"
    Money final;    // " Sold final"
};
CashFigures CashPeriod(platform::Database &db, QDate first, QDate last);
// The working list holding the period's rows only, and the period's figures, the balance before
// it summed from the tables as the whole list would give it: a list of one period then holds
// its own rows, not every receipt on record.
CashFigures BuildCashPeriod(platform::Database &db, QDate first, QDate last);

enum class CashField {
    DocJus,
    Serie,
    Reprez,
    DataR,
    Suma,
};

struct CashProblem
{
    CashField field;
    std::string text;
};

class CashRefused : public std::runtime_error
{
public:
    explicit CashRefused(CashProblem problem);
    const CashProblem &problem() const { return m_problem; }

private:
    CashProblem m_problem;
};

// One document of the dialog TAddPlata.
struct CashDocument
{
    std::string DOCJUS, SERIE, REPREZ;
    std::int64_t NR = 0;
    QDate DATAR;
    Money amount;
};

// The dialog's checks; texts collapsed in place. reprezWidth leaves room for what is appended.
std::optional<CashProblem> CheckCashDocument(CashDocument &doc, int reprezWidth = 60);

// A payment or an income of the register: checked, stored in Plati and in the working list
// (when it is built) in one transaction; an income moves the receipts' series and number on,
// since incomes continue the receipts' sequence. Returns IDRC.
std::int64_t AddCashDocument(platform::Database &db, frame::SettingsStore &store, CashDocument doc,
                             bool isPayment);

// Deletes a row of Plati and of the working list. A consumer's receipt (IDTMP below 0) is refused
// with the register's message.
void DeleteCashDocument(platform::Database &db, std::int64_t idtmp);

// "Incasari diverse" of a consumer: the audit record, then the income stored with the purpose
// followed by " - " and the consumer's name; the receipts' series and number move on. Returns IDRC.
std::int64_t AddOtherIncome(platform::Database &db, frame::SettingsStore &store, frame::AuditLog &log,
                            std::int64_t idom, CashDocument doc);

} // namespace billing
