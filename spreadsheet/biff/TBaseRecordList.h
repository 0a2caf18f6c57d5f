// Owning lists of records that keep the total of their records' sizes, so a
// section knows its size on the stream without walking its records.
#pragma once

#include "spreadsheet/biff/TBaseRecord.h"
#include "spreadsheet/core/ValueTypes.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace spreadsheet {

class Stream;

// An owning list of records; an item may be empty (null). Deleting or
// replacing an item frees it.
class TBaseRecordList
{
public:
    TBaseRecordList() = default;
    virtual ~TBaseRecordList() = default;
    TBaseRecordList(const TBaseRecordList &) = delete;
    TBaseRecordList &operator=(const TBaseRecordList &) = delete;

    std::size_t Count() const { return items_.size(); }
    TBaseRecord *Item(std::size_t index) const { return items_.at(index).get(); }
    // Replaces the item at index (the old one is freed).
    void SetItem(std::size_t index, std::unique_ptr<TBaseRecord> record);
    virtual std::size_t Add(std::unique_ptr<TBaseRecord> record);
    virtual void Insert(std::size_t index, std::unique_ptr<TBaseRecord> record);
    void Delete(std::size_t index);
    // Removes the item at index and hands it over.
    std::unique_ptr<TBaseRecord> Extract(std::size_t index);
    void Clear();
    // Appends a clone of every record of the other list (empty slots stay empty).
    void CopyFrom(const TBaseRecordList &other);
    // For a record that changed size in place.
    void AdaptSize(std::int64_t delta) { totalSize_ += delta; }

    // The sum of TotalSize of the records held.
    virtual std::int64_t TotalSize() const { return totalSize_; }
    // Each record's SaveToStream in list order.
    virtual void SaveToStream(Stream &stream) const;

protected:
    // Orders the records by a key, keeping the order of equal keys; empty
    // slots go last.
    template <class KeyOf> void SortByKey(KeyOf keyOf)
    {
        std::stable_sort(items_.begin(), items_.end(), [&](const auto &a, const auto &b) {
            if (!a || !b)
                return static_cast<bool>(a) && !b;
            return keyOf(*a) < keyOf(*b);
        });
    }
    // On a list sorted by SortByKey: index of the first record with the key, or
    // where one would be inserted; true when found.
    template <class KeyOf, class Key> bool FindKey(Key key, KeyOf keyOf, std::size_t &index) const
    {
        const auto at = std::lower_bound(items_.begin(), items_.end(), key,
                                         [&](const auto &item, Key k) { return item && keyOf(*item) < k; });
        index = static_cast<std::size_t>(at - items_.begin());
        return at != items_.end() && *at && keyOf(**at) == key;
    }

    std::vector<std::unique_ptr<TBaseRecord>> items_;

private:
    static std::int64_t SizeOf(const TBaseRecord *record) { return record ? record->TotalSize() : 0; }
    std::int64_t totalSize_ = 0;
};

// A list of row/column records (data starting with row and column).
class TBaseRowColRecordList : public TBaseRecordList
{
public:
    std::size_t Add(std::unique_ptr<TBaseRecord> record) override;
    void Insert(std::size_t index, std::unique_ptr<TBaseRecord> record) override;
    bool Sorted() const { return sorted_; }
    // Orders the records by column (the u16 at data 2).
    void Sort();
    // Sorts first when needed, then binary search: index is the first record of
    // that column or where it would go; true when found.
    bool Find(std::int32_t column, std::size_t &index);
    // The records whose row (u16 at 0) and column (u16 at 2) lie in the range.
    virtual void SaveRangeToStream(Stream &stream, const TXlsCellRange &range) const;
    virtual std::int64_t TotalRangeSize(const TXlsCellRange &range) const;
    void OffsetAll(std::int64_t rowOffset, std::int64_t columnOffset);
    void ArrangeInsertAll(std::int64_t rowPosition, std::int64_t rowCount, std::int64_t columnPosition,
                          std::int64_t columnCount, const struct TSheetInfo &sheetInfo);

protected:
    static bool InRange(const TBaseRecord &record, const TXlsCellRange &range);
    bool sorted_ = false;
};

} // namespace spreadsheet
