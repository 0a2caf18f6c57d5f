// The list grid's keys and mouse: Enter like Tab, record moves with Shift runs, clicks, title
// presses handed to the form, the wheel moving the record.
#include "controls/grid/TListGrid.h"

#include "controls/grid/ListGridDelegate.h"
#include "controls/grid/ListGridHeader.h"
#include "controls/grid/ListGridIndicator.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace controls {

// ---- keys ----------------------------------------------------------------------------------------

void TListGrid::moveBy(int delta, Qt::KeyboardModifiers modifiers)
{
    if (!model())
        return;
    const int row = CurrentRow();
    if (multiSelect_) {
        // A move without Shift ends multi-selection; with Shift it grows or shrinks a run that
        // began at runStart_.
        if (!(modifiers & Qt::ShiftModifier)) {
            clearSelection();
        } else if (row >= 0) {
            if (!selectionRun_) {
                selectionRun_ = true;
                runStart_ = row;
                selected_.insert(row);
            }
            const int target = row + delta;
            if (target >= 0 && target < model()->rowCount()) {
                // Moving back toward the run's start unselects the row being left.
                if ((delta > 0 && row < runStart_) || (delta < 0 && row > runStart_))
                    selected_.erase(row);
                selected_.insert(target);
            }
            fireChangeSelection();
        }
    }
    // While a record is being inserted the cursor does not leave it through this method.
    if (state_ == DataState::Insert)
        return;
    int target = row + delta;
    // More rows are fetched before the end is judged, so that a partly loaded model is not taken
    // for a finished one and given a new record.
    if (target >= model()->rowCount() && model()->canFetchMore(QModelIndex()))
        model()->fetchMore(QModelIndex());
    if (target >= model()->rowCount()) {
        if (CanModify() && !readOnly_ && options_.has(GridOption::dgEditing) &&
            !exOptions_.has(ExOption::eoDisableInsert)) {
            // A handler takes over appending completely, and state_ is then left to it. Only the
            // built-in insertRows path switches to Insert here.
            if (OnAppendRecord)
                OnAppendRecord(this);
            else if (model()->insertRows(model()->rowCount(), 1)) {
                state_ = DataState::Insert;
                target = model()->rowCount() - 1;
            }
        }
        // Checked again because the append may have added the row: from row 9 of 10 the target is
        // 10, valid only once an eleventh row exists.
        if (target >= model()->rowCount())
            return;
    }
    if (target < 0)
        return;
    // The cursor keeps its column. With no current cell it takes the first column's section, and
    // the clamp turns a negative section into 0.
    const int s = currentIndex().isValid() ? currentIndex().column() : std::max(SectionOfColumn(0), 0);
    setCurrentIndex(model()->index(target, s));
}

void TListGrid::keyPressEvent(QKeyEvent *event)
{
    int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (OnKeyDown) {
        OnKeyDown(this, key, mods);
        // A key of 0 after the handler means the press is used up. Any other key the handler
        // leaves steers the switches below, while the base class still receives the original
        // event.
        if (key == 0) {
            event->accept();
            return;
        }
    }
    if (!model()) {
        QTableView::keyPressEvent(event);
        return;
    }
    const bool rowSelect = options_.has(GridOption::dgRowSelect);
    if (mods & Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_End:
            // The last record, not the last one fetched so far.
            FetchAllRows();
            clearSelection();
            break;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_Up:
        case Qt::Key_Down:
            clearSelection();
            break;
        case Qt::Key_Left:
            if (fixedCols_ > 0) {
                moveToColumn(fixedCols_);
                return;
            }
            break;
        case Qt::Key_Delete:
            if (!exOptions_.has(ExOption::eoDisableDelete) && !readOnly_ && CanModify()) {
                if (OnDeleteRecord)
                    OnDeleteRecord(this);
                else
                    DeleteData();
            }
            // Ctrl+Delete ends here even when deleting is not allowed, so the base view does not
            // see it.
            return;
        default:
            break;
        }
    } else {
        const int column = CurrentColumnIndex();
        switch (key) {
        case Qt::Key_Left:
            // Left stops at the first column that is not fixed: with two fixed columns, a cursor
            // on column 2 stays there.
            if (fixedCols_ > 0 && !rowSelect && column <= fixedCols_)
                return;
            break;
        case Qt::Key_Home:
            if (fixedCols_ > 0 && !rowSelect) {
                moveToColumn(fixedCols_);
                return;
            }
            break;
        case Qt::Key_Space:
            if (exOptions_.has(ExOption::eoBooleanAsCheckBox) &&
                FieldKindOf(currentIndex()) == FieldKind::Boolean) {
                // Space takes the same path as a mouse click, so OnCellClick fires before the
                // value is toggled.
                cellClick(currentIndex());
                return;
            }
            break;
        case Qt::Key_Down:
            // Down goes through moveBy in every state, which lets it extend a Shift run, fetch
            // rows or append a record at the end.
            moveBy(1, mods);
            return;
        case Qt::Key_Insert:
            if (exOptions_.has(ExOption::eoDisableInsert))
                return;
            break;
        default:
            break;
        }
    }
    // Enter as Tab and the plain Up key are handled only while browsing; during an edit or insert
    // they go on to the base view.
    if (state_ == DataState::Browse) {
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && exOptions_.has(ExOption::eoENTERlikeTAB)) {
            // Enter walks the columns of the current record and wraps to the first one.
            int next = -1;
            for (int c = CurrentColumnIndex() + 1; c < columns_->Count(); ++c) {
                if ((*columns_)[c]->Visible && SectionOfColumn(c) >= 0) {
                    next = c;
                    break;
                }
            }
            if (next < 0)
                next = 0;
            moveToColumn(next);
            return;
        }
        if (key == Qt::Key_Up && !(mods & Qt::ControlModifier)) {
            moveBy(-1, mods);
            return;
        }
    }
    // Apart from the Tab handling, these cases only drop the multi-selection; the movement itself
    // is left to the base view after the switch.
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (rowSelect)
            clearSelection();
        break;
    case Qt::Key_End:
    case Qt::Key_Home:
        if (rowSelect || CurrentColumnIndex() == 0)
            clearSelection();
        break;
    case Qt::Key_Escape:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        clearSelection();
        break;
    case Qt::Key_Insert:
        if (CanModify() && !readOnly_ && options_.has(GridOption::dgEditing))
            clearSelection();
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (!(mods & Qt::AltModifier) && multiSelect_) {
            const bool back = key == Qt::Key_Backtab || (mods & Qt::ShiftModifier);
            int c = CurrentColumnIndex();
            // The step limit ends the search when no column is a visible tab stop. Passing either
            // end changes the record: with four columns, Tab from column 3 gives 4, so the next
            // record is taken and the search goes on from column 0.
            for (int step = 0; step < columns_->Count() + 1; ++step) {
                c += back ? -1 : 1;
                if (c >= columns_->Count()) {
                    clearSelection();
                    // NoModifier is passed so that a wrap does not extend a Shift run. On the last
                    // record this move can append a new one.
                    moveBy(1, Qt::NoModifier);
                    c = 0;
                } else if (c < 0) {
                    moveBy(-1, Qt::NoModifier);
                    c = columns_->Count() - 1;
                }
                if ((*columns_)[c]->TabStop && (*columns_)[c]->Visible)
                    break;
            }
            moveToColumn(c);
            return;
        }
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

