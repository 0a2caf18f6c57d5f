// The FORMULA record.
#include "spreadsheet/formula/TFormulaRecord.h"

#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/biff/TSheetInfo.h"
#include "spreadsheet/core/EngineMessages.h"
#include "spreadsheet/formula/ETokenException.h"
#include "spreadsheet/formula/FormulaTokens.h"
#include "spreadsheet/formula/FormulaTokensToText.h"
#include "spreadsheet/formula/ShiftContextFrom.h"
#include "spreadsheet/formula/TArrayRecord.h"
#include "spreadsheet/formula/TTableRecord.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace spreadsheet {

namespace {

// Cached result types when bytes 12-13 are 0xFFFF.
enum : std::uint8_t { ResultString = 0, ResultBoolean = 1, ResultError = 2, ResultEmpty = 3 };

// Row, column, XF, result, options, reserved and cce: the least a formula holds.
constexpr std::size_t MinimumFormulaSize = 22;
// A formula that only points at a shared formula: the header and one 0x01 token.
constexpr std::size_t SharedRefSize = 27;
// SHRFMLA data: range (6 bytes), reserved, use count, then cce and tokens.
constexpr std::size_t SharedTokenSizeOffset = 8;
// The one token of a cell that points at a shared or array formula: 0x01,
// then the row and column of the formula's first cell.
constexpr std::size_t ExpTokenSize = 5;
// Token ids of the value class are those of the reference class + 0x20.
constexpr std::uint8_t ValueClass = 0x20;

// Codes outside this list leave the cached value unset when a record is read, rather than giving
// it the fallback text of ErrorCodeText.
bool IsKnownError(std::uint8_t code)
{
    switch (code) {
    case 0x00:
    case 0x07:
    case 0x0F:
    case 0x17:
    case 0x1D:
    case 0x24:
    case 0x2A: return true;
    default: return false;
    }
}

} // namespace

// Reads the cached result into m_value first and only then overwrites its bytes, so from here on
// the value read from the file lives in m_value alone. The size check comes before any fixed
// offset is used.
TFormulaRecord::TFormulaRecord(std::uint16_t id, std::vector<std::uint8_t> data)
    : RecordClass(id, std::move(data))
{
    if (DataSize() < MinimumFormulaSize)
        RaiseMessage(MessageId::InvalidRecordId, {std::int64_t{id}});
    auto &bytes = Data();
    // Bytes 6-13 hold either a double or a typed result. The two cannot be confused for ordinary
    // numbers, because a double whose top word is 0xFFFF is a NaN.
    if (GetWord(bytes, 12) == 0xFFFF) {
        switch (bytes[6]) {
        // These eight bytes carry no text for a string result, so the value starts as an empty
        // string, which still marks it as a string.
        case ResultString: m_value = std::u16string(); break;
        case ResultBoolean: m_value = bytes[8] != 0; break;
        case ResultError:
            if (IsKnownError(bytes[8]))
                m_value = ErrorCodeText(bytes[8]).toStdU16String();
            break;
        default: break;
        }
    } else {
        m_value = GetDouble(bytes, 6);
    }
    // Stored as an error result (code 0x00) with calculate-on-load, so the
    // workbook recalculates when it is opened.
    std::fill(bytes.begin() + 6, bytes.begin() + 14, 0);
    bytes[6] = ResultError;
    SetWord(bytes, 12, 0xFFFF);
    // Clears the reserved bytes 16-19; cce starts right after them and must stay untouched.
    std::fill(bytes.begin() + 16, bytes.begin() + 20, 0);
    SetWord(bytes, OptionsOffset, GetWord(bytes, OptionsOffset) | CalcOnLoad);
}

// The Built tag selects this constructor, which keeps the bytes as given. The reading constructor
// would replace the result just written by CreateForCell with the error placeholder.
TFormulaRecord::TFormulaRecord(Built, std::uint16_t id, std::vector<std::uint8_t> data, Variant value)
    : RecordClass(id, std::move(data)), m_value(std::move(value))
{
}

