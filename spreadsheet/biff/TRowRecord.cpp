// The ROW record.
#include "spreadsheet/biff/TRowRecord.h"

#include "spreadsheet/biff/ByteRoutines.h"

namespace spreadsheet {

TRowRecord::TRowRecord(std::uint16_t id, std::vector<std::uint8_t> data)
    : RecordClass(id, std::move(data), Size)
{
}

std::unique_ptr<TRowRecord> TRowRecord::CreateStandardRow(std::uint16_t row)
{
    std::vector<std::uint8_t> data(Size, 0);
    SetWord(data, 0, row);
    SetWord(data, 6, 255);
    SetWord(data, 12, AlwaysSetFlag);
    SetWord(data, 14, DefaultXF);
    return std::make_unique<TRowRecord>(RecordId::Row, std::move(data));
}

std::uint16_t TRowRecord::Height() const
{
    return GetWord(Data(), 6);
}
void TRowRecord::SetHeight(std::uint16_t height)
{
    SetWord(Data(), 6, height);
}
std::uint16_t TRowRecord::MinCol() const
{
    return GetWord(Data(), 2);
}
void TRowRecord::SetMinCol(std::uint16_t column)
{
    SetWord(Data(), 2, column);
}
std::uint16_t TRowRecord::MaxCol() const
{
    return GetWord(Data(), 4);
}
void TRowRecord::SetMaxCol(std::uint16_t column)
{
    SetWord(Data(), 4, column);
}
std::uint16_t TRowRecord::Options() const
{
    return GetWord(Data(), 12);
}
void TRowRecord::SetOptions(std::uint16_t options)
{
    SetWord(Data(), 12, options);
}

std::uint16_t TRowRecord::XF() const
{
    return IsFormatted() ? static_cast<std::uint16_t>(GetWord(Data(), 14) & 0x0FFF) : DefaultXF;
}

void TRowRecord::SetXF(std::uint16_t xf)
{
    SetOptions(Options() | FormattedFlag | AlwaysSetFlag);
    SetWord(Data(), 14, static_cast<std::uint16_t>(xf & 0x0FFF));
}

bool TRowRecord::IsHidden() const
{
    return Options() & HiddenFlag;
}

void TRowRecord::SetHidden(bool hidden)
{
    SetOptions(hidden ? Options() | HiddenFlag : Options() & ~HiddenFlag);
}

bool TRowRecord::IsAutoHeight() const
{
    return !(Options() & ManualHeightFlag);
}
void TRowRecord::ManualHeight()
{
    SetOptions(Options() | ManualHeightFlag);
}
void TRowRecord::AutoHeight()
{
    SetOptions(Options() & ~ManualHeightFlag);
}
bool TRowRecord::IsFormatted() const
{
    return Options() & FormattedFlag;
}

void TRowRecord::SetOutlineLevel(std::int32_t level)
{
    SetOptions(static_cast<std::uint16_t>((Options() & ~OutlineMask) | (level & OutlineMask)));
}

std::uint8_t TRowRecord::OutlineLevel() const
{
    return Options() & OutlineMask;
}
bool TRowRecord::IsModified() const
{
    return Options() != AlwaysSetFlag;
}

void TRowRecord::SaveRangeToStream(Stream &stream, std::int32_t firstColumn, std::int32_t lastColumn) const
{
    // The record is written from a narrowed copy of its bytes, so the stored
    // span is untouched even when the write fails.
    std::vector<std::uint8_t> bytes = Data();
    if (firstColumn > GetWord(bytes, 2))
        SetWord(bytes, 2, static_cast<std::uint16_t>(firstColumn));
    if (lastColumn + 1 < GetWord(bytes, 4))
        SetWord(bytes, 4, static_cast<std::uint16_t>(lastColumn + 1));
    TBaseRecord(Id(), std::move(bytes)).SaveToStream(stream);
}

} // namespace spreadsheet
