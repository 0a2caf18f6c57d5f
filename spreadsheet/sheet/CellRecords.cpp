// The value-carrying cell records.
#include "spreadsheet/sheet/CellRecords.h"

#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/core/EngineMessages.h"
#include "spreadsheet/core/Stream.h"
#include "spreadsheet/formula/FormulaNumber.h"

#include <QString>

#include <cmath>
#include <cstring>

namespace spreadsheet {

namespace {

void RaiseInvalid(std::uint16_t id)
{
    RaiseMessage(MessageId::InvalidRecordId, {std::int64_t{id}});
}

// The six-byte head shared by the cell records built here: row, column and XF, two bytes each. The
// remaining bytes stay zero, so a new BOOLERR reads as FALSE and a new NUMBER as 0. The size must
// be at least 6 for the three words to fit.
std::vector<std::uint8_t> CellData(std::uint16_t row, std::uint16_t column, std::uint16_t xf,
                                   std::size_t size)
{
    std::vector<std::uint8_t> data(size, 0);
    SetWord(data, 0, row);
    SetWord(data, 2, column);
    SetWord(data, 4, xf);
    return data;
}

void PutWord(Stream &stream, std::uint16_t value)
{
    // Split by shifts, so the low byte goes out first whatever the byte order of the machine.
    const std::uint8_t bytes[2] = {std::uint8_t(value), std::uint8_t(value >> 8)};
    WriteExactly(stream, bytes, 2);
}

void PutLongWord(Stream &stream, std::uint32_t value)
{
    const std::uint8_t bytes[4] = {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
                                   std::uint8_t(value >> 24)};
    WriteExactly(stream, bytes, 4);
}

// Header of a run record and its row, first column and the first piece's XF.
void PutRunHead(Stream &stream, std::uint16_t id, std::int64_t runSize, const TCellRecord &first)
{
    PutWord(stream, id);
    // The length field does not count the record's own id and length words, while runSize does.
    // Three blanks side by side take 4 + 2 + 2 + 3 * 2 + 2 = 16 bytes, and 12 is written here.
    PutWord(stream, static_cast<std::uint16_t>(runSize - 4));
    PutWord(stream, first.Row());
    PutWord(stream, first.Column());
    PutWord(stream, first.XF());
}

struct ErrorEntry
{
    std::uint8_t Code;
    MessageId Text;
};
// Searched in both directions, code to text and text to code. The codes have gaps, so they are
// compared and not used as an index.
constexpr ErrorEntry ErrorTable[] = {
    {0x00, MessageId::CellErrorNull}, {0x07, MessageId::CellErrorDiv0}, {0x0F, MessageId::CellErrorValue},
    {0x17, MessageId::CellErrorRef},  {0x1D, MessageId::CellErrorName}, {0x24, MessageId::CellErrorNum},
    {0x2A, MessageId::CellErrorNA},
};

// Runs join cells of one class standing side by side up to the last column.
template <class T> bool JoinsNext(const TCellRecord &cell, const TCellRecord *next, std::int32_t lastColumn)
{
    // Rows are not compared, so next has to be a cell of the same row. A gap in the columns,
    // another record class or a column past lastColumn ends the run.
    return next && dynamic_cast<const T *>(next) && next->Column() == cell.Column() + 1 &&
           next->Column() <= lastColumn;
}

std::u16string Utf16(const char *text)
{
    return QString::fromUtf8(text).toStdU16String();
}

std::string NumberText(double value)
{
    return FormulaNumberToText(value).toStdString();
}

} // namespace

// Bit 0 of an RK says that the value was stored times 100, bit 1 that the upper 30 bits are a
// signed integer and not the top of a double.
double DecodeRK(std::uint32_t rk)
{
    double value;
    if (rk & 2) {
        // The shift is done on the signed type to keep the sign: 0xFFFFFFFE is -2, which gives -1.
        value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        // The two flag bits are cleared and the rest becomes the high half of the double, whose
        // low 34 bits are thus zero. For 0x3FF00001 this gives 1.0, and the division below makes
        // it 0.01.
        const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 1) ? value / 100 : value;
}

// Tries the value itself, then the value times 100, each first as a shortened double and then as a
// 30-bit integer. 1048577 needs a bit that the shortened double lacks, so it becomes 1048577 * 4 +
// 2 = 0x400006. A NaN never equals its decoded form and gives no RK.
std::optional<std::uint32_t> EncodeRK(double value)
{
    for (std::uint32_t k = 0; k < 2; ++k) {
        const double d = k ? value * 100 : value;
        std::optional<std::uint32_t> rk;
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        if ((bits & 0xFFFFFFFFu) == 0 && ((bits >> 32) & 3) == 0)
            rk = static_cast<std::uint32_t>(bits >> 32) + k;
        else if (std::isfinite(d) && d == std::floor(d) && d >= -536870912.0 && d <= 536870911.0)
            rk = static_cast<std::uint32_t>(static_cast<std::int32_t>(d) * 4) + 2 + k;
        // Multiplying by 100 can round: 0.049999999999999996 x 100 is exactly
        // 5, which would come back as 0.05. Only an RK that decodes to the very
        // same double is taken.
        if (rk && DecodeRK(*rk) == value && std::signbit(DecodeRK(*rk)) == std::signbit(value))
            return rk;
    }
    return std::nullopt;
}

// A code outside the table gets the text of code 0x00 instead of raising, so a record with an odd
// code can still be read.
std::u16string CellErrorText(std::uint8_t code)
{
    for (const ErrorEntry &entry : ErrorTable)
        if (entry.Code == code)
            return Utf16(MessageText(entry.Text));
    return Utf16(MessageText(MessageId::CellErrorNull));
}

// The text must match a table entry exactly, including case; otherwise there is no code.
std::optional<std::uint8_t> CellErrorCode(const std::u16string &text)
{
    for (const ErrorEntry &entry : ErrorTable)
        if (Utf16(MessageText(entry.Text)) == text)
            return entry.Code;
    return std::nullopt;
}

// BLANK

TBlankRecord::TBlankRecord(std::uint16_t row, std::uint16_t column, std::uint16_t xf)
    : RecordClass(CellRecordId::Blank, CellData(row, column, xf, 6))
{
}

bool TBlankRecord::CanJoinNext(const TCellRecord *next, std::int32_t lastColumn) const
{
    return JoinsNext<TBlankRecord>(*this, next, lastColumn);
}

// A run is written in three steps: the first cell writes the head and its own piece, middle cells
// add a piece each, and the last adds its piece and the closing column. A run therefore needs at
// least two cells.
void TBlankRecord::SaveFirstOfRun(Stream &stream, std::int64_t runSize) const
{
    PutRunHead(stream, CellRecordId::MulBlank, runSize, *this);
}

void TBlankRecord::SaveMiddleOfRun(Stream &stream) const
{
    PutWord(stream, XF());
}

void TBlankRecord::SaveLastOfRun(Stream &stream) const
{
    PutWord(stream, XF());
    // The reader checks this last column against the number of pieces, so it must come from the
    // cell that really ends the run.
    PutWord(stream, Column());
}

// BOOLERR

TBoolErrRecord::TBoolErrRecord(std::uint16_t id, std::vector<std::uint8_t> data)
    : RecordClass(id, std::move(data), 8)
{
}

TBoolErrRecord::TBoolErrRecord(std::uint16_t row, std::uint16_t column, std::uint16_t xf)
    : RecordClass(CellRecordId::BoolErr, CellData(row, column, xf, 8))
{
}

// Byte 7 tells how byte 6 is to be read: 1 makes it an error code, and other values leave it a
// boolean.
bool TBoolErrRecord::IsError() const
{
    return Data()[7] == 1;
}

std::uint8_t TBoolErrRecord::Code() const
{
    return Data()[6];
}

// An error comes back as its text, not as a TCellError. SetValue accepts that text too, so a known
// error survives being read and set again.
Variant TBoolErrRecord::GetValue() const
{
    if (IsError())
        return CellErrorText(Code());
    return Code() != 0;
}

// Each branch checks its value before touching the two bytes, so a refused value leaves the record
// as it was.
void TBoolErrRecord::SetValue(const Variant &value)
{
    auto &data = Data();
    if (const bool *flag = std::get_if<bool>(&value)) {
        data[7] = 0;
        data[6] = *flag ? 1 : 0;
    } else if (const TCellError *error = std::get_if<TCellError>(&value)) {
        bool known = false;
        for (const ErrorEntry &entry : ErrorTable)
            known = known || entry.Code == error->Code;
        // Stricter than reading: a code missing from the table is refused here, although
        // CellErrorText would show a text for it.
        if (!known)
            RaiseMessage(MessageId::InvalidCellErrorCode, {std::to_string(error->Code)});
        data[7] = 1;
        data[6] = error->Code;
    } else if (const std::u16string *text = std::get_if<std::u16string>(&value)) {
        const auto code = CellErrorCode(*text);
        if (!code)
            RaiseMessage(MessageId::InvalidCellErrorCode, {QString::fromStdU16String(*text).toStdString()});
        data[7] = 1;
        data[6] = *code;
    } else if (const double *number = std::get_if<double>(&value)) {
        RaiseMessage(MessageId::InvalidCellValue, {NumberText(*number)});
    } else {
        RaiseMessage(MessageId::InvalidCellValue, {std::string()});
    }
}

// NUMBER

TNumberRecord::TNumberRecord(std::uint16_t id, std::vector<std::uint8_t> data)
    : RecordClass(id, std::move(data), 14)
{
}

TNumberRecord::TNumberRecord(std::uint16_t row, std::uint16_t column, std::uint16_t xf)
    : RecordClass(CellRecordId::Number, CellData(row, column, xf, 14))
{
}

Variant TNumberRecord::GetValue() const
{
    return GetDouble(Data(), 6);
}

// Takes a double and nothing else; booleans and texts are refused, not converted.
void TNumberRecord::SetValue(const Variant &value)
{
    const double *number = std::get_if<double>(&value);
    if (!number)
        RaiseMessage(MessageId::InvalidCellValue, {std::string()});
    SetDouble(Data(), 6, *number);
}

// RK

TRKRecord::TRKRecord(std::uint16_t id, std::vector<std::uint8_t> data) : RecordClass(id, std::move(data), 10)
{
}

TRKRecord::TRKRecord(std::uint16_t row, std::uint16_t column, std::uint16_t xf, std::uint32_t rk)
    : RecordClass(CellRecordId::RK, CellData(row, column, xf, 10))
{
    SetLongWord(Data(), 6, rk);
}

std::uint32_t TRKRecord::RK() const
{
    return GetLongWord(Data(), 6);
}

Variant TRKRecord::GetValue() const
{
    return DecodeRK(RK());
}

void TRKRecord::SetValue(const Variant &value)
{
    const double *number = std::get_if<double>(&value);
    if (!number)
        RaiseMessage(MessageId::InvalidCellValue, {std::string()});
    const auto rk = EncodeRK(*number);
    // A number without an exact RK form, such as 1.0 / 3, is refused and not rounded. It needs a
    // NUMBER record, which holds the full double.
    if (!rk)
        RaiseMessage(MessageId::InvalidCellValue, {NumberText(*number)});
    SetLongWord(Data(), 6, *rk);
}

bool TRKRecord::CanJoinNext(const TCellRecord *next, std::int32_t lastColumn) const
{
    return JoinsNext<TRKRecord>(*this, next, lastColumn);
}

void TRKRecord::SaveFirstOfRun(Stream &stream, std::int64_t runSize) const
{
    PutRunHead(stream, CellRecordId::MulRK, runSize, *this);
    PutLongWord(stream, RK());
}

void TRKRecord::SaveMiddleOfRun(Stream &stream) const
{
    PutWord(stream, XF());
    PutLongWord(stream, RK());
}

void TRKRecord::SaveLastOfRun(Stream &stream) const
{
    // The last piece has the same layout as a middle one, XF then RK, followed by the closing
    // column.
    SaveMiddleOfRun(stream);
    PutWord(stream, Column());
}

// MULBLANK and MULRK

TMultipleValueRecord::TMultipleValueRecord(std::uint16_t id, std::vector<std::uint8_t> data,
                                           std::size_t pieceSize)
    : TBaseRecord(id, std::move(data)), pieceSize_(pieceSize)
{
    // Row, first column, at least one piece, last column; the last column must
    // say as many pieces as the data holds and stay on the sheet.
    const std::size_t size = DataSize();
    // The 6 bytes are row, first column and last column. This test comes first because reading the
    // last column at size - 2 and counting pieces both rely on it.
    if (size < 6 + pieceSize || (size - 6) % pieceSize != 0)
        RaiseInvalid(id);
    const std::size_t last = GetWord(Data(), size - 2);
    // A MULRK of 24 bytes holds (24 - 6) / 6 = 3 pieces, so with first column 2 the last must be
    // 4. The limit of 255 also keeps the columns computed in NextCell within 16 bits.
    if (last != FirstColumn() + PieceCount() - 1 || last > 255)
        RaiseInvalid(id);
}

std::uint16_t TMultipleValueRecord::Row() const
{
    return GetWord(Data(), 0);
}

std::uint16_t TMultipleValueRecord::FirstColumn() const
{
    return GetWord(Data(), 2);
}

std::size_t TMultipleValueRecord::PieceCount() const
{
    // Divides without remainder, as the constructor has refused other sizes.
    return (DataSize() - 6) / pieceSize_;
}

TMulBlankRecord::TMulBlankRecord(std::uint16_t id, std::vector<std::uint8_t> data)
    : RecordClass(id, std::move(data), 2)
{
}

// Hands out the pieces from left to right as separate BLANK cells owned by the caller. The
// position is kept in next_, so each call moves on by one column, and calling at the end raises an
// error.
std::unique_ptr<TCellRecord> TMulBlankRecord::NextCell()
{
    if (Eof())
        RaiseMessage(MessageId::LogicalError);
    // The pieces start after row and first column: the third one, with next_ at 2, lies at offset
    // 8.
    const std::size_t at = 4 + 2 * next_;
    auto cell = std::make_unique<TBlankRecord>(Row(), static_cast<std::uint16_t>(FirstColumn() + next_),
                                               GetWord(Data(), at));
    ++next_;
    return cell;
}

TMulRKRecord::TMulRKRecord(std::uint16_t id, std::vector<std::uint8_t> data)
    : RecordClass(id, std::move(data), 6)
{
}

std::unique_ptr<TCellRecord> TMulRKRecord::NextCell()
{
    if (Eof())
        RaiseMessage(MessageId::LogicalError);
    // A piece is a two-byte XF followed by a four-byte RK, so the second piece has its XF at
    // offset 10 and its RK at 12.
    const std::size_t at = 4 + 6 * next_;
    auto cell = std::make_unique<TRKRecord>(Row(), static_cast<std::uint16_t>(FirstColumn() + next_),
                                            GetWord(Data(), at), GetLongWord(Data(), at + 2));
    ++next_;
    return cell;
}

} // namespace spreadsheet
