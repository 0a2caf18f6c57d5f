// The record classes this layer builds by id (the factory's table).
#pragma once

#include "spreadsheet/biff/TBaseRecord.h"

namespace spreadsheet {

// The object of the built-in class for an id; ids without a class of their own
// give a TBaseRecord kept as bytes. FILEPASS raises "File is password protected".
std::unique_ptr<TBaseRecord> CreateBuiltInRecord(std::uint16_t id, std::vector<std::uint8_t> data);

} // namespace spreadsheet
