// The collection list: per consumer, what he owes today and its penalties, in whole lei,
// with the old and new index of his newest invoice.
#pragma once

#include "documents/reports/debts/DebtData.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace documents {

struct CollectionListRow
{
    std::int64_t IDOM = 0;
    QString NUMEP;
    QString ADRESA; // up to CollectionAddressWidth characters
    std::int64_t IDX0 = 0;
    std::int64_t IDX1 = 0;
    std::int64_t TOTAL = 0; // whole lei, negative for an advance
    std::int64_t PENAL = 0; // whole lei
};

// The width of the list's address column: a 40-character address, ", " and a 32-character locality.
inline constexpr int CollectionAddressWidth = 74;

// ADRESA alone when one locality was chosen (it stands in the title), else ADRESA + ", " + LOC;
// an empty part is left out with its comma.
QString CollectionAddress(const DebtConsumer &consumer, bool oneLocality);

// One consumer's row, from his invoices (oldest first), everything he paid and the meter
// indexes of his last invoice (IDX0, IDX1).
CollectionListRow CollectionListRowOf(const frame::AdminSettings &settings, const DebtData &data,
                                      const DebtConsumer &consumer, bool oneLocality, QDate today,
                                      std::pair<std::int64_t, std::int64_t> lastIndexes);

// The rows of "Lista De incasat", ordered by NUMEP.
std::vector<CollectionListRow> ListToCollectRows(platform::Database &db, const frame::AdminSettings &settings,
                                                 const std::optional<QString> &locality, QDate today);

} // namespace documents
