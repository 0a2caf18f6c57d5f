// The ROW record.
#include "spreadsheet/biff/TRowRecord.h"

#include "spreadsheet/biff/ByteRoutines.h"

#include <algorithm>

namespace spreadsheet {

// Reads and edits the 16 data bytes of a ROW record in place. RowFields does the work on a bare
// byte pointer, and TRowRecord's accessors forward to it through Fields(), a view over the
// record's own bytes, so a write through the view changes the record itself. The hidden, height
// mode, formatted and outline settings share the options word at 12, so their setters read it,
// change their own bits and write it back.
TRowRecord::TRowRecord(std::uint16_t id, std::vector<std::uint8_t> data)
    : RecordClass(id, std::move(data), Size)
{
}

std::unique_ptr<TRowRecord> TRowRecord::CreateStandardRow(std::uint16_t row)
{
    std::vector<std::uint8_t> data(Size, 0);
    RowFields::FillStandard(data.data(), row);
    return std::make_unique<TRowRecord>(RecordId::Row, std::move(data));
}

// RowFields

void RowFields::FillStandard(std::uint8_t *bytes, std::uint16_t row)
{
    // Clears whatever the bytes held, so the words not set below (the column span at 2 and 4, and
    // those at 8 and 10) start as 0.
    std::fill(bytes, bytes + TRowRecord::Size, std::uint8_t(0));
    RowFields fields(bytes);
    fields.SetRow(row);
    fields.SetHeight(255);
    fields.SetOptions(TRowRecord::AlwaysSetFlag);
    fields.SetWord(14, TRowRecord::DefaultXF);
}

// The word at 14 counts only while FormattedFlag is set: with the flag clear, a stored 0x0012
// still reads as 15.
std::uint16_t RowFields::XF() const
{
    return IsFormatted() ? static_cast<std::uint16_t>(Word(14) & 0x0FFF) : TRowRecord::DefaultXF;
}

void RowFields::SetXF(std::uint16_t xf)
{
    // Without the flag XF() would go on returning 15 whatever is stored.
    SetOptions(Options() | TRowRecord::FormattedFlag | TRowRecord::AlwaysSetFlag);
    SetWord(14, static_cast<std::uint16_t>(xf & 0x0FFF));
}

bool RowFields::IsHidden() const
{
    return Options() & TRowRecord::HiddenFlag;
}

void RowFields::SetHidden(bool hidden)
{
    SetOptions(hidden ? Options() | TRowRecord::HiddenFlag : Options() & ~TRowRecord::HiddenFlag);
}

bool RowFields::IsAutoHeight() const
{
    return !(Options() & TRowRecord::ManualHeightFlag);
}
// Changes only the flag. SetHeight in turn leaves the flag alone, so setting a height by hand
// takes both calls.
void RowFields::ManualHeight()
{
    SetOptions(Options() | TRowRecord::ManualHeightFlag);
}
void RowFields::AutoHeight()
{
    SetOptions(Options() & ~TRowRecord::ManualHeightFlag);
}
bool RowFields::IsFormatted() const
{
    return Options() & TRowRecord::FormattedFlag;
}

// The level is masked, not clamped: 7 is stored as 7, but 9 becomes 1.
void RowFields::SetOutlineLevel(std::int32_t level)
{
    SetOptions(static_cast<std::uint16_t>((Options() & ~TRowRecord::OutlineMask) |
                                          (level & TRowRecord::OutlineMask)));
}

std::uint8_t RowFields::OutlineLevel() const
{
    return Options() & TRowRecord::OutlineMask;
}
// Looks at the options word alone: on a default row SetHeight leaves this false, while
// ManualHeight() makes the word 0x0140 and the result true.
bool RowFields::IsModified() const
{
    return Options() != TRowRecord::AlwaysSetFlag;
}

// TRowRecord

std::uint16_t TRowRecord::Height() const
{
    return Fields().Height();
}
void TRowRecord::SetHeight(std::uint16_t height)
{
    Fields().SetHeight(height);
}
std::uint16_t TRowRecord::MinCol() const
{
    return Fields().MinCol();
}
void TRowRecord::SetMinCol(std::uint16_t column)
{
    Fields().SetMinCol(column);
}
std::uint16_t TRowRecord::MaxCol() const
{
    return Fields().MaxCol();
}
void TRowRecord::SetMaxCol(std::uint16_t column)
{
    Fields().SetMaxCol(column);
}
std::uint16_t TRowRecord::Options() const
{
    return Fields().Options();
}
void TRowRecord::SetOptions(std::uint16_t options)
{
    Fields().SetOptions(options);
}
std::uint16_t TRowRecord::XF() const
{
    return Fields().XF();
}
void TRowRecord::SetXF(std::uint16_t xf)
{
    Fields().SetXF(xf);
}
bool TRowRecord::IsHidden() const
{
    return Fields().IsHidden();
}
void TRowRecord::SetHidden(bool hidden)
{
    Fields().SetHidden(hidden);
}
bool TRowRecord::IsAutoHeight() const
{
    return Fields().IsAutoHeight();
}
void TRowRecord::ManualHeight()
{
    Fields().ManualHeight();
}
void TRowRecord::AutoHeight()
{
    Fields().AutoHeight();
}
bool TRowRecord::IsFormatted() const
{
    return Fields().IsFormatted();
}
void TRowRecord::SetOutlineLevel(std::int32_t level)
{
    Fields().SetOutlineLevel(level);
}
std::uint8_t TRowRecord::OutlineLevel() const
{
    return Fields().OutlineLevel();
}
bool TRowRecord::IsModified() const
{
    return Fields().IsModified();
}

void TRowRecord::SaveRangeToStream(Stream &stream, std::int32_t firstColumn, std::int32_t lastColumn) const
{
    // The record is written from a narrowed copy of its bytes, so the stored
    // span is untouched even when the write fails.
    std::vector<std::uint8_t> bytes = Data();
    // The span is only ever narrowed: stored words 2 and 10 (columns 2 to 9) written for 4..6
    // become 4 and 7, while 0..20 leaves them as they are.
    if (firstColumn > GetWord(bytes, 2))
        SetWord(bytes, 2, static_cast<std::uint16_t>(firstColumn));
    if (lastColumn + 1 < GetWord(bytes, 4))
        SetWord(bytes, 4, static_cast<std::uint16_t>(lastColumn + 1));
    TBaseRecord(Id(), std::move(bytes)).SaveToStream(stream);
}

} // namespace spreadsheet
