// Rows and options the grid tests share.
#include "grid_fixture.h"

#include "controls/grid/GridRoles.h"
#include "controls/grid/TListGrid.h"

namespace gridtest {

// Builds the data and settings that grid tests start from. invoiceModel gives every cell of a row
// the same id under kRowIdRole, while wideModel writes each cell's own coordinates as text and
// sets no row id. configureLikeForm only changes the grid it is handed. The caller owns a returned
// model, and the model owns its items.
std::unique_ptr<QStandardItemModel> invoiceModel(int rows)
{
    auto model = std::make_unique<QStandardItemModel>(rows, 4);
    model->setHorizontalHeaderLabels({QStringLiteral("IDFACT"), QStringLiteral("NUMEP"),
                                      QStringLiteral("TOTAL"), QStringLiteral("DATAF")});
    for (int r = 0; r < rows; ++r) {
        // Ids start at 1, so row 0 holds id 1 and a test that mixes up row index and id shows it.
        const int id = r + 1;
        auto *idItem = new QStandardItem(QString::number(id));
        idItem->setData(id, controls::kRowIdRole);
        model->setItem(r, 0, idItem);
        model->setItem(r, 1, new QStandardItem(QStringLiteral("Consumator %1").arg(id)));
        // Two fixed decimals: id 1 gives 12.50 and id 2 gives 25.00.
        model->setItem(r, 2, new QStandardItem(QString::number(id * 12.5, 'f', 2)));
        // The day wraps after 28 and so stays valid: row 27 reads 28.01.2026, row 28 is back at
        // 01.01.2026.
        model->setItem(
            r, 3, new QStandardItem(QStringLiteral("%1.01.2026").arg(1 + r % 28, 2, 10, QLatin1Char('0'))));
        // Column 0 got its id before insertion; these cells need setItem first, as item() is null
        // for an unset cell.
        for (int c = 1; c < 4; ++c)
            model->item(r, c)->setData(id, controls::kRowIdRole);
    }
    return model;
}

std::unique_ptr<QStandardItemModel> wideModel(int rows, int columns)
{
    auto model = std::make_unique<QStandardItemModel>(rows, columns);
    for (int c = 0; c < columns; ++c)
        model->setHeaderData(c, Qt::Horizontal, QStringLiteral("C%1").arg(c));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            model->setItem(r, c, new QStandardItem(QStringLiteral("r%1c%2").arg(r).arg(c)));
    return model;
}

void configureLikeForm(controls::TListGrid &grid)
{
    using namespace controls;
    grid.SetOptions({GridOption::dgTitles, GridOption::dgIndicator, GridOption::dgColumnResize,
                     GridOption::dgColLines, GridOption::dgRowLines, GridOption::dgTabs,
                     GridOption::dgRowSelect, GridOption::dgConfirmDelete, GridOption::dgCancelOnExit});
    grid.SetReadOnly(true);
    grid.TitleHeight().SetKind(TListGridTitleHeightKind::hkPixelCount);
    grid.TitleHeight().SetPixelCount(24);
    grid.GridStyle().SetStyle(TListGridStyleKind::gsAquaBlue);
    grid.SetExOptions({ExOption::eoENTERlikeTAB, ExOption::eoKeepSelection, ExOption::eoBLOBEditor,
                       ExOption::eoTitleWordWrap, ExOption::eoStandardPopup});
}

} // namespace gridtest
