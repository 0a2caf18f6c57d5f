// A placeholder record that stands for a whole record list inside another
// list (the globals put one where the XF, FONT and FORMAT lists stood). It
// writes that list; its own size is 0 because the list is counted where it
// is owned.
#pragma once

#include "spreadsheet/biff/TBaseRecord.h"

namespace spreadsheet {

class TBaseRecordList;

class TSubListRecord : public TBaseRecord
{
public:
    explicit TSubListRecord(const TBaseRecordList *list) : TBaseRecord(0, {}), list_(list) {}
    const TBaseRecordList *List() const { return list_; }
    std::unique_ptr<TBaseRecord> Clone() const override { return std::make_unique<TSubListRecord>(list_); }
    void SaveToStream(Stream &stream) const override;
    std::int64_t TotalSize() const override { return 0; }

private:
    const TBaseRecordList *list_;
};

} // namespace spreadsheet
