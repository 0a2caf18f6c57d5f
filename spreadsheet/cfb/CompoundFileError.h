// The failures of the compound-file layer below the engine's classes. The
// engine's classes turn them into the engine's messages; the detail stays here
// for debugging tools.
#pragma once

#include <stdexcept>
#include <string>

namespace spreadsheet {

class CompoundFileError : public std::runtime_error
{
public:
    explicit CompoundFileError(const std::string &detail) : std::runtime_error(detail) {}
};

} // namespace spreadsheet
