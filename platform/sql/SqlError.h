// The failure of an SQL statement: the engine's message followed by the statement text.
#pragma once

#include "platform/dbase/DbfTypes.h"

#include <stdexcept>
#include <string>

namespace platform {

class SqlError : public std::runtime_error
{
public:
    enum class Kind {
        Failure,
        Busy,   // the data folder stayed in use by another connection past the busy timeout
        Changed // a read that let writers in found records it reads changed by one (see
                // Database::ReadKind): it must start again
    };

    SqlError(const std::string &message, const std::string &statement, Kind kind = Kind::Failure)
        : std::runtime_error(message), m_message(message), m_statement(statement), m_kind(kind)
    {
    }

    // The engine's own text, without the statement: what() says the same, so a user shown the
    // error never sees the program's SQL.
    const std::string &engineMessage() const { return m_message; }
    const std::string &statement() const { return m_statement; }
    // The message with the statement after it, for the program's diagnostic log.
    std::string withStatement() const
    {
        return m_statement.empty() ? m_message : m_message + " [" + m_statement + "]";
    }
    Kind kind() const { return m_kind; }
    // Waiting longer, or trying again later, may succeed.
    bool isBusy() const { return m_kind == Kind::Busy; }

    // A failure of the table layer below, as the SQL layer reports it (a busy folder stays busy).
    static SqlError of(const DbfError &error, const std::string &statement = {})
    {
        return SqlError(error.what(), statement,
                        dynamic_cast<const DbfBusyError *>(&error)      ? Kind::Busy
                        : dynamic_cast<const DbfChangedError *>(&error) ? Kind::Changed
                                                                        : Kind::Failure);
    }

private:
    std::string m_message;
    std::string m_statement;
    Kind m_kind;
};

} // namespace platform
