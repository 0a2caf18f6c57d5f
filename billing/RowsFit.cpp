/*
 * Adds up an upper bound of the rows per table and answers from that sum when it is within the
 * limit, leaving the caller's count for the other cases.
 */
#include "billing/RowsFit.h"

#include "platform/sql/Database.h"

namespace billing {

bool PeriodRowsFit(platform::Database &db, std::initializer_list<DatedTable> tables, QDate first, QDate last,
                   std::int64_t atMost, const std::function<std::int64_t(std::int64_t atMost)> &count)
{
    const std::string from = first.toString(Qt::ISODate).toStdString();
    const std::string to = last.toString(Qt::ISODate).toStdString();
    std::int64_t bound = 0;
    for (const DatedTable &t : tables) {
        const std::optional<std::int64_t> rows = db.rowsBetweenBound(t.table, t.dateColumn, from, to);
        if (!rows) {
            // One table without a bound makes the sum worthless, so -1 forces the count.
            bound = -1;
            break;
        }
        bound += *rows;
    }
    if (bound >= 0 && bound <= atMost)
        return true;
    return count(atMost) <= atMost;
}

} // namespace billing
