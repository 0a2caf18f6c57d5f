/*
 * Keeps keyed values in a temporary table and builds the subselect that reads them back, so
 * SetListParameter must run before a statement using ListParameter on that connection.
 */
#include "billing/ListParameters.h"

#include "platform/sql/Database.h"

namespace billing {

void SetListParameter(platform::Database &db, const char *key, const platform::Value &value)
{
    db.execute("CREATE TEMP TABLE IF NOT EXISTS ListParameters (K TEXT PRIMARY KEY, V)");
    db.execute("INSERT OR REPLACE INTO temp.ListParameters (K, V) VALUES (?, ?)", {std::string(key), value});
}

std::string ListParameter(const char *key)
{
    return std::string("(SELECT V FROM temp.ListParameters WHERE K='") + key + "')";
}

} // namespace billing
