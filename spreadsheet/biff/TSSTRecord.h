// SST (0x00FC) as read: the total and unique string counts and the strings,
// which continue in the record's CONTINUE chain. TSST reads the strings out of it.
#pragma once

#include "spreadsheet/biff/TBaseRecord.h"

namespace spreadsheet {

class TSSTRecord : public RecordClass<TSSTRecord, TBaseRecord>
{
public:
    // Fewer than 8 data bytes raise "Error reading Excel records. File invalid".
    TSSTRecord(std::uint16_t id, std::vector<std::uint8_t> data);
    // The number of unique strings (u32 at 4).
    std::uint32_t Count() const { return count_; }

private:
    std::uint32_t count_ = 0;
};

} // namespace spreadsheet
