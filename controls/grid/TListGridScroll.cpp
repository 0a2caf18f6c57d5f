// Scrolling of the list grid. Rows scroll one at a time and the top row always shows whole, also
// at the end of the list. With fixed columns the grid scrolls sideways a column at a time: the
// fixed columns stay at the left edge, and the columns between them and the left column (LeftCol)
// are taken out of sight, so that everything drawn and hit-tested follows without further help.
#include "controls/grid/TListGrid.h"

#include "controls/grid/ListGridFooter.h"
#include "controls/grid/ListGridHeader.h"
#include "controls/grid/ListGridIndicator.h"

#include <QScrollBar>

#include <algorithm>

namespace controls {

bool TListGrid::scrollsByColumn() const
{
    return fixedCols_ > 0 && !exOptions_.has(ExOption::eoAutoWidth);
}

bool TListGrid::scrolledOut(int column) const
{
    return scrollsByColumn() && column >= fixedCols_ && column < leftCol_;
}

int TListGrid::columnExtent(int column) const
{
    const int line = options_.has(GridOption::dgColLines) ? gridLineWidth_ : 0;
    return std::max(0, (*columns_)[column]->Width) + line;
}

int TListGrid::fixedExtent() const
{
    int extent = 0;
    for (int c = 0; c < std::min(fixedCols_, columns_->Count()); ++c)
        if ((*columns_)[c]->Visible && SectionOfColumn(c) >= 0)
            extent += columnExtent(c);
    return extent;
}

std::vector<int> TListGrid::scrollableColumns() const
{
    std::vector<int> result;
    for (int c = fixedCols_; c < columns_->Count(); ++c)
        if ((*columns_)[c]->Visible && SectionOfColumn(c) >= 0)
            result.push_back(c);
    return result;
}

int TListGrid::lastLeftCol() const
{
    const std::vector<int> scrollable = scrollableColumns();
    if (scrollable.empty())
        return fixedCols_;
    const int available = viewport()->width() - fixedExtent();
    // The leftmost column from which every column to the last one fits; the last one at least.
    int last = scrollable.back();
    int used = columnExtent(last);
    for (auto it = scrollable.rbegin() + 1; it != scrollable.rend(); ++it) {
        used += columnExtent(*it);
        if (used > available)
            break;
        last = *it;
    }
    return last;
}

int TListGrid::leftColShowing(int column) const
{
    if (column < leftCol_)
        return column;
    const int available = viewport()->width() - fixedExtent();
    // The columns from the left one up to this one; the left one moves right until they fit (or it
    // is this one).
    const std::vector<int> scrollable = scrollableColumns();
    auto left = std::lower_bound(scrollable.begin(), scrollable.end(), leftCol_);
    int used = 0;
    for (auto it = left; it != scrollable.end() && *it <= column; ++it)
        used += columnExtent(*it);
    while (used > available && left != scrollable.end() && *left < column) {
        used -= columnExtent(*left);
        ++left;
    }
    return left != scrollable.end() ? std::min(*left, column) : column;
}

void TListGrid::SetLeftCol(int column)
{
    if (!scrollsByColumn())
        return;
    const std::vector<int> scrollable = scrollableColumns();
    int target = fixedCols_;
    if (!scrollable.empty()) {
        // The first column shown at or after the one asked for, no further than the last left column.
        auto at = std::lower_bound(scrollable.begin(), scrollable.end(), column);
        target = at != scrollable.end() ? *at : scrollable.back();
        target = std::min(target, lastLeftCol());
        target = std::max(target, scrollable.front());
    }
    if (target == leftCol_)
        return;
    leftCol_ = target;
    applyColumns();
    syncHorizontalBar();
    Invalidate();
    if (OnTopLeftChanged)
        OnTopLeftChanged(this);
}

void TListGrid::syncHorizontalBar()
{
    if (!scrollsByColumn())
        return;
    // The bar counts columns: its value is the left column's place among the scrollable ones.
    const std::vector<int> scrollable = scrollableColumns();
    auto place = [&](int column) {
        auto at = std::lower_bound(scrollable.begin(), scrollable.end(), column);
        return static_cast<int>(at - scrollable.begin());
    };
    const int last = lastLeftCol();
    if (leftCol_ > last && !applying_) {
        // More room than before (a wider window, a narrower column): columns come back from the left.
        leftCol_ = std::max(last, fixedCols_);
        applyColumns();
        Invalidate();
    }
    adjustingBar_ = true;
    header_->setOffset(0);
    QScrollBar *bar = horizontalScrollBar();
    bar->setRange(0, scrollable.empty() ? 0 : place(last));
    bar->setSingleStep(1);
    bar->setPageStep(
        std::max(1, static_cast<int>(scrollable.size()) - (scrollable.empty() ? 0 : place(last))));
    bar->setValue(scrollable.empty() ? 0 : place(leftCol_));
    adjustingBar_ = false;
}

void TListGrid::keepTopRowWhole()
{
    // At the bottom of its range the view would align the last row with the bottom edge and cut
    // the top row under the titles; the top row is aligned with the titles instead, and what is
    // left below the last row stays empty.
    QScrollBar *bar = verticalScrollBar();
    if (verticalScrollMode() != QAbstractItemView::ScrollPerItem || bar->maximum() <= 0 ||
        bar->value() != bar->maximum())
        return;
    const int logical = indicator_->logicalIndex(bar->value());
    if (logical < 0)
        return;
    const int position = indicator_->sectionPosition(logical);
    if (indicator_->offset() == position)
        return;
    indicator_->setOffset(position);
    viewport()->update();
}

void TListGrid::scrollContentsBy(int dx, int dy)
{
    if (dx != 0 && scrollsByColumn()) {
        // The bar moved: it names a left column, not pixels.
        if (!adjustingBar_ && !inGeometry_) {
            const std::vector<int> scrollable = scrollableColumns();
            const int value = horizontalScrollBar()->value();
            if (!scrollable.empty())
                SetLeftCol(
                    scrollable[static_cast<std::size_t>(std::clamp(value, 0, int(scrollable.size()) - 1))]);
        }
        dx = 0;
    }
    if (dx == 0 && dy == 0)
        return;
    QTableView::scrollContentsBy(dx, dy);
    if (dy != 0) {
        keepTopRowWhole();
        // Row colours and row numbers belong to screen positions, so every moved row repaints.
        if (style_->PaintsRows() || exOptions_.has(ExOption::eoRowNumber))
            viewport()->update();
        indicator_->viewport()->update();
        if (exOptions_.has(ExOption::eoRowHeightAutofit))
            fitRowHeights();
    }
    if (dx != 0 && groupings_->Count() > 0)
        viewport()->update();
    if (exOptions_.has(ExOption::eoAutoWidth))
        FitColumns();
    if (exOptions_.has(ExOption::eoShowFooter))
        footer_->update();
    if (OnTopLeftChanged)
        OnTopLeftChanged(this);
}

void TListGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!scrollsByColumn() || !index.isValid() || !model()) {
        QTableView::scrollTo(index, hint);
        return;
    }
    if (const TListGridColumn *column = ColumnOfSection(index.column());
        column && column->Index() >= fixedCols_ && column->Visible)
        SetLeftCol(leftColShowing(column->Index()));
    // Sideways everything is settled: the view only scrolls the rows.
    adjustingBar_ = true;
    QTableView::scrollTo(index, hint);
    adjustingBar_ = false;
    header_->setOffset(0);
    syncHorizontalBar();
}

