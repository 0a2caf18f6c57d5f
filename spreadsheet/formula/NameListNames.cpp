// Defined names for the formula machinery, read from the NAME records.
#include "spreadsheet/formula/NameListNames.h"

#include "spreadsheet/formula/TNameRecord.h"

namespace spreadsheet {

QString NameListNames::NameText(int index) const
{
    const auto *name = dynamic_cast<const TNameRecord *>(m_list.Item(std::size_t(index)));
    return name ? name->GetName() : QString();
}

int NameListNames::NameSheet(int index) const
{
    const auto *name = dynamic_cast<const TNameRecord *>(m_list.Item(std::size_t(index)));
    return name ? name->Sheet() : -2;
}

} // namespace spreadsheet
