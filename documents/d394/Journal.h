// The declaration's sales: the period's rows of the sales journal.
#pragma once

#include "documents/d394/Run.h"

namespace frame {
struct AdminSettings;
}

namespace d394 {

// The sales journal of the data folder behind db, with the administration
// settings its VAT depends on; both must outlive the source.
SalesSource JournalSales(platform::Database &db, const frame::AdminSettings &settings);

} // namespace d394
