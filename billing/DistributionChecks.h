// The checks a run passes before anything is written: the typed values, then the invoice
// numbering against the invoices already issued.
#pragma once

#include "billing/ConsumerList.h"
#include "billing/Distribution.h"

#include <QDate>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Database;
}

namespace billing {

// An invoice that a numbering check found.
struct InvoiceRef
{
    std::string SERIEF;
    std::int64_t NRF = 0;
    QDate DATAF;
    std::string NUMEP; // only for a number already used
};

// An invoice of the series in the year of `date` whose number falls in first .. first + count - 1.
std::optional<InvoiceRef> FindUsedNumber(platform::Database &db, const std::string &series,
                                         std::int64_t first, std::int64_t count, QDate date);
// An invoice of the series in the year of `date` that breaks the date order: a lower number
// with a later date, or a higher number with an earlier date.
std::optional<InvoiceRef> FindOutOfOrder(platform::Database &db, const std::string &series,
                                         std::int64_t first, QDate date);
// An invoice of the consumer in the calendar month of `date`.
std::optional<InvoiceRef> FindInvoiceInMonth(platform::Database &db, std::int64_t idom, QDate date);

// The control a refusal points at.
enum class CheckField {
    List, // the consumer grid
    SerieF,
    NrF,
    Consum,
    NrLuni,
    DataF,
};

// The kinds of a question, as the message form takes them.
enum class MessageKind {
    Warning = 0,
    Error = 1,
    Information = 2,
    Confirmation = 3,
};

// How the checks reach the user: a refusal on a control, and a Da/Nu question (true for Da).
struct CheckUi
{
    std::function<void(CheckField field, const std::string &text)> problem;
    std::function<bool(const std::string &title, const std::string &text, MessageKind kind)> ask;
};

// Runs every check in order and stops at the first refusal or Nu. `input` comes normalised:
// months already 1 where the field is hidden, the series collapsed. `current` is the consumer
// under the cursor (null on an empty list).
bool CheckDistribution(platform::Database &db, const AdminSettings &settings, const DistributionInput &input,
                       const std::vector<ListedConsumer> &listed, const ListedConsumer *current,
                       const CheckUi &ui);

} // namespace billing
