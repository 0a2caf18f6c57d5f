// Small value types the engine passes between its layers: a cell's value, the
// rich-text runs of a string and a cell range.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace spreadsheet {

// A cell value: empty, a number, a boolean or a text (error cells give their
// error text).
using Variant = std::variant<std::monostate, double, bool, std::u16string>;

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
