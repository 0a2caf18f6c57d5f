// Reads a compound file (version 3 with 512-byte sectors or version 4 with
// 4,096-byte sectors) into a tree of entries. Every sector id, chain and
// directory link is checked before it is followed, so a damaged file gives a
// CompoundFileError and never a crash or an endless walk.
#pragma once

#include "spreadsheet/cfb/CompoundEntry.h"

#include <cstdint>
#include <memory>
#include <span>

namespace spreadsheet {

class CompoundFileReader
{
public:
    // The signature check alone: true when the bytes start like a compound file.
    static bool hasSignature(std::span<const std::uint8_t> bytes);

    // The whole tree with every stream's bytes; throws CompoundFileError.
    static std::unique_ptr<CompoundEntry> read(std::span<const std::uint8_t> bytes);
};

} // namespace spreadsheet
