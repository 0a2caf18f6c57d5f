// The formula's string result record.
#include "spreadsheet/formula/TStringRecord.h"

#include "spreadsheet/biff/TExcelString.h"

namespace spreadsheet {

std::u16string TStringRecord::Text() const
{
    const TBaseRecord *record = this;
    std::size_t offset = 0;
    return TExcelString(2, record, offset).Value();
}

} // namespace spreadsheet
