// ARRAY (0x0221): the array formula attached to a FORMULA, kept as read; its
// tokens start at data offset 14, after the range, options and cce.
#pragma once

#include "spreadsheet/biff/TBaseRecord.h"

namespace spreadsheet {

class TArrayRecord : public RecordClass<TArrayRecord, TBaseRecord>
{
public:
    using RecordClass::RecordClass;
};

} // namespace spreadsheet
