// The engine's error: every failure of the workbook engine is reported as this
// exception carrying one of the engine's fixed message texts.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace spreadsheet {

class EExcelException : public std::runtime_error
{
public:
    explicit EExcelException(const std::string &message) : std::runtime_error(message) {}
};

// A save the disk refused: the engine's text, and the cause in the program's words, naming the
// file (a full disk, a folder that cannot be written), for the user to act on.
class EExcelWriteRefused : public EExcelException
{
public:
    EExcelWriteRefused(const std::string &message, std::string cause)
        : EExcelException(message), m_cause(std::move(cause))
    {
    }
    const std::string &cause() const { return m_cause; }

private:
    std::string m_cause;
};

} // namespace spreadsheet
