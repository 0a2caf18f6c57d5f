// The list placeholder record.
#include "spreadsheet/biff/TSubListRecord.h"

#include "spreadsheet/biff/TBaseRecordList.h"

namespace spreadsheet {

void TSubListRecord::SaveToStream(Stream &stream) const
{
    if (list_)
        list_->SaveToStream(stream);
}

} // namespace spreadsheet
