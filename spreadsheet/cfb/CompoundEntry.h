// One entry of a compound file held in memory: a storage with its children in
// enumeration order, or a stream with its bytes. The reader builds this tree
// from a file and the writer lays a tree out as a file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace spreadsheet {

struct CompoundEntry
{
    enum class Kind : std::uint8_t {
        Storage = 1,
        Stream = 2,
        Root = 5, // the root storage; its own stream is the mini stream
    };

    std::u16string name;
    Kind kind = Kind::Stream;
    std::vector<std::uint8_t> data;                       // streams only
    std::vector<std::unique_ptr<CompoundEntry>> children; // storages and the root only
    // The class id of a storage or the root (a shell recognises a workbook by
    // the root's); timestamps are not kept.
    std::array<std::uint8_t, 16> classId{};

    bool isStorage() const { return kind != Kind::Stream; }
    CompoundEntry *findChild(const std::u16string &childName) const;
};

} // namespace spreadsheet
