// The SST record as read.
#include "spreadsheet/biff/TSSTRecord.h"

#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/core/EngineMessages.h"

namespace spreadsheet {

// Checks that both counts are present before reading the second, so a constructed record holds at
// least 8 data bytes.
TSSTRecord::TSSTRecord(std::uint16_t id, std::vector<std::uint8_t> data) : RecordClass(id, std::move(data))
{
    if (DataSize() < 8)
        RaiseMessage(MessageId::FileInvalid);
    count_ = GetLongWord(Data(), 4);
}

} // namespace spreadsheet
