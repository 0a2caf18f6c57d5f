// Shared helpers of the grid tests: a small model of invoice-like rows and the form-like options (the
// application and saving renders come from ControlsTestSupport.h).
#pragma once

#include <QImage>
#include <QStandardItemModel>
#include <QString>

#include <memory>

namespace controls {
class TListGrid;
}

namespace gridtest {

// The options the program's forms set on their grids: titles, indicator, lines, whole-row read-only
// selection, Enter like Tab, kept selection, BLOB editor, wrapped titles and the standard popup.
void configureLikeForm(controls::TListGrid &grid);

// Rows "IDFACT, NUMEP, TOTAL, DATAF" with ids 1..rows; the row id is in the row-id role.
std::unique_ptr<QStandardItemModel> invoiceModel(int rows);

// Fields C0, C1, ... whose cells read "r<row>c<column>", for lists wider than the grid.
std::unique_ptr<QStandardItemModel> wideModel(int rows, int columns);

} // namespace gridtest
