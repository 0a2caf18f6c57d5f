// LABELSST (0x00FD): a text cell pointing into the shared-string table by
// index (u32 at data offset 6). Each record holds one reference to its entry.
// The table is not owned; a record that outlives its table reads as empty text.
#pragma once

#include "spreadsheet/biff/TCellRecord.h"

#include <memory>

namespace spreadsheet {

class TSST;

class TLabelSSTRecord : public RecordClass<TLabelSSTRecord, TCellRecord>
{
public:
    // Fewer than 10 data bytes raise "Record with ID 0x%x is invalid".
    TLabelSSTRecord(std::uint16_t id, std::vector<std::uint8_t> data);
    // A new text cell of 10 bytes, not yet pointing at any string.
    static std::unique_ptr<TLabelSSTRecord> CreateNew(std::uint16_t row, std::uint16_t column,
                                                      std::uint16_t xf, TSST &sst);
    ~TLabelSSTRecord() override;

    // Points the record at the table's item of its stored index (file order,
    // before the table is sorted) and adds a reference; an index past the table
    // raises "Error reading Excel records. File invalid".
    void AttachToSST(TSST &sst);
    // Points a record made with CreateNew at an entry of its table, with one
    // more reference to it.
    void AttachEntry(std::uint32_t entry);
    std::int64_t Entry() const { return entry_; }
    // The table, or null when none is attached or it no longer exists.
    TSST *SST() const;
    std::uint32_t SSTIndex() const;

    Variant GetValue() const override;
    // A text value; anything else raises "Invalid cell value".
    void SetValue(const Variant &value) override;
    TRTFRunList GetRuns() const;
    void SetRichValue(const std::u16string &text, const TRTFRunList &runs);

    // The copy shares the table and the entry, with one more reference.
    std::unique_ptr<TBaseRecord> Clone() const override;
    // Writes the entry's index at the last table save: the table is saved first.
    void SaveToStream(Stream &stream) const override;

private:
    void Bind(TSST &sst);

    std::weak_ptr<TSST *> sst_;
    std::int64_t entry_ = -1;
};

// LABEL (0x0204): a text cell holding its own string (16-bit count at 6); kept
// and written as read.
class TLabelRecord : public RecordClass<TLabelRecord, TCellRecord>
{
public:
    using RecordClass::RecordClass;
    Variant GetValue() const override;
};

} // namespace spreadsheet
