// What the billing lists share: their columns with titles and bands, a row's value by column
// name, and the hint of a document not yet connected.
#pragma once

#include <QStringList>
#include <QVariant>

#include <initializer_list>

class QAbstractItemModel;
class QWidget;

namespace controls {
class TListGrid;
}

namespace billing {

struct ListColumn
{
    const char *field;
    const char *title;
    int band = -1;
    // The display width in characters of a field the statement computes, which has no declared
    // width, or of a stored field shown narrower than declared; 0 for a stored field's own width.
    int chars = 0;
    // A computed number the statement gives as text, shown as numbers are: to the right.
    bool number = false;
};

// A list of the billing screens: read only, a whole row selected at a time.
controls::TListGrid *ListGrid(QWidget *parent);

// The grid's columns over the model it shows: each as wide as its field's display width (never
// narrower than its title), numbers to the right, the rest to the left, as the model tells.
void SetListColumns(controls::TListGrid *grid, std::initializer_list<ListColumn> columns,
                    const QStringList &bands = {});

// A column of a list's row, by its name: as stored (dates as ISO text), or as shown.
QVariant ListCell(const QAbstractItemModel *model, int row, const char *field, int role = Qt::EditRole);

// The model's column of that name; -1 when there is none.
int ListColumnOf(const QAbstractItemModel *model, const char *field);

// The hint of a button whose document is not connected.
extern const char *const DocumentsNotAvailable;

} // namespace billing
