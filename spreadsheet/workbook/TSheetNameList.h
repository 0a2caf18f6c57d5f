// The sheet names of a workbook, kept ordered for the unique-name search, and
// the BOUNDSHEET records with their names kept in step.
#pragma once

#include "spreadsheet/biff/TBoundSheetRecordList.h"

#include <cstdint>
#include <string>
#include <vector>

namespace spreadsheet {

// A sheet name holds at most 31 characters.
inline constexpr std::size_t MaxSheetNameLength = 31;

class TSheetNameList
{
public:
    struct Entry
    {
        std::u16string Name;
        std::int32_t Suffix = 0;
        std::u16string FullName() const;
    };

    // The first 31 characters, with / \ ? [ ] * made "_" and ":" made ".".
    static std::u16string MakeValidSheetName(const std::u16string &name);

    std::size_t Count() const { return items_.size(); }
    const Entry &Item(std::size_t index) const { return items_.at(index); }

    // Refuses a name held already with "Sheet name already exists: %s".
    void Add(const std::u16string &name);
    // Adds name, or name followed by the first free number after the highest
    // one given to that name so far; returns the full name added.
    std::u16string AddUniqueName(const std::u16string &name);
    void Delete(const std::u16string &name);
    void Rename(const std::u16string &oldName, const std::u16string &newName);
    bool FindBase(const std::u16string &name, std::size_t &index) const;
    bool FindFull(const std::u16string &name, std::size_t &index) const;
    void Clear() { items_.clear(); }

    // Shorter names first; equal lengths by character codes.
    static int Compare(const std::u16string &a, const std::u16string &b);

private:
    std::vector<Entry> items_;
};

class TBoundSheetList
{
public:
    TSheetNameList SheetNames;
    TBoundSheetRecordList BoundSheets;

    std::size_t Count() const { return BoundSheets.Count(); }
    // The record's name goes into the name list (a duplicate is refused), then
    // the record is appended.
    void Add(std::unique_ptr<TBaseRecord> boundSheet);
    void InsertSheet(std::size_t index, std::uint16_t optionFlags, const std::u16string &name);
    void DeleteSheet(std::size_t index);
    void Clear();
    void SaveToStream(Stream &stream) const { BoundSheets.SaveToStream(stream); }
    void SaveRangeToStream(Stream &stream, std::int32_t index) const;
    std::int64_t TotalSize() const { return BoundSheets.TotalSize(); }
    std::int64_t TotalRangeSize(std::int32_t index) const;
};

// Whether a defined name may be stored; a one-character name below code 13 is
// a built-in name and gets the built-in flag 0x20 in optionFlags.
bool ValidName(const std::u16string &name, std::uint16_t &optionFlags);

} // namespace spreadsheet
