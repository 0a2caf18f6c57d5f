// ARRAY (0x0221): the array formula attached to the FORMULA of its range's
// first cell: the range (rows at 0 and 2, columns at 4 and 5), options, cce
// at 12 and the tokens from 14. Its range and references follow rows and
// columns like those of any formula.
#pragma once

#include "spreadsheet/biff/TBaseRecord.h"

#include <functional>
#include <span>

namespace spreadsheet {

class TArrayRecord : public RecordClass<TArrayRecord, TBaseRecord>
{
public:
    static constexpr std::size_t TokenSizeOffset = 12;
    static constexpr std::size_t TokensOffset = 14;

    using RecordClass::RecordClass;

    // The token walker bound to one fix-up, run over bytes [start, end).
    using TokenWalk = std::function<void(std::span<std::uint8_t> data, std::size_t start, std::size_t end)>;

    // The token size (cce), bounded by the data there, and the tokens.
    std::uint16_t TokenSize() const;
    std::span<const std::uint8_t> TokenData() const;
    // The range, 0-based and inclusive: first row, last row, first column, last column.
    std::uint16_t FirstRow() const;
    std::uint16_t LastRow() const;
    std::uint8_t FirstCol() const;
    std::uint8_t LastCol() const;

    // The references and the range follow the fix-up; the range is walked as
    // a relative area of the formula's own sheet, so that it grows, shrinks
    // and moves as such an area does.
    void Arrange(const TokenWalk &walk);
};

} // namespace spreadsheet
