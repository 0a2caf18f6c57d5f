// Records the engine reads and drops (INDEX, DBCELL, EXTSST, XCT, CRN,
// MSODRAWINGSELECTION, RECALCID): their contents are rebuilt or stale after a
// save. The bytes are kept so that a verbatim copy can still write them.
#pragma once

#include "spreadsheet/biff/TBaseRecord.h"

namespace spreadsheet {

class TIgnoreRecord : public RecordClass<TIgnoreRecord, TBaseRecord>
{
public:
    using RecordClass::RecordClass;
    void SaveToStream(Stream &) const override {}
    std::int64_t TotalSize() const override { return 0; }
};

} // namespace spreadsheet
