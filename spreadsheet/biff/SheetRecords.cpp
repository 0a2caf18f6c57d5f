// The small records of a worksheet.
#include "spreadsheet/biff/SheetRecords.h"

#include "spreadsheet/biff/BiffStrings.h"
#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/biff/TExcelString.h"
#include "spreadsheet/core/EngineMessages.h"

namespace spreadsheet {

std::uint32_t TDimensionsRecord::FirstRow() const
{
    return GetLongWord(Data(), 0);
}
std::uint32_t TDimensionsRecord::LastRowPlusOne() const
{
    return GetLongWord(Data(), 4);
}
std::uint16_t TDimensionsRecord::FirstColumn() const
{
    return GetWord(Data(), 8);
}
std::uint16_t TDimensionsRecord::LastColumnPlusOne() const
{
    return GetWord(Data(), 10);
}

// Rows take 32 bits and columns 16, and both ends are one past the last used cell: A1:C5 is stored
// as 0, 5, 0, 3. The bytes are written in place, so the record must already hold all 12.
void TDimensionsRecord::SetDimensions(std::uint32_t firstRow, std::uint32_t lastRowPlusOne,
                                      std::uint16_t firstColumn, std::uint16_t lastColumnPlusOne)
{
    SetLongWord(Data(), 0, firstRow);
    SetLongWord(Data(), 4, lastRowPlusOne);
    SetWord(Data(), 8, firstColumn);
    SetWord(Data(), 10, lastColumnPlusOne);
}

// A copy starts unselected, so copying a selected sheet does not leave two selected. The cast
// relies on TBaseRecord::Clone making an object of this same class.
std::unique_ptr<TBaseRecord> TWindow2Record::Clone() const
{
    auto copy = TBaseRecord::Clone();
    static_cast<TWindow2Record &>(*copy).SetSelected(false);
    return copy;
}

std::uint16_t TWindow2Record::Options() const
{
    return GetWord(Data(), 0);
}
void TWindow2Record::SetOptions(std::uint16_t options)
{
    SetWord(Data(), 0, options);
}
std::uint16_t TWindow2Record::TopRow() const
{
    return GetWord(Data(), 2);
}
bool TWindow2Record::IsSelected() const
{
    return Options() & Selected;
}

void TWindow2Record::SetSelected(bool selected)
{
    // Selected and Paged are set and cleared together, and the other option bits stay as they
    // were.
    SetOptions(selected ? Options() | Selected | Paged : Options() & ~(Selected | Paged));
}

std::unique_ptr<TSCLRecord> TSCLRecord::CreateNew(std::int32_t zoom)
{
    // SetZoom writes into existing bytes, so the four must be there first.
    auto record = std::make_unique<TSCLRecord>(0x00A0, std::vector<std::uint8_t>(4, 0));
    record->SetZoom(zoom);
    return record;
}

std::int32_t TSCLRecord::Zoom() const
{
    const std::int64_t numerator = GetWord(Data(), 0), denominator = GetWord(Data(), 2);
    // A zero denominator counts as normal size and must be caught before the division.
    if (denominator == 0)
        return 100;
    const std::int64_t scaled = numerator * 100;
    std::int64_t quotient = scaled / denominator;
    const std::int64_t twiceRest = 2 * (scaled % denominator);
    // Rounds to the nearest percent, with halves going to the even number: 1/8 is 12.5 and gives
    // 12, 3/8 is 37.5 and gives 38.
    if (twiceRest > denominator || (twiceRest == denominator && (quotient & 1)))
        ++quotient;
    return static_cast<std::int32_t>(quotient);
}

void TSCLRecord::SetZoom(std::int32_t zoom)
{
    // Keeps the zoom within 10 to 400 percent, so 500 is stored as 400/100. With 100 as
    // denominator, Zoom() gives back exactly the limited value.
    const std::int32_t limited = zoom < 10 ? 10 : zoom > 400 ? 400 : zoom;
    SetWord(Data(), 0, static_cast<std::uint16_t>(limited));
    SetWord(Data(), 2, 100);
}

std::uint16_t TWordValueRecord::Value() const
{
    return GetWord(Data(), 0);
}

std::u16string TPageHeaderFooterRecord::Text() const
{
    // A record without data means no text and has no string to parse.
    if (DataSize() == 0)
        return {};
    std::uint64_t size = 0;
    return ReadBiffString(2, Data(), 0, size);
}

void TPageHeaderFooterRecord::SetText(const std::u16string &text)
{
    // Replaces the data whole, so the record's size changes with the text. The first argument must
    // match the one Text() passes, or the string would be read back with another layout.
    Data() = TExcelString(2, text).Bytes();
}

double TMarginRecord::Value() const
{
    return GetDouble(Data(), 0);
}

void TMarginRecord::SetValue(double inches)
{
    // Only a record of exactly one double may be changed, which is stricter than Value(), where 8
    // bytes or more will do.
    if (DataSize() != 8)
        throw EExcelException("Error in Margin Record");
    SetDouble(Data(), 0, inches);
}

std::uint16_t TSetupRecord::PaperSize() const
{
    // While NotSet() holds, the stored printer words mean nothing and defaults stand in: paper
    // size 0, scale and resolutions 100, copies 1. The first page number, fit sizes, options and
    // margins are read regardless.
    return NotSet() ? 0 : GetWord(Data(), 0);
}
std::uint16_t TSetupRecord::Scale() const
{
    return NotSet() ? 100 : GetWord(Data(), 2);
}
std::uint16_t TSetupRecord::FirstPageNumber() const
{
    return GetWord(Data(), 4);
}
std::uint16_t TSetupRecord::FitWidth() const
{
    return GetWord(Data(), 6);
}
std::uint16_t TSetupRecord::FitHeight() const
{
    return GetWord(Data(), 8);
}
std::uint16_t TSetupRecord::Options() const
{
    return GetWord(Data(), 10);
}
std::uint16_t TSetupRecord::HResolution() const
{
    return NotSet() ? 100 : GetWord(Data(), 12);
}
std::uint16_t TSetupRecord::VResolution() const
{
    return NotSet() ? 100 : GetWord(Data(), 14);
}
double TSetupRecord::HeaderMargin() const
{
    return GetDouble(Data(), 16);
}
double TSetupRecord::FooterMargin() const
{
    return GetDouble(Data(), 24);
}
std::uint16_t TSetupRecord::Copies() const
{
    return NotSet() ? 1 : GetWord(Data(), 32);
}

// Stores one printer word and clears NoPrinterSettings, which would otherwise mark the new value
// as not set. The flag covers the printer words together, so the stored values of the others count
// from then on too. The high byte of the options is cleared as well.
void TSetupRecord::StorePrinterWord(std::size_t offset, std::uint16_t value)
{
    SetWord(Data(), offset, value);
    SetWord(Data(), 10, static_cast<std::uint16_t>(Options() & 0x00FF & ~NoPrinterSettings));
}

void TSetupRecord::SetPaperSize(std::uint16_t value)
{
    StorePrinterWord(0, value);
}
void TSetupRecord::SetHResolution(std::uint16_t value)
{
    StorePrinterWord(12, value);
}
void TSetupRecord::SetVResolution(std::uint16_t value)
{
    StorePrinterWord(14, value);
}
void TSetupRecord::SetCopies(std::uint16_t value)
{
    StorePrinterWord(32, value);
}

void TSetupRecord::SetScale(std::uint16_t value)
{
    SetWord(Data(), 2, value);
    // Clears the flag as StorePrinterWord does, but keeps the high byte of the options.
    SetWord(Data(), 10, static_cast<std::uint16_t>(Options() & ~NoPrinterSettings));
}

void TSetupRecord::SetFitWidth(std::uint16_t value)
{
    SetWord(Data(), 6, value);
}
void TSetupRecord::SetFitHeight(std::uint16_t value)
{
    SetWord(Data(), 8, value);
}
void TSetupRecord::SetOptions(std::uint16_t options)
{
    // Only the low byte of the options is kept; bits passed in the high byte are dropped.
    SetWord(Data(), 10, static_cast<std::uint16_t>(options & 0x00FF));
}
void TSetupRecord::SetHeaderMargin(double inches)
{
    SetDouble(Data(), 16, inches);
}
void TSetupRecord::SetFooterMargin(double inches)
{
    SetDouble(Data(), 24, inches);
}

std::unique_ptr<TPlsRecord> TPlsRecord::CreateNew(std::uint16_t environment,
                                                  const std::vector<std::uint8_t> &driverData)
{
    // The environment word takes the first two bytes and the driver data follows without a length,
    // so its end is the end of the record.
    std::vector<std::uint8_t> data(2, 0);
    SetWord(data, 0, environment);
    data.insert(data.end(), driverData.begin(), driverData.end());
    return std::make_unique<TPlsRecord>(0x004D, std::move(data));
}

std::uint16_t TPlsRecord::Environment() const
{
    return GetWord(Data(), 0);
}

std::vector<std::uint8_t> TPlsRecord::DriverData() const
{
    // Without this check, begin() + 2 could lie past the end. A record of exactly 2 bytes gives an
    // empty vector.
    if (DataSize() < 2)
        RaiseMessage(MessageId::ErrorReadingRecord);
    return {Data().begin() + 2, Data().end()};
}

std::uint16_t TWsBoolRecord::Options() const
{
    return GetWord(Data(), 0);
}

void TWsBoolRecord::SetFlag(std::uint16_t bit, bool on)
{
    // The bit may also be a mask of several flags; those outside it are kept.
    SetWord(Data(), 0, static_cast<std::uint16_t>(on ? Options() | bit : Options() & ~bit));
}

std::unique_ptr<TBaseRecord> TGutsRecord::Clone() const
{
    auto copy = TBaseRecord::Clone();
    // recalc_ is a field of this class beside the record bytes, so the base clone does not carry
    // it. A further field would need the same line.
    static_cast<TGutsRecord &>(*copy).recalc_ = recalc_;
    return copy;
}

std::uint16_t TGutsRecord::RowGutter() const
{
    return GetWord(Data(), 0);
}
std::uint16_t TGutsRecord::ColGutter() const
{
    return GetWord(Data(), 2);
}
std::uint16_t TGutsRecord::RowLevels() const
{
    return GetWord(Data(), 4);
}
std::uint16_t TGutsRecord::ColLevels() const
{
    return GetWord(Data(), 6);
}

namespace {

// Writes a gutter size and a level count, the count being one more than the deepest level. Level 1
// gives 17 + 12 * 2 = 41 and count 2; level 7 gives 113 and count 8, which is also the limit for
// deeper levels. Level 0 or below stores zeros, meaning no gutter.
void StoreLevel(std::vector<std::uint8_t> &data, std::size_t gutterAt, std::size_t countAt,
                std::int32_t level)
{
    std::uint16_t gutter = 0, count = 0;
    if (level >= 8) {
        gutter = 113;
        count = 8;
    } else if (level >= 1) {
        gutter = static_cast<std::uint16_t>(17 + 12 * (level + 1));
        count = static_cast<std::uint16_t>(level + 1);
    }
    SetWord(data, gutterAt, gutter);
    SetWord(data, countAt, count);
}

} // namespace

void TGutsRecord::SetRowLevel(std::int32_t level)
{
    // Row and column values alternate in the record: row gutter at 0 and count at 4, column gutter
    // at 2 and count at 6.
    StoreLevel(Data(), 0, 4, level);
}
void TGutsRecord::SetColLevel(std::int32_t level)
{
    StoreLevel(Data(), 2, 6, level);
}

std::uint16_t TPaneRecord::SplitColumn() const
{
    return GetWord(Data(), 0);
}
void TPaneRecord::SetSplitColumn(std::uint16_t value)
{
    SetWord(Data(), 0, value);
}
std::uint16_t TPaneRecord::SplitRow() const
{
    return GetWord(Data(), 2);
}
void TPaneRecord::SetSplitRow(std::uint16_t value)
{
    SetWord(Data(), 2, value);
}
std::uint16_t TPaneRecord::FirstVisibleRow() const
{
    return GetWord(Data(), 4);
}
void TPaneRecord::SetFirstVisibleRow(std::uint16_t value)
{
    SetWord(Data(), 4, value);
}
std::uint16_t TPaneRecord::FirstVisibleColumn() const
{
    return GetWord(Data(), 6);
}
void TPaneRecord::SetFirstVisibleColumn(std::uint16_t value)
{
    SetWord(Data(), 6, value);
}
std::uint16_t TPaneRecord::ActivePane() const
{
    return GetWord(Data(), 8);
}
void TPaneRecord::SetActivePane(std::uint16_t value)
{
    SetWord(Data(), 8, value);
}

// Moves the active pane to one that exists for the present splits. The split setters do not call
// this, so it has to run after them.
void TPaneRecord::FixActivePane()
{
    const bool columns = SplitColumn() != 0, rows = SplitRow() != 0;
    switch (ActivePane()) {
    // The lower right pane needs both splits. With one left, the active pane becomes the one
    // across that split; with both present, nothing changes.
    case LowerRight:
        if (!columns && rows)
            SetActivePane(LowerLeft);
        else if (!columns && !rows)
            SetActivePane(UpperLeft);
        else if (columns && !rows)
            SetActivePane(UpperRight);
        break;
    case UpperRight:
        // The upper right pane depends on the column split alone, so without it the choice falls
        // back to the upper left, even if rows are split.
        if (!columns)
            SetActivePane(UpperLeft);
        break;
    case LowerLeft:
        if (!rows)
            SetActivePane(UpperLeft);
        break;
    // The upper left pane exists with any split, so it needs no change; unknown values are kept as
    // read.
    default:
        break;
    }
}

TObjRecord::TObjRecord(std::uint16_t id, std::vector<std::uint8_t> data) : RecordClass(id, std::move(data))
{
    // An OBJ too short for its first sub-record is kept as read, typeless.
    if (DataSize() >= 2)
        firstType_ = GetWord(Data(), 0);
    // The object type is taken only if the first word is 0x15 and the data reaches past offset 5.
    // Otherwise objectType_ keeps its initial value and nothing is raised.
    if (firstType_ == 0x15 && DataSize() >= 6)
        objectType_ = GetWord(Data(), 4);
}

std::unique_ptr<TTXORecord> TTXORecord::CreateNew()
{
    // The record has its full 18 bytes from the start, all zero but the first word.
    std::vector<std::uint8_t> data(18, 0);
    SetWord(data, 0, 0x0212);
    return std::make_unique<TTXORecord>(0x01B6, std::move(data));
}

} // namespace spreadsheet
