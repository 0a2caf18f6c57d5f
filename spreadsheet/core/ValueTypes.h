// Small value types the engine passes between its layers: a cell's value, the
// rich-text runs of a string and a cell range.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace spreadsheet {

// An error value to write into a cell (its BIFF8 code: 0x00 #NULL!, 0x07
// #DIV/0!, 0x0F #VALUE!, 0x17 #REF!, 0x1D #NAME?, 0x24 #NUM!, 0x2A #N/A).
// Written, it becomes an error cell; read back, an error cell gives its text.
struct TCellError
{
    std::uint8_t Code = 0;
    bool operator==(const TCellError &) const = default;
};

// A cell value: empty, a number, a boolean, a text or an error to write (error
// cells read back as their error text).
using Variant = std::variant<std::monostate, double, bool, std::u16string, TCellError>;

// One rich-text run as BIFF8 stores it: the run's first character (0-based)
// and the font it is shown in.
struct TRTFRun
{
    std::uint16_t FirstChar = 0;
    std::uint16_t FontIndex = 0;
    bool operator==(const TRTFRun &) const = default;
};
using TRTFRunList = std::vector<TRTFRun>;

// A cell range, 0-based and inclusive.
struct TXlsCellRange
{
    std::int32_t Left = 0;   // first column
    std::int32_t Top = 0;    // first row
    std::int32_t Right = 0;  // last column
    std::int32_t Bottom = 0; // last row
};

} // namespace spreadsheet
