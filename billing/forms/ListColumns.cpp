/*
 * Sets up the read-only grids of the billing lists and reads their cells by field name. A field is
 * found by comparing its name with the model's horizontal header texts, so those headers must
 * carry field names while the visible titles come from the ListColumn entries. SetListColumns
 * takes widths and alignment from the model, which should therefore be on the grid before the
 * call.
 */
#include "billing/forms/ListColumns.h"

#include "controls/grid/TListGrid.h"
#include "controls/grid/TListGridColumn.h"

#include <QAbstractItemModel>
#include <QFontMetrics>

namespace billing {

const char *const DocumentsNotAvailable =
    "Listarea documentelor nu este inca disponibila in aceasta versiune.";

namespace {

// The role may hold a Qt::Alignment or a plain integer, and each is unpacked in its own way. A
// missing value converts to 0, which is not right aligned.
bool rightAligned(const QVariant &alignment)
{
    const Qt::Alignment a = alignment.metaType() == QMetaType::fromType<Qt::Alignment>()
                                ? alignment.value<Qt::Alignment>()
                                : Qt::Alignment(alignment.toInt());
    return a & Qt::AlignRight;
}

} // namespace

controls::TListGrid *ListGrid(QWidget *parent)
{
    auto *grid = new controls::TListGrid(parent);
    grid->SetReadOnly(true);
    grid->SetOptions(grid->Options().with(controls::GridOption::dgRowSelect).without(controls::GridOption::dgEditing));
    return grid;
}

void SetListColumns(controls::TListGrid *grid, std::initializer_list<ListColumn> columns,
                    const QStringList &bands)
{
    const QAbstractItemModel *model = grid->model();
    const QFontMetrics data(grid->Font().font);
    grid->SetBands(bands);
    // A list that names bands shows them over its titles.
    grid->SetExOptions(grid->GetExOptions().set(controls::ExOption::eoDrawBands, !bands.isEmpty()));
    auto &all = grid->Columns();
    // The old columns are dropped and the new ones added within one update, so the grid can take
    // the change as a whole.
    all.BeginUpdate();
    all.Clear();
    for (const ListColumn &c : columns) {
        controls::TListGridColumn *column = all.Add();
        column->FieldName = QString::fromLatin1(c.field);
        column->Title.Caption = QString::fromLatin1(c.title);
        // With no model or no such field the column is still added, with the width and number flag
        // exactly as the caller gave them.
        const int section = model ? ListColumnOf(model, c.field) : -1;
        int chars = c.chars;
        bool number = c.number;
        if (section >= 0) {
            // A width given by the caller wins; 0 asks the model for the field's own.
            if (chars == 0)
                chars = model->headerData(section, Qt::Horizontal, controls::kDisplayWidthRole).toInt();
            number =
                number || rightAligned(model->headerData(section, Qt::Horizontal, Qt::TextAlignmentRole));
        }
        column->Width = controls::defaultColumnWidth(data, QFontMetrics(column->Title.Font.font),
                                                     column->Title.Caption, chars);
        column->Alignment =
            number ? controls::TAlignment::taRightJustify : controls::TAlignment::taLeftJustify;
        if (c.band >= 0)
            column->SetBandIndex(c.band);
    }
    all.EndUpdate();
}

// The comparison is case sensitive and the first match wins. The model must not be null here,
// which is why SetListColumns tests it first.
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
