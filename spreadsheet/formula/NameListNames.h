// The workbook's NAME record list seen as the formula machinery's defined names.
#pragma once

#include "spreadsheet/biff/TBoundSheetRecordList.h"
#include "spreadsheet/formula/FormulaContext.h"

namespace spreadsheet {

class NameListNames : public FormulaNames
{
public:
    explicit NameListNames(const TNameRecordList &list) : m_list(list) {}

    int Count() const override { return int(m_list.Count()); }
    // An entry that is not a NAME record has no text and no sheet.
    QString NameText(int index) const override;
    int NameSheet(int index) const override;

private:
    const TNameRecordList &m_list;
};

} // namespace spreadsheet
