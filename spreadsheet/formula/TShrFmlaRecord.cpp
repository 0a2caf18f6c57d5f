// The shared-formula record.
#include "spreadsheet/formula/TShrFmlaRecord.h"

namespace spreadsheet {

std::unique_ptr<TBaseRecord> TShrFmlaRecord::Clone() const
{
    auto copy = TBaseRecord::Clone();
    // Copying the key by hand keeps the clone findable through KeyOf under the same cell.
    static_cast<TShrFmlaRecord &>(*copy).Key = Key;
    return copy;
}

std::uint32_t TShrFmlaRecord::KeyOf(const TBaseRecord &record)
{
    // Another record type gives 0, also the key of row 0, column 0.
    const auto *shared = dynamic_cast<const TShrFmlaRecord *>(&record);
    return shared ? shared->Key : 0;
}

} // namespace spreadsheet
