// Combo box helpers.
#include "frame/forms/Combos.h"

#include "platform/sql/Database.h"

#include <QComboBox>

namespace frame {

void FillComboDistinct(QComboBox *combo, platform::Database &db, const QString &table, const QString &field,
                       const QString &condition, const std::vector<platform::Value> &values)
{
    std::string sql = "SELECT DISTINCT " + field.toStdString() + " FROM " + table.toStdString();
    // A blank condition must leave out WHERE altogether, or the statement would not parse.
    if (!condition.trimmed().isEmpty())
        sql += " WHERE " + condition.toStdString();
    sql += " ORDER BY " + field.toStdString();
    platform::Statement rows = db.prepare(sql);
    // SQL parameters count from 1, so the first value fills the first "?"; the values must come in
    // the placeholders' order.
    int index = 1;
    for (const platform::Value &value : values)
        rows.bind(index++, value);
    while (rows.step()) {
        const QString text = QString::fromStdString(rows.toText(0));
        if (!text.trimmed().isEmpty())
            combo->addItem(text);
    }
    // Entries present before the call stay in front, so one of them may be the one selected.
    combo->setCurrentIndex(0);
}

void SelectComboText(QComboBox *combo, const QString &text)
{
    // findText gives -1 for no match, and setting that index clears the selection.
    combo->setCurrentIndex(combo->findText(text, Qt::MatchFixedString));
}

} // namespace frame
