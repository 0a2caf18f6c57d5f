// The values passed down to every row, column and sheet fix-up of the records.
#pragma once

#include <cstdint>
#include <functional>

namespace spreadsheet {

class TNameRecordList;

struct TSheetInfo
{
    // The sheet being changed; -1 for none.
    std::int32_t InsertedSheet = -1;
    // The sheet the record being fixed lives on.
    std::int32_t FormulaSheet = -1;
    // The sheet index of an EXTERNSHEET entry (bound to the workbook's reference table).
    std::function<std::int32_t(std::int32_t externSheet)> GetSheet;
    // Sets the sheet index of an EXTERNSHEET entry.
    std::function<void(std::int32_t externSheet, std::int32_t sheet)> SetSheet;
    // The EXTERNSHEET index of a sheet, adding an entry when there is none.
    std::function<std::int32_t(std::int32_t sheet)> ExternRefOfSheet;
    // The workbook's NAME records; given when sheets are inserted, unset for
    // row and column operations.
    TNameRecordList *Names = nullptr;
};

} // namespace spreadsheet
