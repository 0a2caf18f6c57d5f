#include "billing/forms/ListColumns.h"

#include "controls/grid/TListGrid.h"
#include "controls/grid/TListGridColumn.h"

#include <QAbstractItemModel>

#include <algorithm>

namespace billing {

const char *const DocumentsNotAvailable =
    "Listarea documentelor nu este inca disponibila in aceasta versiune.";

void SetListColumns(controls::TListGrid *grid, std::initializer_list<ListColumn> columns,
                    const QStringList &bands)
{
    grid->SetBands(bands);
    // A list that names bands shows them over its titles.
    grid->SetExOptions(grid->GetExOptions().set(controls::ExOption::eoDrawBands, !bands.isEmpty()));
    auto &all = grid->Columns();
    all.BeginUpdate();
    all.Clear();
    for (const ListColumn &c : columns) {
        controls::TListGridColumn *column = all.Add();
        column->FieldName = QString::fromLatin1(c.field);
        column->Title.Caption = QString::fromLatin1(c.title);
        column->Width = c.width > 0 ? c.width : std::max(60, 8 * static_cast<int>(qstrlen(c.title)));
        if (c.band >= 0)
            column->SetBandIndex(c.band);
    }
    all.EndUpdate();
}

int ListColumnOf(const QAbstractItemModel *model, const char *field)
{
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == QLatin1String(field))
            return c;
    return -1;
}

QVariant ListCell(const QAbstractItemModel *model, int row, const char *field, int role)
{
    const int c = ListColumnOf(model, field);
    return c < 0 ? QVariant() : model->data(model->index(row, c), role);
}

} // namespace billing
