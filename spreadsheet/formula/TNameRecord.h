// NAME (0x0018): a defined name, its text and its formula, with the range
// accessors the named-range operations use.
#pragma once

#include "spreadsheet/biff/TBaseRecord.h"
#include "spreadsheet/formula/FormulaShift.h"

#include <QString>

#include <functional>

namespace spreadsheet {

class FormulaContext;
class TBaseRecordList;
struct TSheetInfo;

class TNameRecord : public RecordClass<TNameRecord, TBaseRecord>
{
public:
    static constexpr std::uint16_t RecordIdName = 0x0018;
    // Offsets in the record's data.
    static constexpr std::size_t NameLengthOffset = 3;
    static constexpr std::size_t TokenSizeOffset = 4;
    static constexpr std::size_t SheetOffset = 8;
    static constexpr std::size_t NameOffset = 14;

    using RecordClass::RecordClass;

    // A new NAME from a named range: name, formula text, option flags and the
    // sheet the name is local to (-1 for a workbook name); sheetName is the
    // sheet whose cells plain references in the formula mean.
    static std::unique_ptr<TNameRecord> CreateFromText(const QString &name, const QString &formula,
                                                       std::uint16_t options, int sheet,
                                                       const QString &sheetName, FormulaContext *context,
                                                       const FormulaNames *names);

    QString GetName() const;
    // The sheet the name is local to, -1 for a workbook name.
    int Sheet() const;
    std::uint16_t TokenSize() const;
    // Where the formula tokens start (after the name's characters).
    std::size_t TokenStart() const;

    // The range of a name whose formula starts with a 3D reference or area;
    // -1 when there is none.
    int FirstRow() const;
    int LastRow() const;
    int FirstCol() const;
    int LastCol() const;
    // The sheet of the first token's external-sheet index; -1 without a range.
    int RangeSheet(const std::function<int(int)> &sheetOfExternRef) const;

    // Setters turn a single 3D reference into a 3D area first (the record
    // grows by 4 bytes); the list that holds the record, when given, has its
    // size total moved by the growth. Columns become absolute.
    void SetFirstRow(int value, TBaseRecordList *owner = nullptr);
    void SetLastRow(int value, TBaseRecordList *owner = nullptr);
    void SetFirstCol(int value, TBaseRecordList *owner = nullptr);
    void SetLastCol(int value, TBaseRecordList *owner = nullptr);

    // The formula's references after rows or columns moved.
    void ArrangeInsert(std::int64_t rowPosition, std::int64_t rowCount, std::int64_t columnPosition,
                       std::int64_t columnCount, const TSheetInfo &sheetInfo);
    // A sheet-local name of sheet sheetPos or later follows the sheets moving by delta.
    void ShiftSheet(int sheetPos, int delta);
    // For a copy of the name made for a copied sheet: references to the own
    // sheet and names are pointed at the target sheet, which the name becomes local to.
    void CopyToSheet(const ShiftContext &context);

private:
    // Size of the name string from offset 14 (option byte, characters, extras).
    std::size_t NameStringSize() const;
    // Position of the first token when it is a 3D reference or area.
    bool FirstRangeToken(std::size_t &position, bool &isArea) const;
    // Makes the first token an area (growing a single reference); false when there is no range.
    bool EnsureArea(std::size_t &position, TBaseRecordList *owner);
    void SetRangeWord(std::size_t offsetInToken, int value, bool column, TBaseRecordList *owner);
    [[noreturn]] void RaiseTokenError(std::uint32_t tokenId) const;
};

} // namespace spreadsheet
