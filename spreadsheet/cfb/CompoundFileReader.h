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

    // Where the file's bytes come from: the reader asks for the header, the
    // sectors that map the file, and each stream's sectors, in pieces.
    class Source
    {
    public:
        virtual ~Source() = default;
        virtual std::uint64_t size() const = 0;
        // Exactly count bytes from offset, which the reader keeps within size();
        // a failing read throws CompoundFileError.
        virtual void read(std::uint64_t offset, std::uint8_t *destination, std::size_t count) const = 0;
    };

    // The whole tree with every stream's bytes; throws CompoundFileError.
    static std::unique_ptr<CompoundEntry> read(std::span<const std::uint8_t> bytes);
    // The same from a source, which gives each stream's bytes straight to its entry.
    static std::unique_ptr<CompoundEntry> read(const Source &source);
};

} // namespace spreadsheet
