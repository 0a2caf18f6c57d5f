// The engine's empty workbook: a compound file whose "Workbook" stream holds
// the globals of a new workbook and one empty worksheet. NewFile opens it.
#pragma once

#include <cstdint>
#include <vector>

namespace spreadsheet {

// Built once from its record tables.
const std::vector<std::uint8_t> &EmptyWorkbookResource();

} // namespace spreadsheet
