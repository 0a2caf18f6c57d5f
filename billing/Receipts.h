// Receipts: the kinds of payment, the numbers the dialog proposes, the checks of "Memoreaza"
// and the saving of a new receipt (balance at its date, split, insert, counters, audit).
#pragma once

#include "billing/Balances.h"
#include "billing/TextChecks.h"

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
class AuditLog;
} // namespace frame

namespace billing {

// The items of the dialog's combo, in their order.
enum class ReceiptKind {
    Chitanta,     // "C": a cash receipt, numbered by INDEX/NRC
    OrdinDePlata, // "O": a bank transfer, number 0 and no series
    CardBancar    // "B": series "CARD BANCAR", numbered by INDEX/NRB
};

char ReceiptCode(ReceiptKind kind);
std::optional<ReceiptKind> ReceiptKindOfCode(char code);
// DOCJUS: "CHITANTA", "ORDIN DE PLATA" or "CARD BANCAR".
const char *ReceiptDocument(ReceiptKind kind);
// The same as an SQL expression over Chitante's TIP, for the lists.
extern const char *const ReceiptDocumentSql;

// Widths of the dialog's edits; none is wider than its column.
constexpr int ReceiptSeriesWidth = 24;
constexpr int ReceiptPayerWidth = 24;

// What a kind change puts in the dialog (TIPChange).
struct ReceiptNumbering
{
    std::string series;
    std::int64_t number = 0;
    bool seriesEditable = true;
    bool autoListShown = true; // the "print on save" box
};
ReceiptNumbering ProposeReceiptNumber(const frame::SettingsStore &store, ReceiptKind kind);

// The receipt and income series and counters move on after a save: a receipt of kind C (and
// every other income) stores its series and number + 1, a card payment its number + 1.
void AdvanceReceiptCounters(frame::SettingsStore &store, ReceiptKind kind, const std::string &series,
                            std::int64_t number);

enum class ReceiptField {
    SerieC,
    NrC,
    DataC,
    Platitor,
    Suma,
    Consumer, // no balloon: the whole save is refused
};

struct ReceiptProblem
{
    ReceiptField field;
    std::string text;
};

// A save or check refused; what() is the message shown.
class ReceiptRefused : public std::runtime_error
{
public:
    explicit ReceiptRefused(ReceiptProblem problem);
    const ReceiptProblem &problem() const { return m_problem; }

private:
    ReceiptProblem m_problem;
};

struct ReceiptInput
{
    std::int64_t IDOM = 0;
    ReceiptKind kind = ReceiptKind::Chitanta;
    std::string series;
    std::int64_t number = 0;
    QDate date;
    std::string payer;
    Money amount;
};

// The dialog's own checks, in their order: series and payer trimmed with doubled blanks
// collapsed (in place), the series and number of a cash receipt, the payer, the amount. A
// payment order always has number 0 and no series; a card payment the series "CARD BANCAR".
std::optional<ReceiptProblem> CheckReceipt(ReceiptInput &in);

// The payer of a cash receipt with the same series and number in the year of date; except
// is the receipt being changed.
std::optional<std::string> DuplicateReceipt(platform::Database &db, const std::string &series,
                                            std::int64_t number, QDate date,
                                            std::optional<std::int64_t> except = std::nullopt);
std::string DuplicateReceiptMessage(const std::string &series, std::int64_t number, const std::string &payer);

struct SavedReceipt
{
    std::int64_t IDCHIT = 0;
    PaymentSplit split;
    double total = 0;
};

// Saves a new receipt: the checks and the duplicate check, the balance of the consumer at the
// receipt date and the split of the amount, all in one transaction with the insert, so that
// two workstations taking payments from one consumer each see the other's receipt. Then the
// counters and the audit record. Throws ReceiptRefused with nothing written; engine errors
// (a busy folder among them) pass through with nothing written either.
SavedReceipt SaveReceipt(platform::Database &db, frame::SettingsStore &store, const AdminSettings &settings,
                         frame::AuditLog &log, ReceiptInput in, QDate today);

// "Adaugare CHITANTA: 7/12.03.2026 - Ionescu = 40.00 lei."
std::string ReceiptAddedAction(ReceiptKind kind, std::int64_t number, QDate date, const std::string &name,
                               double total);

} // namespace billing
