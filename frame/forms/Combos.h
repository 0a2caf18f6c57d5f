// Combo boxes filled from table values and selected by text.
#pragma once

#include "platform/sql/Value.h"

#include <QString>

#include <vector>

class QComboBox;

namespace platform {
class Database;
}

namespace frame {

// Adds the distinct non-blank values of a table's field to the combo's list,
// in order, then selects the first entry; the list is not cleared first.
// table and field are the program's own names; the condition may hold "?"
// placeholders for the values, which are bound, never written into the text.
void FillComboDistinct(QComboBox *combo, platform::Database &db, const QString &table, const QString &field,
                       const QString &condition = {}, const std::vector<platform::Value> &values = {});

// Selects the entry with this text, matched without regard to case as a list
// box does (no selection when it is not in the list).
void SelectComboText(QComboBox *combo, const QString &text);

} // namespace frame
