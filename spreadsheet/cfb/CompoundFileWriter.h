// Lays a tree of entries out as a version 3 compound file (512-byte sectors,
// streams below 4,096 bytes in the mini stream, DIFAT sectors when the FAT
// outgrows the header's 109 entries).
#pragma once

#include "spreadsheet/cfb/CompoundEntry.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace spreadsheet {

class CompoundFileWriter
{
public:
    // Takes the file's bytes in order, piece by piece.
    using Sink = std::function<void(const std::uint8_t *bytes, std::size_t size)>;

    // The bytes of the whole file; throws CompoundFileError for names the
    // format cannot hold (too long, a forbidden character, duplicates).
    static std::vector<std::uint8_t> write(const CompoundEntry &root);
    // The same bytes handed to sink: the header and the sectors that map the
    // file, then each large stream straight from its entry, so that no second
    // copy of a stream is made. Nothing reaches sink when the layout fails.
    static void write(const CompoundEntry &root, const Sink &sink);
    // The same with the last stream's bytes still to come: `last`, the last
    // large stream in the file (the root's last child), is laid out at `size`
    // bytes, at least the mini stream's cut-off, and everything before its
    // bytes reaches sink. The caller then gives exactly `size` bytes and
    // paddingAfter(size) zeros. Throws CompoundFileError when `last` is not last.
    static void writeBefore(const CompoundEntry &root, const CompoundEntry &last, std::uint64_t size,
                            const Sink &sink);
    static std::size_t paddingAfter(std::uint64_t size);
};

} // namespace spreadsheet
