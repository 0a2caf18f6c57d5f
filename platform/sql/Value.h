// One SQL value as it is bound to a parameter or read from a result column.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace platform {

// NULL, INTEGER, REAL or TEXT (UTF-8). Dates travel as ISO "YYYY-MM-DD" text.
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

inline bool isNull(const Value &v)
{
    return std::holds_alternative<std::monostate>(v);
}

} // namespace platform
