// The records of a column's index in the order EqualityIndex::ordered() lists them, handed over
// one at a time: a statement that wants a window of rows in the column's order (a list's first
// page, its last one) reads as many index entries as it passes, not the whole table's.
#pragma once

#include "platform/sql/EqualityIndex.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class OrderedWalk
{
public:
    // Whether the index can be walked in place: its numbers are all whole or all fractional
    // (a column holding both is put in order by ordered(), which merges them by value).
    static bool walkable(const EqualityIndex &index);

    // Keeps the index alive for as long as the walk lasts.
    OrderedWalk(std::shared_ptr<const EqualityIndex> index, bool descending);

    // The next record in order (deleted ones included), false past the last. Throws
    // EqualityIndex::Damaged when a block of an index file read in place is not as written.
    bool next(std::uint32_t *record);
    // A record some entries further on, when it lies in the stretch already checked and next()
    // reaches it without turning (for fetching its cells ahead); false otherwise.
    bool upcoming(std::size_t ahead, std::uint32_t *record) const;
    // Entries handed over so far.
    std::uint64_t position() const { return m_position; }

private:
    // A run of records in ascending key order, ties by record: one space of the index, or the
    // records without a value (keys null: one group).
    struct Segment
    {
        const std::uint64_t *keys = nullptr;
        const std::uint32_t *records = nullptr;
        std::size_t size = 0;
    };
    void touchRecords(const Segment &segment, std::size_t from, std::size_t to);

    std::shared_ptr<const EqualityIndex> m_index;
    bool m_descending = false;
    std::vector<Segment> m_segments; // in the order they are walked
    std::size_t m_segment = 0;
    // Within the segment: the group being handed over (ascending inside it) and, walking down,
    // where the groups not yet handed over end.
    std::size_t m_at = 0;
    std::size_t m_groupEnd = 0;
    std::size_t m_below = 0;
    bool m_started = false;
    std::size_t m_touchedFrom = 0, m_touchedTo = 0; // records of the segment already checked
    std::uint64_t m_position = 0;
};

} // namespace platform
