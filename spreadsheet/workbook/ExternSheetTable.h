// The workbook's external references as formulas use them: the SUPBOOK records
// (with the EXTERNNAME records that follow each) kept as read, and the
// EXTERNSHEET entries (book, first sheet, last sheet) that 3D references
// index, rewritten as one EXTERNSHEET on save.
#pragma once

#include "spreadsheet/biff/TBaseRecordList.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace spreadsheet {

class ExternSheetTable
{
public:
    struct Entry
    {
        std::int32_t Book = 0;
        std::int32_t First = 0;
        std::int32_t Last = 0;
    };

    static constexpr std::uint16_t SupBookId = 0x01AE;
    static constexpr std::uint16_t ExternNameId = 0x0023;
    static constexpr std::uint16_t ExternSheetId = 0x0017;

    // Takes a SUPBOOK or EXTERNNAME record; reads the entries of an EXTERNSHEET
    // (which is not kept: it is written again from the entries).
    void Load(std::unique_ptr<TBaseRecord> record);
    void Clear();
    // SUPBOOK and EXTERNNAME records, then the EXTERNSHEET; the local SUPBOOK
    // is given the workbook's present sheet count.
    void SaveToStream(Stream &stream, std::int32_t sheetCount) const;
    std::int64_t TotalSize() const;

    std::size_t Count() const { return entries_.size(); }
    const Entry &Item(std::size_t index) const { return entries_.at(index); }
    // The sheet of a local entry (its first sheet); -1 for an external or
    // unknown entry.
    std::int32_t GetSheet(std::int32_t index) const;
    void SetSheet(std::int32_t index, std::int32_t sheet);
    // The entry of a pair of local sheets, added when missing.
    std::int32_t ExternRefOfSheets(std::int32_t first, std::int32_t last);
    // Local entries follow count sheets inserted (count > 0) or deleted
    // (count < 0) at position; references into deleted sheets become invalid.
    void InsertSheets(std::int32_t position, std::int32_t count);

    // The sheet text of an entry, "[Book.xls]Sheet1" or "Sheet1:Sheet3";
    // sheetName gives the local sheets' names.
    QString SheetText(std::int32_t index, const std::vector<QString> &localSheets) const;
    // The name of an external name (1-based within the entry's book).
    QString ExternName(std::int32_t index, std::int32_t nameIndex) const;

private:
    struct Book
    {
        bool Local = false;
        bool AddIn = false;
        QString FileName;
        std::vector<QString> SheetNames;
        std::vector<QString> ExternNames;
    };
    std::int32_t LocalBook();

    TBaseRecordList records_; // SUPBOOK and EXTERNNAME in read order
    std::vector<Book> books_;
    std::vector<Entry> entries_;
};

} // namespace spreadsheet