// Allocates at least the 22 header bytes, all zero, so cce and the tokens still have to be filled
// in. Only booleans and numbers are kept as the cached value; for another type the result bytes
// stay zero and the value stays default.
std::unique_ptr<TFormulaRecord> TFormulaRecord::CreateForCell(std::uint16_t id, std::uint16_t row,
                                                              std::uint16_t col, std::uint16_t xf,
                                                              std::size_t dataSize, const Variant &value)
{
    std::vector<std::uint8_t> data(std::max(dataSize, MinimumFormulaSize), 0);
    SetWord(data, 0, row);
    SetWord(data, 2, col);
    SetWord(data, 4, xf);
    Variant kept;
    if (const bool *flag = std::get_if<bool>(&value)) {
        data[6] = ResultBoolean;
        data[8] = *flag ? 1 : 0;
        SetWord(data, 12, 0xFFFF);
        kept = *flag;
    } else if (const double *number = std::get_if<double>(&value)) {
        SetDouble(data, 6, *number);
        kept = *number;
    }
    return std::unique_ptr<TFormulaRecord>(new TFormulaRecord(Built{}, id, std::move(data), kept));
}

void TFormulaRecord::SetCachedResult(std::optional<double> result)
{
    auto &bytes = Data();
    // All eight bytes are cleared first, so the empty case leaves nothing of an earlier number
    // between the type byte and the 0xFFFF mark.
    std::fill(bytes.begin() + ResultOffset, bytes.begin() + ResultOffset + 8, 0);
    if (result) {
        SetDouble(bytes, ResultOffset, *result);
        m_value = *result;
    } else {
        bytes[ResultOffset] = ResultEmpty;
        SetWord(bytes, 12, 0xFFFF);
        m_value = std::u16string();
    }
    SetWord(bytes, OptionsOffset, GetWord(bytes, OptionsOffset) | CalcOnLoad);
}

// A TABLE or ARRAY record replaces the one already attached, while other records are simply added.
// A null record falls through to the base class.
void TFormulaRecord::AttachRecord(std::unique_ptr<TBaseRecord> record)
{
    if (record && record->Id() == RecordId::Table)
        SetTableRecord(std::move(record));
    else if (record && record->Id() == RecordId::Array)
        SetArrayRecord(std::move(record));
    else
        TBaseRecord::AttachRecord(std::move(record));
}

void TFormulaRecord::OrderAttached()
{
    // Written as the formula, then its ARRAY, then its TABLE.
    auto &attached = AttachedRecords();
    // The sort is stable, so records of other kinds keep their relative order behind the ARRAY and
    // the TABLE.
    std::stable_sort(attached.begin(), attached.end(), [](const auto &a, const auto &b) {
        auto rank = [](const TBaseRecord &r) {
            return r.Id() == RecordId::Array ? 0 : r.Id() == RecordId::Table ? 1 : 2;
        };
        return rank(*a) < rank(*b);
    });
}

// Passing null just removes the present table. The new record goes to the base AttachRecord
// directly, since this class's override would call back into this method.
void TFormulaRecord::SetTableRecord(std::unique_ptr<TBaseRecord> record)
{
    auto &attached = AttachedRecords();
    std::erase_if(attached, [](const auto &r) { return r->Id() == RecordId::Table; });
    if (record) {
        // A plain record with the TABLE id is rebuilt as a TTableRecord, because TableRecord finds
        // the table by its type and not by its id.
        if (!dynamic_cast<TTableRecord *>(record.get()))
            record = std::make_unique<TTableRecord>(record->Id(), record->Data());
        TBaseRecord::AttachRecord(std::move(record));
    }
    OrderAttached();
}

void TFormulaRecord::SetArrayRecord(std::unique_ptr<TBaseRecord> record)
{
    auto &attached = AttachedRecords();
    std::erase_if(attached, [](const auto &r) { return r->Id() == RecordId::Array; });
    if (record)
        TBaseRecord::AttachRecord(std::move(record));
    OrderAttached();
}

TTableRecord *TFormulaRecord::TableRecord() const
{
    for (const auto &r : AttachedRecords())
        if (auto *table = dynamic_cast<TTableRecord *>(r.get()))
            return table;
    return nullptr;
}

TArrayRecord *TFormulaRecord::ArrayRecord() const
{
    for (const auto &r : AttachedRecords())
        if (r->Id() == RecordId::Array)
            return static_cast<TArrayRecord *>(r.get());
    return nullptr;
}

std::uint16_t TFormulaRecord::TokenSize() const
{
    return GetWord(Data(), TokenSizeOffset);
}

std::span<const std::uint8_t> TFormulaRecord::TokenData() const
{
    // cce is taken from the record as it stands, so the end is cut to the data: with 30 bytes and
    // a cce of 20, the end is 30 instead of 42 and the span holds 8 bytes.
    const std::size_t end = std::min<std::size_t>(TokensOffset + TokenSize(), DataSize());
    return std::span<const std::uint8_t>(Data()).subspan(TokensOffset, end - TokensOffset);
}

