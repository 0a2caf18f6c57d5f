// The records of a column's index in the order EqualityIndex::ordered() lists them, handed over
// one at a time: a statement that wants a window of rows in the column's order (a list's first
// page, its last one) reads as many index entries as it passes, not the whole table's. The
// records other workstations appended past an index file come from an index of their own, merged
// in as the walk goes, so that a window right after such a commit costs what it costs before.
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
    // Whether the index (with the records past it, when tail is given) can be walked in place:
    // its numbers are all whole or all fractional (a column holding both is put in order by
    // ordered(), which merges them by value).
    static bool walkable(const EqualityIndex &index, const EqualityIndex *tail = nullptr);

    // Keeps both alive for as long as the walk lasts. tail, when not null, holds the records past
    // the index's (EqualityIndex::buildFrom from index's record count on).
    OrderedWalk(std::shared_ptr<const EqualityIndex> index, std::shared_ptr<const EqualityIndex> tail,
                bool descending);

    // The next record in order (deleted ones included), false past the last. Throws
    // EqualityIndex::Damaged when a block of an index file read in place is not as written.
    bool next(std::uint32_t *record);
    // A record some entries further on, when it lies in the stretch already checked and next()
    // reaches it without turning (for fetching its cells ahead); false otherwise.
    bool upcoming(std::size_t ahead, std::uint32_t *record) const;
    // Entries handed over so far.
    std::uint64_t position() const { return m_position; }

private:
    // A run of records in ascending key order, ties by record: one space of an index, or its
    // records without a value (keys null: one group). [low, high) are the entries not yet handed
    // over; [touchedFrom, touchedTo) the records already checked.
    struct Run
    {
        const EqualityIndex *index = nullptr;
        const std::uint64_t *keys = nullptr;
        const std::uint32_t *records = nullptr;
        std::size_t size = 0;
        std::size_t low = 0, high = 0;
        std::size_t touchedFrom = 0, touchedTo = 0;
        bool empty() const { return low >= high; }
    };
    // One space of the index and the same space of the tail, walked together: on equal keys the
    // index's records come first, being the lower ones.
    struct Segment
    {
        Run runs[2];
    };
    // The key of the run's next group in the walk's direction.
    std::uint64_t nextKey(const Run &run) const;
    // Takes the run's next group: the entries the walk hands over next, from m_at to m_groupEnd;
    // alone, ascending, the rest of the run is one stretch in order.
    void takeGroup(Run &run, bool alone);
    void touchRecords(Run &run, std::size_t from, std::size_t to);

    std::shared_ptr<const EqualityIndex> m_index, m_tail;
    bool m_descending = false;
    std::vector<Segment> m_segments; // in the order they are walked
    std::size_t m_segment = 0;
    int m_run = -1; // the run of the segment whose group is being handed over (ascending inside it)
    std::size_t m_at = 0;
    std::size_t m_groupEnd = 0;
    std::uint64_t m_position = 0;
};

} // namespace platform
