// Registration of the formula record classes with the record reader.
#include "spreadsheet/formula/FormulaRecords.h"

#include "spreadsheet/biff/RecordReader.h"
#include "spreadsheet/formula/TArrayRecord.h"
#include "spreadsheet/formula/TFormulaRecord.h"
#include "spreadsheet/formula/TNameRecord.h"
#include "spreadsheet/formula/TShrFmlaRecord.h"
#include "spreadsheet/formula/TStringRecord.h"
#include "spreadsheet/formula/TTableRecord.h"

namespace spreadsheet {

namespace {
template <class T> std::unique_ptr<TBaseRecord> Create(std::uint16_t id, std::vector<std::uint8_t> data)
{
    return std::make_unique<T>(id, std::move(data));
}
} // namespace

void RegisterFormulaRecords()
{
    RegisterRecordClass(RecordId::Formula, &Create<TFormulaRecord>);
    RegisterRecordClass(TNameRecord::RecordIdName, &Create<TNameRecord>);
    RegisterRecordClass(RecordId::Array, &Create<TArrayRecord>);
    RegisterRecordClass(RecordId::Table, &Create<TTableRecord>);
    RegisterRecordClass(RecordId::ShrFmla, &Create<TShrFmlaRecord>);
    RegisterRecordClass(RecordId::String, &Create<TStringRecord>);
}

} // namespace spreadsheet
