// The values a list's statement reads (a name prefix, a consumer, a period), kept in a temporary
// table of the connection: the list models take no parameters, and typed text never enters SQL.
#pragma once

#include "platform/sql/Value.h"

#include <string>

namespace platform {
class Database;
}

namespace billing {

void SetListParameter(platform::Database &db, const char *key, const platform::Value &value);

// The parameter as an SQL expression, read once per statement.
std::string ListParameter(const char *key);

} // namespace billing
