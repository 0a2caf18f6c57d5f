// Whether the rows of a period fit a limit (a workbook's sheets), told from the dates' indexes
// without reading the rows whenever the period fits.
#pragma once

#include <QDate>

#include <cstdint>
#include <functional>
#include <initializer_list>

namespace platform {
class Database;
}

namespace billing {

// A table whose rows of a period are those whose date column lies in it.
struct DatedTable
{
    const char *table;
    const char *dateColumn;
};

// Whether the rows that count(atMost) counts in the tables (counting stops past atMost) are no
// more than atMost. The dates' indexes give first, at the same cost for ten years as for a day,
// a figure no smaller than the rows (deleted records, and the rows a join or a condition of the
// count leaves out, are in it): within atMost it decides. Only past it are the rows counted.
bool PeriodRowsFit(platform::Database &db, std::initializer_list<DatedTable> tables, QDate first, QDate last,
                   std::int64_t atMost, const std::function<std::int64_t(std::int64_t atMost)> &count);

} // namespace billing
