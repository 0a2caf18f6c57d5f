// The array-formula record.
#include "spreadsheet/formula/TArrayRecord.h"

#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/formula/FormulaTokens.h"

#include <algorithm>
#include <array>

namespace spreadsheet {

namespace {
// Range (6 bytes), options, 4 unused bytes and cce.
constexpr std::size_t HeaderSize = TArrayRecord::TokensOffset;
} // namespace

std::uint16_t TArrayRecord::TokenSize() const
{
    if (DataSize() < HeaderSize)
        return 0;
    return static_cast<std::uint16_t>(
        std::min<std::size_t>(GetWord(Data(), TokenSizeOffset), DataSize() - TokensOffset));
}

std::span<const std::uint8_t> TArrayRecord::TokenData() const
{
    if (DataSize() < HeaderSize)
        return {};
    return std::span<const std::uint8_t>(Data()).subspan(TokensOffset, TokenSize());
}

std::uint16_t TArrayRecord::FirstRow() const
{
    return DataSize() >= HeaderSize ? GetWord(Data(), 0) : 0;
}

std::uint16_t TArrayRecord::LastRow() const
{
    return DataSize() >= HeaderSize ? GetWord(Data(), 2) : 0;
}

std::uint8_t TArrayRecord::FirstCol() const
{
    return DataSize() >= HeaderSize ? Data()[4] : 0;
}

std::uint8_t TArrayRecord::LastCol() const
{
    return DataSize() >= HeaderSize ? Data()[5] : 0;
}

void TArrayRecord::Arrange(const TokenWalk &walk)
{
    if (DataSize() < HeaderSize)
        return;
    walk(Data(), TokensOffset, TokensOffset + TokenSize());
    // The range as a relative area token, so that copies move it too.
    constexpr std::uint16_t relative = Tokens::RowRelative | Tokens::ColumnRelative;
    std::array<std::uint8_t, 9> area{Tokens::Area};
    SetWord(area, 1, FirstRow());
    SetWord(area, 3, LastRow());
    SetWord(area, 5, std::uint16_t(FirstCol() | relative));
    SetWord(area, 7, std::uint16_t(LastCol() | relative));
    walk(area, 0, area.size());
    // A range that cannot point anywhere any more stays as it was; its first
    // cell, which holds this record, is gone or in error itself.
    if (area[0] != Tokens::Area)
        return;
    SetWord(Data(), 0, GetWord(area, 1));
    SetWord(Data(), 2, GetWord(area, 3));
    Data()[4] = std::uint8_t(GetWord(area, 5) & 0xFF);
    Data()[5] = std::uint8_t(GetWord(area, 7) & 0xFF);
}

} // namespace spreadsheet
