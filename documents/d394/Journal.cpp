#include "documents/d394/Journal.h"

#include <stdexcept>

namespace d394 {

SalesSource JournalSales(platform::Database &, const frame::AdminSettings &)
{
    return [](const QDate &, const QDate &) -> std::vector<SalesRow> {
        throw std::runtime_error("Jurnalul de vanzari nu este inclus in aceasta versiune.");
    };
}

} // namespace d394
