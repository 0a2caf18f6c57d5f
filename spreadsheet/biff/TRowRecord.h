// The ROW record (0x0208, 16 data bytes): a row's column span, height, options
// and format.
#pragma once

#include "spreadsheet/biff/TBaseRowColRecord.h"

namespace spreadsheet {

// The fields of a ROW record's 16 data bytes, wherever the bytes are kept: in
// a TRowRecord, or packed in a sheet's cell store.
class RowFields
{
public:
    explicit RowFields(std::uint8_t *bytes) : bytes_(bytes) {}

    std::uint16_t Row() const { return Word(0); }
    void SetRow(std::uint16_t row) { SetWord(0, row); }
    std::uint16_t Height() const { return Word(6); }
    void SetHeight(std::uint16_t height) { SetWord(6, height); }
    std::uint16_t MinCol() const { return Word(2); }
    void SetMinCol(std::uint16_t column) { SetWord(2, column); }
    // The stored last column + 1.
    std::uint16_t MaxCol() const { return Word(4); }
    void SetMaxCol(std::uint16_t column) { SetWord(4, column); }
    std::uint16_t Options() const { return Word(12); }
    void SetOptions(std::uint16_t options) { SetWord(12, options); }

    // The low 12 bits of the word at 14 when the row is formatted, else 15.
    std::uint16_t XF() const;
    void SetXF(std::uint16_t xf);
    bool IsHidden() const;
    void SetHidden(bool hidden);
    bool IsAutoHeight() const;
    void ManualHeight();
    void AutoHeight();
    bool IsFormatted() const;
    void SetOutlineLevel(std::int32_t level);
    std::uint8_t OutlineLevel() const;
    // True when the options word is anything but 0x0100.
    bool IsModified() const;

    // The bytes of a new default ROW for a row.
    static void FillStandard(std::uint8_t *bytes, std::uint16_t row);

private:
    std::uint16_t Word(std::size_t at) const
    {
        return static_cast<std::uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
    }
    void SetWord(std::size_t at, std::uint16_t value)
    {
        bytes_[at] = static_cast<std::uint8_t>(value);
        bytes_[at + 1] = static_cast<std::uint8_t>(value >> 8);
    }

    std::uint8_t *bytes_;
};

class TRowRecord : public RecordClass<TRowRecord, TBaseRowColRecord>
{
public:
    static constexpr std::size_t Size = 16;
    // Option bits of the word at 12.
    static constexpr std::uint16_t OutlineMask = 0x0007;
    static constexpr std::uint16_t HiddenFlag = 0x0020;
    static constexpr std::uint16_t ManualHeightFlag = 0x0040; // clear: the height follows the font
    static constexpr std::uint16_t FormattedFlag = 0x0080;
    static constexpr std::uint16_t AlwaysSetFlag = 0x0100;
    static constexpr std::uint16_t DefaultXF = 15;

    // Fewer than 16 data bytes raise "Record with ID 0x%x is invalid". The
    // bytes are kept as read, the word at 8 included, so that a copied stream
    // stays byte-identical.
    TRowRecord(std::uint16_t id, std::vector<std::uint8_t> data);
    // A new default ROW: columns 0 and 0, height 255 twips, options 0x0100, XF 15.
    static std::unique_ptr<TRowRecord> CreateStandardRow(std::uint16_t row);

    RowFields Fields() const { return RowFields(const_cast<std::uint8_t *>(Data().data())); }

    std::uint16_t Height() const;
    void SetHeight(std::uint16_t height);
    std::uint16_t MinCol() const;
    void SetMinCol(std::uint16_t column);
    // The stored last column + 1.
    std::uint16_t MaxCol() const;
    void SetMaxCol(std::uint16_t column);
    std::uint16_t Options() const;
    void SetOptions(std::uint16_t options);

    // The low 12 bits of the word at 14 when the row is formatted, else 15.
    std::uint16_t XF() const;
    void SetXF(std::uint16_t xf);
    bool IsHidden() const;
    void SetHidden(bool hidden);
    bool IsAutoHeight() const;
    void ManualHeight();
    void AutoHeight();
    bool IsFormatted() const;
    void SetOutlineLevel(std::int32_t level);
    std::uint8_t OutlineLevel() const;
    // True when the options word is anything but 0x0100.
    bool IsModified() const;

    // Writes the record with its column span narrowed to first..last column for
    // this write only.
    void SaveRangeToStream(Stream &stream, std::int32_t firstColumn, std::int32_t lastColumn) const;
};

// Row heights kept the same way by every list of rows that offers HasRow, GetRow and AddRow (the
// sheet's cell store, the list of ROW records).
template <class Rows> std::uint16_t RowHeightIn(const Rows &rows, std::int64_t row)
{
    return rows.HasRow(row) ? rows.GetRow(row).Height() : 0;
}

// Adds the row when missing, stores the height and marks it set by hand.
template <class Rows> void SetRowHeightIn(Rows &rows, std::int64_t row, std::uint16_t height)
{
    rows.AddRow(row);
    auto &&fields = rows.GetRow(row);
    fields.SetHeight(height);
    fields.ManualHeight();
}

template <class Rows> bool IsAutoRowHeightIn(const Rows &rows, std::int64_t row)
{
    return !rows.HasRow(row) || rows.GetRow(row).IsAutoHeight();
}

template <class Rows> void SetAutoRowHeightIn(Rows &rows, std::int64_t row, bool automatic)
{
    if (!rows.HasRow(row))
        return;
    if (automatic)
        rows.GetRow(row).AutoHeight();
    else
        rows.GetRow(row).ManualHeight();
}

} // namespace spreadsheet
