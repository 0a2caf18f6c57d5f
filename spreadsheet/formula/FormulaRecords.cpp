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

// Pairs each formula record id with the CreateRecordOf instantiation for its class, so that the
// record reader can build that class when it meets the id. The calls do not depend on each other's
// order.
void RegisterFormulaRecords()
{
    RegisterRecordClass(RecordId::Formula, &CreateRecordOf<TFormulaRecord>);
    // The id comes from TNameRecord itself; the other five are members of RecordId.
    RegisterRecordClass(TNameRecord::RecordIdName, &CreateRecordOf<TNameRecord>);
    RegisterRecordClass(RecordId::Array, &CreateRecordOf<TArrayRecord>);
    RegisterRecordClass(RecordId::Table, &CreateRecordOf<TTableRecord>);
    RegisterRecordClass(RecordId::ShrFmla, &CreateRecordOf<TShrFmlaRecord>);
    RegisterRecordClass(RecordId::String, &CreateRecordOf<TStringRecord>);
}

} // namespace spreadsheet