QModelIndex TListGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    // Ctrl+Home and Ctrl+End go to the first and last record, as Home and End do when whole rows
    // are selected; the column stays.
    if ((action == MoveHome || action == MoveEnd) && model() && current.isValid() &&
        ((modifiers & Qt::ControlModifier) || options_.has(GridOption::dgRowSelect))) {
        const int rows = model()->rowCount();
        return rows > 0 ? model()->index(action == MoveHome ? 0 : rows - 1, current.column()) : current;
    }
    const bool tab = action == MoveNext || action == MovePrevious;
    const bool sideways = action == MoveLeft || action == MoveRight ||
                          ((action == MoveHome || action == MoveEnd) && !(modifiers & Qt::ControlModifier));
    if (!model() || !current.isValid() || !(tab || (sideways && scrollsByColumn())))
        return QTableView::moveCursor(action, modifiers);
    // The columns the cursor may stand on, scrolled out of sight or not; Tab skips those that are
    // no tab stops (the fixed ones among them).
    std::vector<int> columns;
    for (int c = 0; c < columns_->Count(); ++c) {
        const TListGridColumn &column = *(*columns_)[c];
        if (column.Visible && SectionOfColumn(c) >= 0 && (!tab || column.TabStop))
            columns.push_back(c);
    }
    if (columns.empty())
        return current;
    const int at = CurrentColumnIndex();
    int row = current.row();
    int target = at;
    auto after = std::upper_bound(columns.begin(), columns.end(), at);
    auto before = std::lower_bound(columns.begin(), columns.end(), at);
    switch (action) {
    case MoveLeft:
        if (before != columns.begin())
            target = *(before - 1);
        break;
    case MoveRight:
        if (after != columns.end())
            target = *after;
        break;
    case MoveHome: target = columns.front(); break;
    case MoveEnd: target = columns.back(); break;
    case MoveNext:
        if (after != columns.end()) {
            target = *after;
        } else if (row + 1 < model()->rowCount()) {
            ++row;
            target = columns.front();
        }
        break;
    case MovePrevious:
        if (before != columns.begin()) {
            target = *(before - 1);
        } else if (row > 0) {
            --row;
            target = columns.back();
        }
        break;
    default: break;
    }
    const int section = SectionOfColumn(target);
    return section >= 0 ? model()->index(row, section) : current;
}

void TListGrid::SetFixedCols(int value)
{
    int count = std::max(value, 0);
    if (model() && !loadingLayout_ && columns_->Count() > 1)
        count = std::min(count, columns_->Count() - 1);
    fixedCols_ = count;
    for (int c = 0; c < columns_->Count(); ++c)
        if (c < fixedCols_)
            (*columns_)[c]->TabStop = false;
    // The columns start again right after the fixed ones; the current row stays, on a column that
    // is not fixed.
    leftCol_ = fixedCols_;
    header_->setOffset(0);
    applyColumns();
    if (model() && CurrentColumnIndex() >= 0 && CurrentColumnIndex() < fixedCols_)
        moveToColumn(fixedCols_);
    updateGeometries();
    if (currentIndex().isValid())
        scrollTo(currentIndex());
    Invalidate();
}

} // namespace controls
