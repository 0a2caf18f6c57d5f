// Reads a compound file (version 3 with 512-byte sectors or version 4 with
// 4,096-byte sectors) into a tree of entries. Every sector id, chain and
// directory link is checked before it is followed, so a damaged file gives a
// CompoundFileError and never a crash or an endless walk.
#pragma once

#include "spreadsheet/cfb/CompoundEntry.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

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

    // A run of a stream's bytes in the file.
    struct Extent
    {
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
    };

    // The whole tree with every stream's bytes; throws CompoundFileError.
    static std::unique_ptr<CompoundEntry> read(std::span<const std::uint8_t> bytes);
    // The same from a source, which gives each stream's bytes straight to its entry.
    static std::unique_ptr<CompoundEntry> read(const Source &source);
    // The same, except for the root's stream of that name when it lies in the
    // file's own sectors: its chain is checked like any other, but its bytes
    // are left where they are and `extents` receive where they lie, in order,
    // for a caller that reads them piece by piece. Its entry stays empty and
    // *deferred points to it (null when no such stream was left).
    static std::unique_ptr<CompoundEntry> read(const Source &source, const std::u16string &name,
                                               std::vector<Extent> &extents, CompoundEntry *&deferred);
};

} // namespace spreadsheet
