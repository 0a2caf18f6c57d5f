// The failure of an SQL statement: the engine's message followed by the statement text.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

class SqlError : public std::runtime_error
{
public:
    SqlError(const std::string &message, const std::string &statement)
        : std::runtime_error(statement.empty() ? message : message + " [" + statement + "]"),
          m_message(message), m_statement(statement)
    {
    }

    // The engine's own text, without the statement.
    const std::string &engineMessage() const { return m_message; }
    const std::string &statement() const { return m_statement; }

private:
    std::string m_message;
    std::string m_statement;
};

} // namespace platform
