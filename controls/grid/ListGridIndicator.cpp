// Indicator cells: state glyph on the current and selected rows, optional check box and row number.
#include "controls/grid/ListGridIndicator.h"

#include "controls/Colors.h"
#include "controls/grid/GridPaint.h"
#include "controls/grid/TListGrid.h"

#include <QMouseEvent>
#include <QPainter>

namespace controls {

// Draws the cell at the left of each row and turns clicks on it into a current row or a toggled
// selection. Painting reads the grid's options, state, current row and selection each time and
// stores nothing here. A left press makes the row current, and with eoCheckBoxSelect the release
// then toggles the row in the grid's selected_ set and reports the change. After detach the null
// grid_ leaves just the base behaviour.
ListGridIndicator::ListGridIndicator(TListGrid *grid) : QHeaderView(Qt::Vertical, grid), grid_(grid)
{
    setSectionsClickable(false);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Fixed);
    setMinimumSectionSize(1);
}

QSize ListGridIndicator::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    if (!grid_)
        return s;
    s.setWidth(grid_->WidthOfIndicator() +
               (grid_->Options().has(GridOption::dgColLines) ? grid_->GridLineWidth() : 0));
    return s;
}

void ListGridIndicator::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!grid_)
        return;
    const GridOptions options = grid_->Options();
    const ExOptions ex = grid_->GetExOptions();
    const bool colLines = options.has(GridOption::dgColLines);
    const bool rowLines = options.has(GridOption::dgRowLines);
    const int line = grid_->GridLineWidth();
    painter->save();
    const QRect cell = drawFixedCellLines(*painter, rect, colLines, rowLines, line);
    painter->fillRect(cell, toQColor(grid_->FixedColor()));
    drawFixedCellEdge(*painter, cell, grid_->Flat());
    // With both kinds of lines on, the contents stay one pixel clear of the right and bottom
    // edges.
    QRect area = colLines && rowLines ? cell.adjusted(0, 0, -1, -1) : cell;

    if (grid_->OnGetGlyph) {
        const QImage glyph = grid_->OnGetGlyph(grid_, logicalIndex);
        if (!glyph.isNull())
            painter->drawImage(area.left() + 1, area.top() + (area.height() - glyph.height()) / 2, glyph);
    }
    int glyphRight = area.right();
    if (ex.has(ExOption::eoCheckBoxSelect)) {
        drawCheckBox(*painter, area, grid_->RowSelected(logicalIndex) ? 1 : 0, 1, grid_->Flat());
        glyphRight -= checkBoxSize().width();
    }
    // Placed from the right edge inwards: the check box first, then the state glyph, then the row
    // number. With area.right() at 40, a box 13 wide and a glyph width of 8, glyphRight is 27 and
    // glyphLeft is 20.
    const int glyphLeft = glyphRight - kIndicatorGlyphWidth + 1;
    if (ex.has(ExOption::eoRowNumber)) {
        // A screen position: 1 is the top visible row.
        const int number = logicalIndex - grid_->TopRow() + 1;
        const int margin = colLines && rowLines ? 3 : 6;
        painter->setFont(grid_->Font().font);
        painter->setPen(toQColor(grid_->Font().color));
        painter->drawText(QRect(area.left(), area.top(), glyphLeft - margin - area.left(), area.height()),
                          Qt::AlignRight | Qt::AlignVCenter, QString::number(number));
    }
    const bool current = logicalIndex == grid_->CurrentRow();
    const bool selected = grid_->RowSelected(logicalIndex);
    // Edit and insert marks win over the selection marks on the current row. Otherwise 4 is
    // current and selected, 0 is current alone, 3 is selected alone, and -1 draws nothing.
    int glyph = -1;
    if (grid_->State() == DataState::Edit && current)
        glyph = 1;
    else if (grid_->State() == DataState::Insert && current)
        glyph = 2;
    else if (current)
        glyph = selected ? 4 : 0;
    else if (selected)
        glyph = 3;
    if (glyph >= 0) {
        const QImage &img = indicatorGlyph(glyph);
        DrawBitmapTransparent(*painter, glyphLeft, area.top() + (area.height() - img.height()) / 2, img,
                              clSilver);
    }
    painter->restore();
}

void ListGridIndicator::mousePressEvent(QMouseEvent *event)
{
    if (!grid_) {
        QHeaderView::mousePressEvent(event);
        return;
    }
    const int row = logicalIndexAt(event->position().toPoint());
    // Keeps the current column. Without a current cell the column is -1, which becomes 0 so that
    // the index is valid.
    if (grid_->model() && row >= 0 && event->button() == Qt::LeftButton)
        grid_->setCurrentIndex(grid_->model()->index(row, std::max(grid_->currentIndex().column(), 0)));
    QHeaderView::mousePressEvent(event);
}

void ListGridIndicator::mouseReleaseEvent(QMouseEvent *event)
{
    QHeaderView::mouseReleaseEvent(event);
    if (!grid_)
        return;
    const int row = logicalIndexAt(event->position().toPoint());
    if (!grid_->model() || row < 0 || event->button() != Qt::LeftButton ||
        !grid_->GetExOptions().has(ExOption::eoCheckBoxSelect))
        return;
    // A click on the indicator's check box toggles the row; without multi-select one row at most stays.
    const bool was = grid_->selected_.count(row) > 0;
    if (!grid_->multiSelect_)
        grid_->selected_.clear();
    if (was)
        grid_->selected_.erase(row);
    else
        grid_->selected_.insert(row);
    grid_->fireChangeSelection();
}

void ListGridIndicator::mouseMoveEvent(QMouseEvent *event)
{
    QHeaderView::mouseMoveEvent(event);
}

} // namespace controls
