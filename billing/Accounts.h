// A consumer's account as the balance reads it from the tables.
#pragma once

#include "billing/Balances.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace platform {
class Database;
}

namespace billing {

struct ConsumerAccount
{
    Money REST;
    PenaltyStop stop;
    std::vector<InvoiceAmount> invoices; // oldest first
    Money collected;                     // SUMA + RESTANTA over the receipts
};

// The consumer's opening balance, penalty stop, invoices and receipts; nothing when there is
// no such consumer. Read in one transaction, so the figures belong to one commit.
std::optional<ConsumerAccount> LoadAccount(platform::Database &db, std::int64_t idom);

// ShowBalance's computation for one consumer at a date.
std::optional<Balance> ConsumerBalance(platform::Database &db, const AdminSettings &settings,
                                       std::int64_t idom, QDate date, QDate today);

} // namespace billing
