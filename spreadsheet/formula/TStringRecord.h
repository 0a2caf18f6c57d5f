// STRING (0x0207): the text result of the formula before it. It hands its
// text to the formula and is never written back (the formula is recalculated
// when the workbook opens).
#pragma once

#include "spreadsheet/biff/TBaseRecord.h"

#include <string>

namespace spreadsheet {

class TStringRecord : public RecordClass<TStringRecord, TBaseRecord>
{
public:
    using RecordClass::RecordClass;

    // The text: a BIFF8 string with a 16-bit count, across CONTINUE records.
    std::u16string Text() const;

    void SaveToStream(Stream &) const override {}
    std::int64_t TotalSize() const override { return 0; }
};

} // namespace spreadsheet
