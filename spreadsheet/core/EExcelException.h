// The engine's error: every failure of the workbook engine is reported as this
// exception carrying one of the engine's fixed message texts.
#pragma once

#include <stdexcept>
#include <string>

namespace spreadsheet {

class EExcelException : public std::runtime_error
{
public:
    explicit EExcelException(const std::string &message) : std::runtime_error(message) {}
};

} // namespace spreadsheet
