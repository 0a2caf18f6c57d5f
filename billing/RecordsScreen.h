// The records screen's lists: the consumers with their computed columns, sorted by a column
// title and searched by a name prefix, and the current consumer's invoices and receipts.
#pragma once

#include "platform/sql/Value.h"

#include <optional>
#include <string>

namespace platform {
class Database;
}

namespace billing {

// The lists' statements read their parameters from a temporary table of the connection, so the
// models, which take no parameters, never see typed text in their SQL.
void SetRecordsName(platform::Database &db, const std::string &prefix); // empty: no name filter
void SetRecordsConsumer(platform::Database &db, std::int64_t idom);

// The consumer list's result columns, in order.
extern const char *const RecordsConsumerColumns[];
constexpr int RecordsConsumerColumnCount = 21;

// The sort key of a column title's field: ROL numerically, the shown dates by their dates;
// nothing for a computed column that does not sort.
std::optional<std::string> SortKeyOfField(const std::string &field);

// The consumers, with the name filter when one is set: a prefix of NUMEP as the Romanian collation
// compares it (any case, ş or ș, ţ or ț), in which % and _ are plain characters. sortKey comes
// from SortKeyOfField.
std::string RecordsConsumerSql(const std::string &sortKey = "NUMEP");
// The same list as the screen reads it: each consumer's record number and IDOM in the list's order,
// and one consumer's columns by his record number and IDOM (?1, ?2): by his IDOM alone once his
// record holds another consumer (the table was packed since the keys were read).
std::string RecordsConsumerKeysSql(const std::string &sortKey = "NUMEP");
std::string RecordsConsumerRowSql();
// The current consumer's invoices (oldest first) and receipts (by date and id), TOTAL and DOCJUS
// computed.
std::string RecordsInvoicesSql();
std::string RecordsReceiptsSql();

} // namespace billing