// The size is tested first, so the token byte and both words are known to exist. The key has the
// row in the low word and the column in the high word: row 4, column 2 gives 0x00020004.
bool TFormulaRecord::IsSharedFormulaRef(std::uint32_t &key) const
{
    if (DataSize() != SharedRefSize || TokenSize() != 5 || Data()[TokensOffset] != 0x01)
        return false;
    key = GetWord(Data(), 23) | (std::uint32_t(GetWord(Data(), 25)) << 16);
    return true;
}

void TFormulaRecord::RaiseTokenError(std::uint32_t tokenId) const
{
    // Row and column are stored from 0 and reported from 1, so row 0, column 2 appears as 1 and 3.
    RaiseMessage(MessageId::UnsupportedFormulaAt,
                 {std::int64_t{Row()} + 1, std::int64_t{Column()} + 1, std::int64_t{tokenId}});
}

// Replaces the pointer token by the shared formula's own tokens, converted for this cell, and
// returns the change in TotalSize so that a caller can correct sizes it has already summed.
std::int64_t TFormulaRecord::ExpandSharedFormula(std::span<const std::uint8_t> sharedData)
{
    if (sharedData.size() < SharedTokenSizeOffset + 2)
        RaiseMessage(MessageId::ErrorReadingRecord);
    const std::size_t cce = GetWord(sharedData, SharedTokenSizeOffset);
    // The subtraction cannot wrap, as at least 10 bytes were checked above. The new record is the
    // 20 bytes before cce plus the shared data from offset 8, hence size + 12: 30 shared bytes
    // give 42.
    if (cce > sharedData.size() - SharedTokenSizeOffset - 2 || sharedData.size() + 12 > 0xFFFF)
        RaiseMessage(MessageId::ErrorReadingRecord);
    const std::int64_t before = TotalSize();
    std::vector<std::uint8_t> expanded(Data().begin(), Data().begin() + TokenSizeOffset);
    // Copies up to the end of the shared data and not just cce bytes, so additional data behind
    // the tokens comes along.
    expanded.insert(expanded.end(), sharedData.begin() + SharedTokenSizeOffset, sharedData.end());
    Data() = std::move(expanded);
    try {
        ConvertSharedTokens(Data(), TokensOffset, TokensOffset + cce, Row(), Column());
    } catch (const ETokenException &e) {
        RaiseTokenError(e.TokenId());
    }
    return TotalSize() - before;
}

// Shared formulas use the same 0x01 token, and this test does not tell them apart. Expand those
// first, or Walk will treat their link as one to an array's first cell.
bool TFormulaRecord::IsArrayFormulaPart(std::uint16_t &firstRow, std::uint16_t &firstCol) const
{
    if (TokenSize() != ExpTokenSize || DataSize() < TokensOffset + ExpTokenSize ||
        Data()[TokensOffset] != Tokens::Exp)
        return false;
    firstRow = GetWord(Data(), TokensOffset + 1);
    firstCol = GetWord(Data(), TokensOffset + 3);
    return true;
}

// Runs one fix-up over everything that refers to cells here: either the ordinary tokens, or the
// link of an array part and then the attached ARRAY record. The walker may rewrite the bytes in
// place but gets no means to change their number.
template <class Walker> void TFormulaRecord::Walk(const Walker &walk)
{
    std::uint16_t firstRow = 0, firstCol = 0;
    if (!IsArrayFormulaPart(firstRow, firstCol)) {
        walk(Data(), TokensOffset, TokensOffset + TokenSize());
        return;
    }
    // The link to the first cell moves as a relative reference to that cell.
    std::array<std::uint8_t, ExpTokenSize> link{Tokens::Ref};
    SetWord(link, 1, firstRow);
    // Both relative flags are needed for the walker to treat the link as movable on a copy; they
    // are masked off again before the column is written back.
    SetWord(link, 3, std::uint16_t((firstCol & 0xFF) | Tokens::RowRelative | Tokens::ColumnRelative));
    walk(link, 0, link.size());
    if (link[0] == Tokens::Ref) {
        SetWord(Data(), TokensOffset + 1, GetWord(link, 1));
        SetWord(Data(), TokensOffset + 3, GetWord(link, 3) & 0xFF);
    } else {
        // The first cell, and the array formula with it, is gone: this part
        // of it becomes a deleted reference (value class), shown as #REF!.
        Data()[TokensOffset] = Tokens::RefErr + ValueClass;
    }
    if (TArrayRecord *array = ArrayRecord())
        array->Arrange(walk);
}