// ---- mouse ---------------------------------------------------------------------------------------

void TListGrid::showStandardPopup(const QPoint &globalPos)
{
    updatePopup();
    popup_->popup(globalPos);
}

void TListGrid::mousePressEvent(QMouseEvent *event)
{
    if (!model()) {
        QTableView::mousePressEvent(event);
        return;
    }
    if (event->button() == Qt::RightButton) {
        // The grid's own popup wins over the standard one. Both return before the press is
        // handled, so the current cell does not move; with neither, a right press continues as an
        // ordinary one.
        if (ownPopup_) {
            ownPopup_->popup(event->globalPosition().toPoint());
            return;
        }
        if (exOptions_.has(ExOption::eoStandardPopup)) {
            showStandardPopup(event->globalPosition().toPoint());
            return;
        }
    }
    const QModelIndex idx = indexAt(event->position().toPoint());
    const TListGridColumn *column = idx.isValid() ? ColumnOfSection(idx.column()) : nullptr;
    if (column && column->Index() < fixedCols_ && event->button() == Qt::LeftButton) {
        // A fixed column is no place for the cursor: the press moves to its record only.
        setFocus(Qt::MouseFocusReason);
        // With one fixed column and the cursor in section 3, a press on the fixed cell of row 5
        // goes to row 5, section 3. Without a current cell the first column after the fixed ones
        // is used.
        const int section = currentIndex().isValid() ? currentIndex().column() : SectionOfColumn(fixedCols_);
        if (section >= 0)
            setCurrentIndex(model()->index(idx.row(), section));
    } else {
        QTableView::mousePressEvent(event);
    }
    // Read after the press has been handled, so the anchor is the row that the press made current.
    // mouseReleaseEvent selects from it when Shift is held.
    if (multiSelect_)
        anchorRow_ = CurrentRow();
    if (event->button() == Qt::LeftButton && idx.isValid() && multiSelect_) {
        // A left press ends the keyboard run, so the next Shift move starts a new one from the row
        // that is current then.
        selectionRun_ = false;
        if (event->modifiers() & Qt::ControlModifier) {
            // erase returns 0 when the row was not selected, so Ctrl toggles the row with a single
            // lookup for the removal.
            if (!selected_.erase(idx.row()))
                selected_.insert(idx.row());
            fireChangeSelection();
        } else if (!exOptions_.has(ExOption::eoKeepSelection)) {
            selected_.clear();
            selected_.insert(idx.row());
            fireChangeSelection();
        }
    }
}

