// FORMULA (0x0006): a formula cell with its cached result, its tokens and the
// ARRAY or TABLE record attached to it.
#pragma once

#include "spreadsheet/biff/TCellRecord.h"

#include <optional>
#include <span>

namespace spreadsheet {

class TArrayRecord;
class TTableRecord;
struct ShiftContext;
struct RowReach;

class TFormulaRecord : public RecordClass<TFormulaRecord, TCellRecord>
{
public:
    // Offsets in the record's data.
    static constexpr std::size_t ResultOffset = 6;
    static constexpr std::size_t OptionsOffset = 14;
    static constexpr std::size_t TokenSizeOffset = 20;
    static constexpr std::size_t TokensOffset = 22;
    // Calculate when the workbook is opened.
    static constexpr std::uint16_t CalcOnLoad = 0x0002;

    // Decodes the cached result into Value, then rewrites the stored result as
    // an error so the workbook is recalculated when opened. A record too short
    // to hold a formula raises "Record with ID 0x%x is invalid".
    TFormulaRecord(std::uint16_t id, std::vector<std::uint8_t> data);

    // A new formula for a cell: dataSize zeroed bytes, row, column, XF and the
    // cached result of value (numbers and booleans; anything else leaves 0).
    static std::unique_ptr<TFormulaRecord> CreateForCell(std::uint16_t id, std::uint16_t row,
                                                         std::uint16_t col, std::uint16_t xf,
                                                         std::size_t dataSize, const Variant &value);

    Variant GetValue() const override { return m_value; }
    void SetValue(const Variant &value) override { m_value = value; }
    // Stores a computed result, or none as an empty text (what a reader that
    // does not recalculate shows), and keeps the formula marked for
    // recalculation when the workbook is opened.
    void SetCachedResult(std::optional<double> result);

    // TABLE and ARRAY records read after the formula are kept as its own.
    void AttachRecord(std::unique_ptr<TBaseRecord> record) override;
    void SetTableRecord(std::unique_ptr<TBaseRecord> record);
    void SetArrayRecord(std::unique_ptr<TBaseRecord> record);
    TTableRecord *TableRecord() const;
    TArrayRecord *ArrayRecord() const;

    // The token size (cce) and the token bytes, bounded by the data there.
    std::uint16_t TokenSize() const;
    std::span<const std::uint8_t> TokenData() const;

    // True for a formula that only points at a shared formula: 27 bytes of
    // data, cce 5 and the one token 0x01. Key: the token's row in the low 16
    // bits, its column in the high 16 bits.
    bool IsSharedFormulaRef(std::uint32_t &key) const;
    // Replaces the tokens by those of the SHRFMLA data (cce, tokens and
    // additional data from its offset 8) made absolute for this cell. Returns
    // the change of the record's size.
    std::int64_t ExpandSharedFormula(std::span<const std::uint8_t> sharedData);
    // True for a cell of an array formula: its one token (0x01) names the
    // range's first cell, whose FORMULA holds the ARRAY record. Asked after
    // the shared formulas of the sheet are expanded.
    bool IsArrayFormulaPart(std::uint16_t &firstRow, std::uint16_t &firstCol) const;

    void ArrangeInsert(std::int64_t rowPosition, std::int64_t rowCount, std::int64_t columnPosition,
                       std::int64_t columnCount, const TSheetInfo &sheetInfo) override;
    void ArrangeCopy(std::int64_t rowOffset, std::int64_t columnOffset) override;
    // How far down the references of the formula (and of its array part) reach, as a move of
    // rows meets them; a formula that a move must always visit (a data table, tokens the walk
    // cannot read) reaches every row.
    RowReach ReferenceReach() const;
    // A sheet was copied: references to the sheet it was copied from now name
    // the copy (context as the walker's sheet-copy pass wants it).
    void ArrangeSheetCopy(const ShiftContext &context);

private:
    struct Built
    {
    };
    // A record made by the engine: data and value kept as given.
    TFormulaRecord(Built, std::uint16_t id, std::vector<std::uint8_t> data, Variant value);
    void OrderAttached();
    // Runs walk (data, start, end) over the formula's tokens, or, for a cell
    // of an array formula, over its link to the range's first cell (as one
    // cell reference) and the ARRAY record it holds (TArrayRecord::Arrange).
    template <class Walker> void Walk(const Walker &walk);
    [[noreturn]] void RaiseTokenError(std::uint32_t tokenId) const;
    Variant m_value;
};

} // namespace spreadsheet