void TFormulaRecord::ArrangeInsert(std::int64_t rowPosition, std::int64_t rowCount,
                                   std::int64_t columnPosition, std::int64_t columnCount,
                                   const TSheetInfo &sheetInfo)
{
    // The base class goes first, so a token error raised below reports the row and column as they
    // are after this call.
    TBaseRowColRecord::ArrangeInsert(rowPosition, rowCount, columnPosition, columnCount, sheetInfo);
    // The context only points at the adapter, so names is declared outside the block and lives
    // until the walk is over.
    std::optional<NameListNames> names;
    if (sheetInfo.Names)
        names.emplace(*sheetInfo.Names);
    const ShiftContext context = ShiftContextFrom(sheetInfo, names ? &*names : nullptr);
    const bool ownSheet = sheetInfo.InsertedSheet == sheetInfo.FormulaSheet;
    try {
        Walk([&](std::span<std::uint8_t> data, std::size_t start, std::size_t end) {
            ShiftTokensOnInsert(data, start, end, int(rowPosition), int(rowCount), 0, int(columnPosition),
                                int(columnCount), 0, context, true);
        });
    } catch (const ETokenException &e) {
        RaiseTokenError(e.TokenId());
    }
    // The table's call carries no sheet, so it is made only when the insertion is on the formula's
    // own sheet; the tokens are walked in either case.
    if (ownSheet)
        if (TTableRecord *table = TableRecord())
            table->ArrangeInsert(rowPosition, rowCount, columnPosition, columnCount);
}

// Gives the highest row the formula refers to, from the same parts that Walk visits. Where that
// cannot be told, it answers MaxRow for both fields, so that no formula is wrongly taken to be out
// of reach.
RowReach TFormulaRecord::ReferenceReach() const
{
    const RowReach everyRow{Tokens::MaxRow, Tokens::MaxRow};
    // A data table moves its input cells its own way.
    if (TableRecord())
        return everyRow;
    try {
        std::uint16_t firstRow = 0, firstCol = 0;
        if (!IsArrayFormulaPart(firstRow, firstCol))
            return TokenRowReach(Data(), TokensOffset, TokensOffset + TokenSize());
        // The link to the first cell, the array's references and its range, as the walk sees them.
        RowReach reach{firstRow, -1};
        if (const TArrayRecord *array = ArrayRecord()) {
            const std::span<const std::uint8_t> tokens = array->TokenData();
            const RowReach inner = TokenRowReach(tokens, 0, tokens.size());
            // The largest row of link, references and range wins: a link to row 4, references down
            // to row 9 and a range of rows 4 to 6 give 9.
            reach.AnySheet = std::max({reach.AnySheet, inner.AnySheet, int(array->FirstRow()),
                                       int(array->LastRow())});
            // Link and range lie on the formula's own sheet, so only the array's tokens can raise
            // this from -1.
            reach.ThroughSheets = inner.ThroughSheets;
        }
        return reach;
    } catch (const ETokenException &) {
        // Tokens that cannot be read are not an error here; the fix-up itself reports them when it
        // walks the formula.
        return everyRow;
    }
}

void TFormulaRecord::ArrangeCopy(std::int64_t rowOffset, std::int64_t columnOffset)
{
    const ShiftContext empty;
    try {
        Walk([&](std::span<std::uint8_t> data, std::size_t start, std::size_t end) {
            // A copy inserts nothing: positions and counts are 0 and only the two offsets act,
            // which is why an empty context is enough.
            ShiftTokensOnInsert(data, start, end, 0, 0, int(rowOffset), 0, 0, int(columnOffset), empty, true);
        });
    } catch (const ETokenException &e) {
        RaiseTokenError(e.TokenId());
    }
    if (TTableRecord *table = TableRecord())
        table->ArrangeCopy(rowOffset, columnOffset);
    // The base class comes last here, so a token error above still names the cell from before this
    // call.
    TBaseRowColRecord::ArrangeCopy(rowOffset, columnOffset);
}

void TFormulaRecord::ArrangeSheetCopy(const ShiftContext &context)
{
    try {
        Walk([&](std::span<std::uint8_t> data, std::size_t start, std::size_t end) {
            // The end is cut to the data, as cce may claim more bytes than there are. Neither the
            // cell's own position nor an attached table is touched by a sheet copy.
            ShiftTokensOnSheetCopy(data, start, std::min(end, data.size()), context);
        });
    } catch (const ETokenException &e) {
        RaiseTokenError(e.TokenId());
    }
}

} // namespace spreadsheet
