// The reference: the rows of a data folder imported into SQLite files, one with indexes on the
// columns the program looks up by and one without, and the program's statements run on them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench::native {

// Makes the SQLite copy of the folder's tables, or keeps the one there when it holds as many
// invoices and receipts as the folder.
void importFolder(const std::string &folder, const std::string &file, bool indexed);

// One row of `table` by `column` = id, read whole.
void lookup(const std::string &file, const std::string &table, const std::string &column, std::int64_t id);
// Microseconds a lookup of an invoice by IDFACT takes, over the ids given, on an open connection.
double laterLookups(const std::string &file, const std::vector<std::int64_t> &ids);
// Seconds of SUM(TOTAL) GROUP BY IDOM over the invoices, after one run to warm up.
double aggregate(const std::string &file);

// The statements of a distribution run over every consumer (its checks, the run row, the
// consumers read, the invoices computed into a typed temporary table, the indexes moved, the
// invoices copied), in one transaction, committed.
void distribute(const std::string &file, const std::string &series, std::int64_t first,
                const std::string &date);
// Takes that run back.
void undoDistribution(const std::string &file);

// The invoices of a period joined to their consumers in print order, every column read.
std::int64_t periodRows(const std::string &file, const std::string &from, const std::string &to);
// The balances report's statements: invoices due by dueLimit and current up to date, receipts
// up to date, each summed by consumer, then the consumers in the report's order.
void balances(const std::string &file, const std::string &date, const std::string &dueLimit);
// COUNT(*) of a period's rows of a table.
std::int64_t countPeriod(const std::string &file, const std::string &table, const std::string &column,
                         const std::string &from, const std::string &to);
// Every row of a statement, every column read; how many rows.
std::int64_t readAll(const std::string &file, const std::string &sql);

// The first column of a statement's first row, its parameters bound as text in order.
std::int64_t scalar(const std::string &file, const std::string &sql, const std::vector<std::string> &values);

} // namespace bench::native
