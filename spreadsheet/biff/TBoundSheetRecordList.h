// The BOUNDSHEET records of the workbook, one per sheet in sheet order.
#pragma once

#include "spreadsheet/biff/TBaseRecordList.h"

#include <string>

namespace spreadsheet {

class TBoundSheetRecord;

class TBoundSheetRecordList : public TBaseRecordList
{
public:
    TBoundSheetRecord &Sheet(std::size_t index) const;
    std::u16string GetSheetName(std::size_t index) const;
    // Keeps the list's total size in step with the record's new size.
    void SetSheetName(std::size_t index, const std::u16string &name);
    // The visibility bits 0-1 of the options (0 visible, 1 hidden, 2 very hidden).
    std::uint8_t GetVisible(std::size_t index) const;
    void SetVisible(std::size_t index, std::uint8_t visibility);
};

// The NAME records of the workbook. The operations on names (sheet and
// reference shifts) belong to the NAME record class of the formula layer.
class TNameRecordList : public TBaseRecordList
{
};

// The SHRFMLA records of a sheet, searched by the 32-bit key of the formula
// they followed (row + column x 65536). The key of a record comes from keyOf,
// given by the layer that owns the shared-formula record class.
class TShrFmlaRecordList : public TBaseRecordList
{
public:
    using KeyFunction = std::uint32_t (*)(const TBaseRecord &record);
    explicit TShrFmlaRecordList(KeyFunction keyOf) : keyOf_(keyOf) {}

    std::size_t Add(std::unique_ptr<TBaseRecord> record) override;
    bool Sorted() const { return sorted_; }
    void Sort();
    // Index of the first record with the key, or where it would go; true when found.
    bool Find(std::uint32_t key, std::size_t &index);

private:
    KeyFunction keyOf_;
    bool sorted_ = false;
};

} // namespace spreadsheet
