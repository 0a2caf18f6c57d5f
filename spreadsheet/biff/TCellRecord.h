// A cell record: row, column and XF index (u16 at data offset 4), with the
// value and run-joining hooks that the cell classes override.
#pragma once

#include "spreadsheet/biff/TBaseRowColRecord.h"
#include "spreadsheet/core/ValueTypes.h"

namespace spreadsheet {

class TCellRecord : public RecordClass<TCellRecord, TBaseRowColRecord>
{
public:
    // A cell needs its XF word: data shorter than 6 bytes raises "Record with ID
    // 0x%x is invalid" (reading the XF of a shorter cell would run past its data).
    TCellRecord(std::uint16_t id, std::vector<std::uint8_t> data);
    // For a cell class whose value needs more data: shorter data raises the same.
    TCellRecord(std::uint16_t id, std::vector<std::uint8_t> data, std::size_t minimumSize);
    // An empty cell made by the engine: dataSize zeroed bytes with row, column
    // and XF written.
    TCellRecord(std::uint16_t id, std::uint16_t row, std::uint16_t column, std::uint16_t xf,
                std::size_t dataSize);

    std::uint16_t XF() const;
    void SetXF(std::uint16_t xf);

    virtual Variant GetValue() const { return {}; }
    virtual void SetValue(const Variant &) {}
    // True when this cell and the next one can be written together as one
    // multiple-cell record (not past lastColumn).
    virtual bool CanJoinNext(const TCellRecord *next, std::int32_t lastColumn) const;
    virtual void SaveFirstOfRun(Stream &stream, std::int64_t runSize) const;
    virtual void SaveMiddleOfRun(Stream &stream) const;
    virtual void SaveLastOfRun(Stream &stream) const;
    virtual std::int64_t RunFirstSize() const { return TotalSize(); }
    virtual std::int64_t RunMiddleSize() const { return TotalSize(); }
    virtual std::int64_t RunLastSize() const { return TotalSize(); }
};

} // namespace spreadsheet