void TListGrid::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex idx = indexAt(event->position().toPoint());
    if (model() && event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier) &&
        multiSelect_ && anchorRow_ >= 0 && CurrentRow() >= 0) {
        // The range works in both directions: anchor 6 and current row 3 add rows 3 to 6 to
        // whatever is already selected.
        const int from = std::min(anchorRow_, CurrentRow());
        const int to = std::max(anchorRow_, CurrentRow());
        for (int r = from; r <= to; ++r)
            selected_.insert(r);
        fireChangeSelection();
    }
    QTableView::mouseReleaseEvent(event);
    // The click is reported after the base release handling, for the cell that was under the
    // pointer at release.
    if (model() && event->button() == Qt::LeftButton && idx.isValid())
        cellClick(idx);
}

void TListGrid::mouseMoveEvent(QMouseEvent *event)
{
    QTableView::mouseMoveEvent(event);
    const QModelIndex idx = indexAt(event->position().toPoint());
    // Hot tracking reacts to a change of row only; moving sideways within the current row leaves
    // the current column alone.
    if (model() && exOptions_.has(ExOption::eoHotTrack) && idx.isValid() && idx.row() != CurrentRow())
        setCurrentIndex(idx);
    if (idx != hover_) {
        // The old index is kept before hover_ is overwritten, because both the cell losing the
        // hover and the one gaining it must repaint.
        const QModelIndex old = hover_;
        hover_ = idx;
        if (old.isValid())
            viewport()->update(visualRect(old));
        if (idx.isValid())
            viewport()->update(visualRect(idx));
    }
}

void TListGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base handler is not called for any button, so a double click neither starts Qt's own
    // editing nor emits doubleClicked.
    if (event->button() != Qt::LeftButton)
        return;
    // The record under the mouse is the one the form opens.
    const QModelIndex idx = indexAt(event->position().toPoint());
    if (idx.isValid() && idx != currentIndex())
        setCurrentIndex(idx);
    if (OnDblClick)
        OnDblClick(this);
    else if (exOptions_.has(ExOption::eoBLOBEditor))
        ShowBlobEditor();
}

void TListGrid::wheelEvent(QWheelEvent *event)
{
    // Small deltas add up until a full step of 120 is reached: three of 50 make 150, which gives
    // one step up and keeps 30. A single delta of -240 gives two steps down.
    wheelAccumulator_ += event->angleDelta().y();
    while (std::abs(wheelAccumulator_) >= 120) {
        const bool down = wheelAccumulator_ < 0;
        wheelAccumulator_ += down ? 120 : -120;
        bool handled = false;
        if (down && OnMouseWheelDown)
            handled = OnMouseWheelDown(this);
        else if (!down && OnMouseWheelUp)
            handled = OnMouseWheelUp(this);
        // A handler that returns true replaces the record move for that step only; the loop still
        // runs the remaining steps.
        if (!handled && model()) {
            const int target = CurrentRow() + (down ? 1 : -1);
            if (target >= model()->rowCount() && model()->canFetchMore(QModelIndex()))
                model()->fetchMore(QModelIndex());
            if (target >= 0 && target < model()->rowCount())
                setCurrentIndex(model()->index(target, std::max(currentIndex().column(), 0)));
        }
    }
    // Accepted even at the first or last record, so the wheel does not go on to scroll a parent
    // widget.
    event->accept();
}

void TListGrid::titleClicked(int section)
{
    if (TListGridColumn *c = ColumnOfSection(section); c && OnTitleClick)
        OnTitleClick(this, c);
}

void TListGrid::cellClick(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const TListGridColumn *column = ColumnOfSection(index.column());
    // The handler runs before the toggle below, so it still sees the old value. A section without
    // a grid column is reported as -1.
    if (OnCellClick)
        OnCellClick(this, column ? column->Index() : -1);
    if (exOptions_.has(ExOption::eoBooleanAsCheckBox) && FieldKindOf(index) == FieldKind::Boolean &&
        !readOnly_ && options_.has(GridOption::dgEditing) && (model()->flags(index) & Qt::ItemIsEditable) &&
        !(column && column->ReadOnly)) {
        // The state changes before the value is written, and only from Browse, so a record being
        // inserted stays in Insert.
        if (state_ == DataState::Browse)
            state_ = DataState::Edit;
        model()->setData(index, !index.data(Qt::EditRole).toBool(), Qt::EditRole);
        viewport()->update(visualRect(index));
    } else if (exOptions_.has(ExOption::eoShowLookup)) {
        lookupCellClick(index);
    }
}

bool TListGrid::lookupCellClick(const QModelIndex &index)
{
    const TListGridColumn *column = ColumnOfSection(index.column());
    if (!column || readOnly_ || !options_.has(GridOption::dgEditing) || column->ReadOnly)
        return false;
    // A lookup field or a pick list: the editor opens with its list dropped down. An ellipsis
    // button only starts the editor.
    if (!DropDownValues(index.column()).isEmpty()) {
        // AllEditTriggers opens the editor whatever triggers the view has set. It must open first,
        // since the delegate then drops down that editor's list.
        if (!edit(index, QAbstractItemView::AllEditTriggers, nullptr))
            return false;
        delegate_->dropDownEditor();
        return true;
    }
    if (column->ButtonStyle == TColumnButtonStyle::cbsEllipsis)
        return edit(index, QAbstractItemView::AllEditTriggers, nullptr);
    return false;
}

} // namespace controls
