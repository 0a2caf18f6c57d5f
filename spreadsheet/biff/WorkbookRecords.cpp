// The small records of the workbook globals.
#include "spreadsheet/biff/WorkbookRecords.h"

#include "spreadsheet/biff/BiffStrings.h"
#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/biff/TExcelString.h"
#include "spreadsheet/core/EngineMessages.h"

namespace spreadsheet {

// Getters decode a field from the record's bytes on each call and setters overwrite it there, so
// no second copy can fall out of step with what is saved. The factories pack a complete data block
// first and pass it to the constructor. Of the constructors, only the BOF one defined here looks
// at the content.
TBOFRecord::TBOFRecord(std::uint16_t id, std::vector<std::uint8_t> data) : RecordClass(id, std::move(data))
{
    // The length test comes first, so data too short for version and type is reported as an
    // invalid file.
    if (DataSize() < 4)
        RaiseMessage(MessageId::FileInvalid);
    if (GetWord(Data(), 0) != Biff8Version)
        RaiseMessage(MessageId::InvalidExcelVersion);
}

std::uint16_t TBOFRecord::BofType() const
{
    return GetWord(Data(), 2);
}

std::unique_ptr<TEOFRecord> TEOFRecord::CreateNew()
{
    return std::make_unique<TEOFRecord>(RecordId::Eof, std::vector<std::uint8_t>{});
}

std::unique_ptr<TBoundSheetRecord> TBoundSheetRecord::CreateNew(std::uint16_t optionFlags,
                                                                const std::u16string &name)
{
    const TExcelString text(1, name);
    // The stream position starts as 0 and stays so until SetStreamPosition is called.
    std::vector<std::uint8_t> data(6, 0);
    SetWord(data, 4, optionFlags);
    const auto bytes = text.Bytes();
    data.insert(data.end(), bytes.begin(), bytes.end());
    return std::make_unique<TBoundSheetRecord>(0x0085, std::move(data));
}

std::uint32_t TBoundSheetRecord::StreamPosition() const
{
    return GetLongWord(Data(), 0);
}
void TBoundSheetRecord::SetStreamPosition(std::uint32_t position)
{
    SetLongWord(Data(), 0, position);
}
std::uint16_t TBoundSheetRecord::OptionFlags() const
{
    return GetWord(Data(), 4);
}
std::uint8_t TBoundSheetRecord::Visibility() const
{
    return GetByte(Data(), 4) & 0x03;
}

void TBoundSheetRecord::SetVisibility(std::uint8_t visibility)
{
    // Only bits 0-1 change: a byte of 0x07 with visibility 1 gives 0x04 | 0x01 = 0x05.
    SetByte(Data(), 4, static_cast<std::uint8_t>((GetByte(Data(), 4) & ~0x03) | (visibility & 0x03)));
}

std::u16string TBoundSheetRecord::SheetName() const
{
    std::uint64_t size = 0;
    return ReadBiffString(1, Data(), 6, size);
}

void TBoundSheetRecord::SetSheetName(const std::u16string &name)
{
    // Packed before the data is touched, so a name that is too long raises with the old name still
    // in place.
    const auto bytes = TExcelString(1, name).Bytes();
    if (DataSize() < 6)
        RaiseMessage(MessageId::ErrorReadingRecord);
    // Cuts off the old name whatever its length; position and options stay.
    Data().resize(6);
    Data().insert(Data().end(), bytes.begin(), bytes.end());
}

std::unique_ptr<TCodeNameRecord> TCodeNameRecord::CreateNew(const std::u16string &name)
{
    return std::make_unique<TCodeNameRecord>(0x01BA, TExcelString(2, name).Bytes());
}

std::u16string TCodeNameRecord::Name() const
{
    std::uint64_t size = 0;
    return ReadBiffString(2, Data(), 0, size);
}

std::uint16_t TWindow1Record::ActiveSheet() const
{
    return GetWord(Data(), 10);
}

void TWindow1Record::SetActiveSheet(std::uint16_t sheet)
{
    // Call this before SetFirstSheetVisible, because the first visible tab is reset here.
    SetWord(Data(), 10, sheet);
    SetWord(Data(), 12, 0);
    SetWord(Data(), 14, 1);
}

std::uint16_t TWindow1Record::FirstSheetVisible() const
{
    return GetWord(Data(), 12);
}
void TWindow1Record::SetFirstSheetVisible(std::uint16_t sheet)
{
    SetWord(Data(), 12, sheet);
}
std::uint16_t TWindow1Record::SelectedCount() const
{
    return GetWord(Data(), 14);
}

std::uint16_t TWordFlagRecord::Value() const
{
    return GetWord(Data(), 0);
}
void TWordFlagRecord::SetValue(std::uint16_t value)
{
    SetWord(Data(), 0, value);
}

} // namespace spreadsheet
