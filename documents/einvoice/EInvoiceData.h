// The e-invoice's values read from a data folder: the invoice, its consumer and the
// company's bank account.
#pragma once

#include "documents/einvoice/EInvoice.h"

#include <cstdint>
#include <optional>

namespace platform {
class Database;
}

namespace documents {

struct EInvoiceRows
{
    EInvoiceInput input;
    bool consumerFound = false;
};

// The invoice IDFACT with its consumer (when he exists) and the payment account (the one
// the administration chose, else the first it lists); empty when there is no such invoice.
std::optional<EInvoiceRows> LoadEInvoiceRows(platform::Database &db, const frame::AdminSettings &settings,
                                             std::int64_t idfact);

} // namespace documents
