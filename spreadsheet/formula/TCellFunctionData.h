// One row of the built-in worksheet function table and the lookups on it; the
// table holds the 368 function numbers of BIFF8 in their published order.
#pragma once

#include <QString>

#include <cstdint>

namespace spreadsheet {

struct TCellFunctionData
{
    int32_t Index;
    const char16_t *Name;
    int32_t MinArgCount;
    int32_t MaxArgCount; // 30 for open-ended functions
    uint8_t Volatile;    // 1 when recalculated on every change
    uint8_t ReturnClass; // 0 value, 1 reference, 2 array
    // One letter per argument ("V" value, "R" reference, "A" array, "-" none);
    // the last letter serves every further argument.
    const char16_t *ParamClasses;
};

// Number of rows of the table; function numbers run from 0 to this less one.
inline constexpr int FunctionCount = 368;

// The row of a function number; a number outside the table is the engine's
// range error naming "Function name".
const TCellFunctionData &FunctionByIndex(int index);

// The first row whose name equals the upper-case text exactly, or nullptr.
const TCellFunctionData *FindFunction(const QString &upperName);

// The operand class (0 value, 1 reference, 2 array) wanted for argument k
// (counting from 0) of a function; an unknown class letter is a logical error.
uint8_t ArgumentClass(const TCellFunctionData &function, int argument);

} // namespace spreadsheet
