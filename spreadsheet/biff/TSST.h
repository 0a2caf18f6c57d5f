// The shared-string table: every distinct string once, packed in one buffer
// with a reference count, found by binary search on the packed bytes, and
// written again as SST + CONTINUE + EXTSST with this engine's splitting rules.
#pragma once

#include "spreadsheet/core/ValueTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace spreadsheet {

class Stream;
class TSSTRecord;

class TSST
{
public:
    // The buffer doubles from 64 KB up to steps of this many bytes (8,290,304),
    // then grows by whole steps.
    static constexpr std::size_t DefaultBufferStep = 0x7E8000;
    // Entry layout: reference count (u32: more than 65,535 cells may share one
    // text, so the count is kept wider than a u16), index at the last save
    // (u32), then the string with a 16-bit count. Where the last save put each
    // string is kept apart, by that index: only a save needs it, and a
    // workbook's table is most of the memory an open of it touches.
    static constexpr std::size_t EntryHeaderSize = 8;
    // Records the table writes hold at most this many bytes with their header.
    static constexpr std::size_t MaxRecordBytes = 8228;
    // A string is never begun with fewer bytes free in a record: its count,
    // option byte, run count and far-east size stay together.
    static constexpr std::size_t MinFreeForString = 32;

    explicit TSST(std::size_t bufferStep = DefaultBufferStep);
    ~TSST();
    TSST(const TSST &) = delete;
    TSST &operator=(const TSST &) = delete;

    // A token that lives as long as the table: text cells hold it weakly, so a
    // cell that outlives its table gives up its reference instead of writing
    // into freed memory.
    std::weak_ptr<TSST *> LifeToken() const { return self_; }
    // The table goes with its workbook: the cells still holding its strings
    // give nothing back when they go (their tokens expire now).
    void DetachCells() { self_.reset(); }

    std::size_t Count() const { return items_.size(); }
    // The entry offset of the item at index (table order).
    std::uint32_t Item(std::size_t index) const { return items_.at(index); }

    // Adds a string (with its runs) and returns its index in the table; an
    // existing equal string gets one more reference instead. New strings go
    // to the end and are found again by a hash of their bytes; the table is
    // put in order before it is searched, measured or written.
    std::size_t AddString(const std::u16string &text, const TRTFRunList &runs = {});
    // Binary search for the packed entry bytes (from the string's count on):
    // index of the first equal item or the insertion point; true when found.
    bool Find(const std::uint8_t *entryString, std::size_t size, std::size_t &index) const;
    // Appends the strings of an SST record in file order (Sort follows).
    void LoadFromSSTRecord(const TSSTRecord &record);
    // The same for the SST record whose header was just read, and its CONTINUE
    // records, taken from the stream where they stand; the stream is left
    // after them. Raises what reading the records and then the strings would.
    void LoadFromStream(Stream &stream, std::uint32_t header);
    // Orders the items by size, then by their packed bytes.
    void Sort();
    // Deletes every item whose reference count is 0 (its bytes stay in the buffer).
    void DropUnused();
    // SST with its CONTINUE records, then EXTSST. Every entry must be referenced.
    void SaveToStream(Stream &stream);
    // The bytes SaveToStream would write.
    std::int64_t TotalSize() const;
    std::int64_t ExtSSTSize() const;

    // Entry access by offset.
    void AddRef(std::uint32_t entry);
    void Release(std::uint32_t entry);
    std::uint32_t RefCount(std::uint32_t entry) const;
    std::u16string Text(std::uint32_t entry) const;
    TRTFRunList Runs(std::uint32_t entry) const;
    std::uint32_t SavedIndex(std::uint32_t entry) const;
    std::uint32_t SavedStreamPosition(std::uint32_t entry) const;
    std::uint16_t SavedRecordOffset(std::uint32_t entry) const;
    std::size_t BufferSize() const { return capacity_; }
    std::size_t Used() const { return used_; }

private:
    struct Writer;
    template <class Pieces> void LoadStrings(Pieces &pieces, std::uint32_t count, std::uint64_t dataSize);
    // The packed string of an entry and its size in bytes (count, option byte,
    // run count, far-east size, characters, runs, far-east data).
    const std::uint8_t *StringAt(std::uint32_t entry) const
    {
        return buffer_.get() + entry + EntryHeaderSize;
    }
    std::size_t StringSize(std::uint32_t entry) const;
    int Compare(std::uint32_t entry, const std::uint8_t *string, std::size_t size) const;
    // Appends an entry holding the packed string; returns its offset.
    std::uint32_t AppendEntry(const std::uint8_t *packed, std::size_t size);
    void Reserve(std::size_t bytes);
    // Writes, or with no stream counts, the SST and its CONTINUE records; with
    // positions and offsets, notes there where each item's string went.
    std::int64_t Write(Stream *stream, std::uint32_t *positions = nullptr,
                       std::uint16_t *offsets = nullptr) const;
    void EnsureSorted() const;
    static std::uint32_t Hash(const std::uint8_t *bytes, std::size_t size);
    // The position of an item equal to the packed string, or -1; rebuilds
    // the hash index first when the items moved.
    std::int64_t FindHashed(const std::uint8_t *packed, std::size_t size, std::uint32_t hash);
    void IndexItem(std::uint32_t hash, std::size_t position);

    std::shared_ptr<TSST *> self_;
    std::size_t bufferStep_;
    // The entries, packed; the bytes past used_ are not touched until an
    // entry goes there, so a generous reserve costs no memory.
    struct Free
    {
        void operator()(std::uint8_t *bytes) const;
    };
    // Grown in place where the system can (realloc).
    std::unique_ptr<std::uint8_t[], Free> buffer_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
    // Entry offsets; in the table's order whenever sorted_ holds.
    mutable std::vector<std::uint32_t> items_;
    mutable bool sorted_ = true;
    // Open addressing, at most half full: for each slot a tag byte from the
    // item's hash (0 for a free slot), then for each slot the item's position.
    // Valid while indexed_ holds. The sort lays its keys out in the same block
    // (a sort leaves the index to be made again anyway), so that the save after
    // a fill sorts in memory already touched.
    std::uint8_t *Tags() const { return index_.get(); }
    std::uint32_t *Slots() const { return reinterpret_cast<std::uint32_t *>(index_.get() + slotCount_); }
    // The block, at least bytes long; what it held is not kept.
    std::uint8_t *IndexBlock(std::size_t bytes) const;
    mutable std::unique_ptr<std::uint8_t[], Free> index_;
    mutable std::size_t indexBytes_ = 0;
    std::size_t slotCount_ = 0; // a power of two once indexed
    mutable bool indexed_ = false;
    std::vector<std::uint8_t> packed_;
    // By index at the last save: the string's stream position, and its offset
    // within its SST or CONTINUE record counted from the record's first
    // header byte.
    std::vector<std::uint32_t> savedPositions_;
    std::vector<std::uint16_t> savedOffsets_;
};

} // namespace spreadsheet
