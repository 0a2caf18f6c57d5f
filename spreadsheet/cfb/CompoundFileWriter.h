// Lays a tree of entries out as a version 3 compound file (512-byte sectors,
// streams below 4,096 bytes in the mini stream, DIFAT sectors when the FAT
// outgrows the header's 109 entries).
#pragma once

#include "spreadsheet/cfb/CompoundEntry.h"

#include <cstdint>
#include <vector>

namespace spreadsheet {

class CompoundFileWriter
{
public:
    // The bytes of the whole file; throws CompoundFileError for names the
    // format cannot hold (too long, a forbidden character, duplicates).
    static std::vector<std::uint8_t> write(const CompoundEntry &root);
};

} // namespace spreadsheet
