// The NAME record.
#include "spreadsheet/formula/TNameRecord.h"

#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/biff/TBaseRecordList.h"
#include "spreadsheet/biff/TSheetInfo.h"
#include "spreadsheet/core/EngineMessages.h"
#include "spreadsheet/formula/ETokenException.h"
#include "spreadsheet/formula/FormulaMessages.h"
#include "spreadsheet/formula/FormulaStrings.h"
#include "spreadsheet/formula/ShiftContextFrom.h"
#include "spreadsheet/formula/TParseString.h"

#include <optional>

namespace spreadsheet {

namespace {
// The highest sheet index + 1 the sheet field of a name may take.
constexpr std::int64_t MaxNameSheet = 65001;

// The three ids are one token in its reference, value and array classes, 0x20 apart, so a name's
// range is found whatever class its token has.
bool Is3dRef(std::uint8_t id)
{
    return id == 0x3A || id == 0x5A || id == 0x7A;
}
bool Is3dArea(std::uint8_t id)
{
    return id == 0x3B || id == 0x5B || id == 0x7B;
}
} // namespace

// Adds up the option byte, the characters (two bytes each with bit 0x01) and the extras the
// options announce. Five one-byte characters without extras give 6, so the tokens start at 14 + 6
// = 20.
std::size_t TNameRecord::NameStringSize() const
{
    const auto &data = Data();
    const std::size_t chars = GetByte(data, NameLengthOffset);
    const std::uint8_t options = GetByte(data, NameOffset);
    std::size_t size = 1 + chars * ((options & 0x01) ? 2 : 1);
    std::size_t extra = 0;
    if (options & 0x08) {
        extra += 2 + std::size_t(GetWord(data, NameOffset + 1)) * 4;
    }
    // The four-byte size of this block stands behind the two-byte run count when both are present,
    // hence the shift by 2.
    if (options & 0x04)
        extra += 4 + GetLongWord(data, NameOffset + 1 + ((options & 0x08) ? 2 : 0));
    size += extra;
    // The lengths come from the record itself, so the sum is held against the data before a caller
    // uses it as a position.
    if (NameOffset + size > data.size())
        RaiseMessage(MessageId::ErrorReadingRecord);
    return size;
}

// The characters start after the option byte and the count fields; the blocks those fields
// describe lie behind the characters and are not read. With both extras the text begins at 14 + 1
// + 2 + 4 = 21.
QString TNameRecord::GetName() const
{
    const auto &data = Data();
    const std::size_t chars = GetByte(data, NameLengthOffset);
    const std::uint8_t options = GetByte(data, NameOffset);
    std::size_t at = NameOffset + 1 + ((options & 0x08) ? 2 : 0) + ((options & 0x04) ? 4 : 0);
    NameStringSize(); // bounds
    QString text;
    for (std::size_t i = 0; i < chars; ++i) {
        if (options & 0x01) {
            text += QChar(GetWord(data, at));
            at += 2;
        } else {
            text += QChar(GetByte(data, at));
            at += 1;
        }
    }
    return text;
}

// The field holds the sheet index plus one, so a stored 0 comes out as -1.
int TNameRecord::Sheet() const
{
    return int(GetWord(Data(), SheetOffset)) - 1;
}

std::uint16_t TNameRecord::TokenSize() const
{
    return GetWord(Data(), TokenSizeOffset);
}

std::size_t TNameRecord::TokenStart() const
{
    return NameOffset + NameStringSize();
}

// Looks at the first token alone; what follows it in the formula does not matter to the range
// accessors. A record without tokens is no error, a range token cut off by the end of the data is.
bool TNameRecord::FirstRangeToken(std::size_t &position, bool &isArea) const
{
    if (DataSize() < NameOffset + 1 || TokenSize() == 0)
        return false;
    position = TokenStart();
    const std::uint8_t id = GetByte(Data(), position);
    isArea = Is3dArea(id);
    if (!isArea && !Is3dRef(id))
        return false;
    // An area takes 11 bytes (id, sheet, two rows, two column words), a single reference 7.
    if (position + (isArea ? 11 : 7) > DataSize())
        RaiseMessage(MessageId::ErrorReadingRecord);
    return true;
}

int TNameRecord::FirstRow() const
{
    std::size_t p;
    bool area;
    return FirstRangeToken(p, area) ? GetWord(Data(), p + 3) : -1;
}

// A single reference has one row word, so its last row is read from the same place as its first.
int TNameRecord::LastRow() const
{
    std::size_t p;
    bool area;
    if (!FirstRangeToken(p, area))
        return -1;
    return GetWord(Data(), p + (area ? 5 : 3));
}

// Reads the low byte of the column word and so leaves out the relative flags in its high byte.
int TNameRecord::FirstCol() const
{
    std::size_t p;
    bool area;
    if (!FirstRangeToken(p, area))
        return -1;
    return GetByte(Data(), p + (area ? 7 : 5));
}

int TNameRecord::LastCol() const
{
    std::size_t p;
    bool area;
    if (!FirstRangeToken(p, area))
        return -1;
    return GetByte(Data(), p + (area ? 9 : 5));
}

int TNameRecord::RangeSheet(const std::function<int(int)> &sheetOfExternRef) const
{
    std::size_t p;
    bool area;
    if (!FirstRangeToken(p, area) || !sheetOfExternRef)
        return -1;
    return sheetOfExternRef(GetWord(Data(), p + 1));
}

// On success position is the start of a token with the area layout, which SetRangeWord's offsets
// rely on. Adding 1 to the id keeps the class: 0x3A becomes 0x3B and 0x5A becomes 0x5B.
bool TNameRecord::EnsureArea(std::size_t &position, TBaseRecordList *owner)
{
    bool area = false;
    if (!FirstRangeToken(position, area))
        return false;
    if (area)
        return true;
    // 3D reference (id, sheet, row, column word) to 3D area (id + 1, sheet,
    // row, row, column word, column word): 4 bytes more.
    const std::int64_t before = TotalSize();
    auto &data = Data();
    const std::uint16_t row = GetWord(data, position + 3);
    const std::uint16_t word = GetWord(data, position + 5);
    // The gap opens behind the old token, so the tokens after it move up whole. Row and column
    // word were read before, since the second row is written over the old column word.
    data.insert(data.begin() + std::ptrdiff_t(position + 7), 4, 0);
    data[position] = std::uint8_t(data[position] + 1);
    SetWord(data, position + 3, row);
    SetWord(data, position + 5, row);
    SetWord(data, position + 7, word);
    SetWord(data, position + 9, word);
    SetWord(data, TokenSizeOffset, std::uint16_t(TokenSize() + 4));
    if (owner)
        owner->AdaptSize(TotalSize() - before);
    return true;
}

// The offsets count from the token's id in the area layout. A name without a range is left as it
// is, with no error.
void TNameRecord::SetRangeWord(std::size_t offsetInToken, int value, bool column, TBaseRecordList *owner)
{
    std::size_t p;
    if (!EnsureArea(p, owner))
        return;
    if (column)
        SetWord(Data(), p + offsetInToken, std::uint16_t(value & 0xFF)); // flags cleared: absolute
    else
        SetWord(Data(), p + offsetInToken, std::uint16_t(value));
}

// On a single reference the other corner keeps the old cell: with row 4 stored, setting the first
// row to 2 gives rows 2 to 4.
void TNameRecord::SetFirstRow(int value, TBaseRecordList *owner)
{
    SetRangeWord(3, value, false, owner);
}
void TNameRecord::SetLastRow(int value, TBaseRecordList *owner)
{
    SetRangeWord(5, value, false, owner);
}
void TNameRecord::SetFirstCol(int value, TBaseRecordList *owner)
{
    SetRangeWord(7, value, true, owner);
}
void TNameRecord::SetLastCol(int value, TBaseRecordList *owner)
{
    SetRangeWord(9, value, true, owner);
}

void TNameRecord::RaiseTokenError(std::uint32_t tokenId) const
{
    throw EExcelException(
        FormulaMessages::Format(FormulaMessages::NameNotSupported, {GetName(), (long long)tokenId}));
}

void TNameRecord::ArrangeInsert(std::int64_t rowPosition, std::int64_t rowCount, std::int64_t columnPosition,
                                std::int64_t columnCount, const TSheetInfo &sheetInfo)
{
    if (DataSize() < NameOffset + 1 || TokenSize() == 0)
        return;
    // Declared outside the condition so that the pointer handed to the context stays valid until
    // the shift is done.
    std::optional<NameListNames> names;
    if (sheetInfo.Names)
        names.emplace(*sheetInfo.Names);
    const ShiftContext context = ShiftContextFrom(sheetInfo, names ? &*names : nullptr);
    const std::size_t start = TokenStart();
    try {
        ShiftTokensOnInsert(Data(), start, start + TokenSize(), int(rowPosition), int(rowCount), 0,
                            int(columnPosition), int(columnCount), 0, context, true);
    } catch (const ETokenException &e) {
        RaiseTokenError(e.TokenId());
    }
}

// Workbook names (-1) stay put. With sheetPos 2 and delta 1, a name local to sheet 3 has its
// stored 4 raised to 5, while one on sheet 1 keeps its 2.
void TNameRecord::ShiftSheet(int sheetPos, int delta)
{
    const int sheet = Sheet();
    if (sheet < 0 || sheet < sheetPos)
        return;
    IncWord(Data(), SheetOffset, delta, MaxNameSheet);
}

void TNameRecord::CopyToSheet(const ShiftContext &context)
{
    if (DataSize() >= NameOffset + 1 && TokenSize() > 0) {
        const std::size_t start = TokenStart();
        try {
            ShiftTokensOnSheetCopy(Data(), start, start + TokenSize(), context);
        } catch (const ETokenException &e) {
            RaiseTokenError(e.TokenId());
        }
    }
    // Runs for a name without tokens too, and after the tokens, so a token error leaves the old
    // sheet in place.
    SetWord(Data(), SheetOffset, std::uint16_t(context.TargetSheet + 1));
}

// Blank text gives a record with no data at all, which is why the range and shift methods test
// DataSize before they read. The text is trimmed because the parser wants "=" as its very first
// character.
std::unique_ptr<TNameRecord> TNameRecord::CreateFromText(const QString &name, const QString &formula,
                                                         std::uint16_t options, int sheet,
                                                         const QString &sheetName, FormulaContext *context,
                                                         const FormulaNames *names)
{
    const QString text = formula.trimmed();
    if (text.isEmpty())
        return std::make_unique<TNameRecord>(TNameRecord::RecordIdName, std::vector<std::uint8_t>());
    if (name.size() > 255)
        RaiseMessage(MessageId::InvalidNamedRange, {name.toStdString()});
    // The forced 3D form turns a plain A1 into a reference with a sheet, the kind FirstRangeToken
    // recognises.
    TParseString parser(text, TParseString::ReferenceClass, sheetName, true, context, names);
    parser.Parse();
    std::vector<std::uint8_t> nameString;
    AppendTokenString(nameString, name);
    nameString.erase(nameString.begin()); // the length lives at offset 3
    // The parser's total counts a leading size word, which a NAME keeps at offset 4 instead. For
    // five one-byte characters and one 3D reference the record takes 14 + 6 + 7 = 27 bytes.
    const std::size_t tokenSize = std::size_t(parser.TotalSize() - 2);
    std::vector<std::uint8_t> data(NameOffset + nameString.size() + tokenSize, 0);
    SetWord(data, 0, options);
    data[NameLengthOffset] = std::uint8_t(name.size());
    SetWord(data, TokenSizeOffset, std::uint16_t(tokenSize));
    if (sheet >= 0) {
        SetWord(data, 6, std::uint16_t(sheet + 1));
        SetWord(data, SheetOffset, std::uint16_t(sheet + 1));
    }
    std::copy(nameString.begin(), nameString.end(), data.begin() + NameOffset);
    parser.CopyTokensTo(data, NameOffset + nameString.size());
    return std::make_unique<TNameRecord>(TNameRecord::RecordIdName, std::move(data));
}

} // namespace spreadsheet
