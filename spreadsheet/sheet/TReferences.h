// The workbook's external references: SUPBOOK records with their EXTERNNAME
// records and the EXTERNSHEET entries that 3-D references in formulas point
// at. Gives the sheet of an entry and the entry of a sheet range (adding one
// when missing), and keeps them right when sheets are inserted or deleted.
#pragma once

#include "spreadsheet/biff/TBaseRecord.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace spreadsheet {

class Stream;

namespace ReferenceRecordId {
inline constexpr std::uint16_t ExternSheet = 0x0017;
inline constexpr std::uint16_t ExternName = 0x0023;
inline constexpr std::uint16_t ExternName2 = 0x0223;
inline constexpr std::uint16_t SupBook = 0x01AE;
} // namespace ReferenceRecordId

// SUPBOOK (0x01AE): the sheet count, then either the local marker 0x0401 or
// an external workbook's file name and sheet names.
class TSupBookRecord : public RecordClass<TSupBookRecord, TBaseRecord>
{
public:
    // Fewer than 4 data bytes raise "Record with ID 0x%x is invalid".
    TSupBookRecord(std::uint16_t id, std::vector<std::uint8_t> data);
    static std::unique_ptr<TSupBookRecord> CreateLocal(std::uint16_t sheetCount);
    std::unique_ptr<TBaseRecord> Clone() const override;

    bool IsLocal() const;
    std::uint16_t SheetCount() const;
    // An external workbook's encoded file name and its sheet names; text that
    // is not there reads as empty.
    std::u16string EncodedFileName() const;
    std::u16string SheetName(std::size_t index) const;

    std::vector<std::unique_ptr<TBaseRecord>> &ExternNames() { return names_; }
    const std::vector<std::unique_ptr<TBaseRecord>> &ExternNames() const { return names_; }
    void SaveToStream(Stream &stream) const override;
    std::int64_t TotalSize() const override;

private:
    std::vector<std::unique_ptr<TBaseRecord>> names_;
};

// EXTERNNAME (0x0023): options, two words, then the name (8-bit count).
class TExternNameRecord : public RecordClass<TExternNameRecord, TBaseRecord>
{
public:
    using RecordClass::RecordClass;
    // The name; empty when the record is too short to hold it.
    std::u16string Name() const;
};

// EXTERNSHEET (0x0017): count, then entries of SupBook, FirstSheet, LastSheet.
class TExternSheetRecord : public RecordClass<TExternSheetRecord, TBaseRecord>
{
public:
    using RecordClass::RecordClass;
};

struct TExternRef
{
    std::uint16_t SupBook = 0;
    std::uint16_t FirstSheet = 0;
    std::uint16_t LastSheet = 0;
    bool operator==(const TExternRef &) const = default;
};

class TReferences
{
public:
    // The number of sheets of the workbook, for a new local SUPBOOK.
    void SetSheetCount(std::function<std::int32_t()> sheetCount) { sheetCount_ = std::move(sheetCount); }

    void AddSupBook(std::unique_ptr<TSupBookRecord> record);
    // Goes to the last SUPBOOK ("Error reading Excel records. File invalid"
    // when there is none).
    void AddExternName(std::unique_ptr<TBaseRecord> record);
    // Appends the entries of an EXTERNSHEET and its CONTINUE records; a count
    // past the data raises "Error reading Excel records. File invalid".
    void LoadExternSheet(const TBaseRecord &record);

    std::size_t SupBookCount() const { return supBooks_.size(); }
    const TSupBookRecord &SupBook(std::size_t index) const { return *supBooks_.at(index); }
    std::size_t Count() const { return refs_.size(); }
    const TExternRef &Ref(std::size_t index) const { return refs_.at(index); }
    std::int32_t LocalSupBook() const { return local_; }

    // The entry of a sheet range on the local SUPBOOK, added when missing.
    std::int32_t GetExternSheet(std::int32_t firstSheet, std::int32_t lastSheet);
    std::int32_t GetExternSheetOfSheet(std::int32_t sheet) { return GetExternSheet(sheet, sheet); }
    // The sheet of an entry: its first sheet when the entry is one local
    // sheet, else -1. An index outside raises "The index ... Sheet Reference".
    std::int32_t GetSheetOfExternSheet(std::int32_t index) const;
    // Points an entry at one sheet of the workbook (first and last sheet, on
    // the local SUPBOOK, added when missing); same index check.
    void SetSheetOfExternSheet(std::int32_t index, std::int32_t sheet);
    // The text before a 3-D reference of the entry ("'Name'!", "'A:B'!",
    // "'C:\dir\[Book.xls]Sheet'!"), empty when there is no name.
    QString GetExternSheetName(std::int32_t index,
                               const std::function<QString(std::int32_t sheet)> &sheetName) const;
    // The name nameIndex (1-based) of the entry's SUPBOOK.
    QString ExternNameText(std::int32_t index, std::int32_t nameIndex) const;
    // Sheets inserted (count > 0) or deleted (count < 0) at position.
    void InsertSheets(std::int32_t position, std::int32_t count);

    void Clear();
    void CopyFrom(const TReferences &other);
    // SUPBOOKs with their EXTERNNAMEs, then EXTERNSHEET (with CONTINUE
    // records past 1,370 entries; always written).
    void SaveToStream(Stream &stream) const;
    std::int64_t TotalSize() const;

private:
    void CheckIndex(std::int32_t index) const;

    std::vector<std::unique_ptr<TSupBookRecord>> supBooks_;
    std::vector<TExternRef> refs_;
    std::int32_t local_ = -1;
    std::function<std::int32_t()> sheetCount_;
};

} // namespace spreadsheet
