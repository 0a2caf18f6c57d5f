// The list grid's popup menu and its commands, the delete question, the BLOB editor, the cell hint
// and the record-number hint of the scroll thumb.
#include "controls/grid/TListGrid.h"

#include "controls/grid/BlobEditor.h"
#include "controls/grid/GridLayoutStore.h"
#include "controls/grid/ListGridHeader.h"

#include <QCursor>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QSettings>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace controls {

namespace {

// The standard popup, in table order; items 15 to 19 form the submenu of item 14.
constexpr const char *kPopupCaptions[25] = {
    "Add record",
    "Insert record",
    "Edit record",
    "Delete record",
    "-",
    "Print ...",
    "Export ...",
    "Filter ...",
    "Search ...",
    "-",
    "Save changes",
    "Discard changes",
    "Refresh",
    "-",
    "Select/Unselect records",
    "Select record",
    "Select All records",
    "-",
    "UnSelect record",
    "UnSelect All records",
    "-",
    "Save column layout",
    "Restore column layout",
    "-",
    "Setup...",
};

// The values are indexes into both kPopupCaptions and popupActions_, so a caption added or removed
// in the table shifts the numbers after it here. The gaps 4, 13 and 17 are separators that never
// need to be addressed.
enum PopupItem {
    piAdd = 0,
    piInsert = 1,
    piEdit = 2,
    piDelete = 3,
    piPrint = 5,
    piExport = 6,
    piFilter = 7,
    piSearch = 8,
    piSepAfterSearch = 9,
    piSave = 10,
    piDiscard = 11,
    piRefresh = 12,
    piSelectMenu = 14,
    piSelect = 15,
    piSelectAll = 16,
    piUnselect = 18,
    piUnselectAll = 19,
    piSepLayout = 20,
    piSaveLayout = 21,
    piRestoreLayout = 22,
    piSepSetup = 23,
    piSetup = 24
};

} // namespace

// ---- hints ---------------------------------------------------------------------------------------

bool TListGrid::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip || (!exOptions_.has(ExOption::eoCellHint) && hintField_.isEmpty()))
        return QTableView::viewportEvent(event);
    auto *he = static_cast<QHelpEvent *>(event);
    const QModelIndex idx = indexAt(he->pos());
    // Outside the cells the event still counts as handled, so an old hint disappears and the base
    // class shows none of its own.
    if (!model() || !idx.isValid()) {
        QToolTip::hideText();
        return true;
    }
    QRect cursorRect = visualRect(idx).adjusted(-1, -1, 1, 1);
    TListGridColumn *column = ColumnOfSection(idx.column());
    QString text;
    // Stays -1 when no header matches the hint field, and the hint then comes from the cell under
    // the mouse. If several headers match, the last one wins.
    int hintSection = -1;
    if (!hintField_.isEmpty()) {
        for (int s = 0; s < model()->columnCount(); ++s)
            if (model()->headerData(s, Qt::Horizontal).toString().compare(hintField_, Qt::CaseInsensitive) ==
                0)
                hintSection = s;
    }
    const QModelIndex source = hintSection >= 0 ? model()->index(idx.row(), hintSection) : idx;
    const QVariant value = source.data(Qt::DisplayRole);
    text = value.typeId() == QMetaType::QByteArray ? QString::fromLocal8Bit(value.toByteArray())
                                                   : value.toString();
    // The handler runs before the measuring below, so the width test applies to the text it
    // leaves, and emptying the text suppresses the hint.
    if (OnCellHint)
        OnCellHint(this, column, text);
    const int columnWidth = header_->sectionSize(idx.column());
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text);
    const bool leftAligned = !column || column->Alignment == TAlignment::taLeftJustify;
    // A hint is for text that does not fit. Take a column 100 pixels wide whose enlarged cell is
    // 101: text of 80 gives no hint, text of 150 does. Text of exactly 100 fails the first test
    // but passes the second, so it is suppressed when left-aligned and shown for other alignments.
    // A section without a column counts as left-aligned.
    const bool suppress = (columnWidth <= cursorRect.width() && textWidth < columnWidth) ||
                          (textWidth < cursorRect.width() && leftAligned);
    if (suppress || text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(viewport()->mapToGlobal(cursorRect.topLeft()), text, viewport(), cursorRect);
    return true;
}

void TListGrid::onScrollThumb(int position)
{
    if (!model() || !exOptions_.has(ExOption::eoShowRecNo))
        return;
    const int rows = model()->rowCount();
    if (rows <= 0)
        return;
    // The bar's range need not equal the row count, hence the scaling: with 101 rows and a maximum
    // of 50, position 25 gives record 50 and position 50 gives record 100, the last. A maximum of
    // 0 means nothing to scroll and would divide by zero, so record 0 is taken. The product is
    // formed in double, where large row counts cannot overflow an int.
    const int maximum = verticalScrollBar()->maximum();
    // The record follows the thumb over the whole range, so the last record is reachable.
    const int record =
        maximum > 0 ? static_cast<int>(std::lround(static_cast<double>(position) * (rows - 1) / maximum)) : 0;
    // Making the record current would otherwise let the view scroll to it and move the bar away
    // from the user's thumb. The earlier setting is put back afterwards.
    const bool scrolls = hasAutoScroll();
    setAutoScroll(false);
    setCurrentIndex(model()->index(std::clamp(record, 0, rows - 1), std::max(currentIndex().column(), 0)));
    setAutoScroll(scrolls);
    scrollHint_->hide();
    scrollHintText_ = QStringLiteral("rec.%1 of %2").arg(CurrentRow() + 1).arg(rows);
    // The text is updated on each call that gets this far, but the label appears only while the
    // thumb is held down.
    if (verticalScrollBar()->isSliderDown()) {
        scrollHint_->setText(scrollHintText_);
        scrollHint_->setMaximumWidth(100);
        scrollHint_->adjustSize();
        scrollHint_->move(QCursor::pos() + QPoint(16, 16));
        scrollHint_->show();
    }
}

void TListGrid::hideScrollHint()
{
    scrollHint_->hide();
}

QString TListGrid::RecordNumberHintText() const
{
    return scrollHintText_;
}

bool TListGrid::RecordNumberHintVisible() const
{
    return scrollHint_->isVisible();
}

// ---- popup and commands --------------------------------------------------------------------------

void TListGrid::buildPopup()
{
    popup_ = new QMenu(this);
    QMenu *submenu = nullptr;
    // Images are counted without the separators, which carry -1, so an image index is not a table
    // index: "Print ..." is item 5 but image 4.
    int image = 0;
    popupActions_.assign(25, nullptr);
    for (int i = 0; i < 25; ++i) {
        const QString caption = QString::fromLatin1(kPopupCaptions[i]);
        // Relies on table order: item 14 creates the submenu before items 15 to 19 are added to
        // it.
        QMenu *into = (i >= 15 && i <= 19) ? submenu : popup_;
        QAction *action = nullptr;
        if (caption == QLatin1String("-")) {
            action = into->addSeparator();
            action->setData(-1);
        } else if (i == piSelectMenu) {
            submenu = new QMenu(caption, popup_);
            action = popup_->addMenu(submenu);
            action->setData(image++);
        } else {
            action = into->addAction(caption);
            action->setData(image++);
        }
        popupActions_[static_cast<std::size_t>(i)] = action;
    }
    auto on = [this](int item, auto &&fn) {
        connect(popupActions_[static_cast<std::size_t>(item)], &QAction::triggered, this, fn);
    };
    // An assigned handler replaces the built-in action entirely, state_ included. Without one, the
    // state turns to Insert only if the model accepted the row, and before the move to it, so code
    // reacting to the new current row already finds Insert.
    on(piAdd, [this] {
        if (OnAppendRecord)
            OnAppendRecord(this);
        else if (model() && model()->insertRows(model()->rowCount(), 1)) {
            state_ = DataState::Insert;
            setCurrentIndex(model()->index(model()->rowCount() - 1, std::max(currentIndex().column(), 0)));
        }
    });
    on(piInsert, [this] {
        if (OnInsertRecord)
            OnInsertRecord(this);
        else if (model() && model()->insertRows(std::max(CurrentRow(), 0), 1)) {
            state_ = DataState::Insert;
            setCurrentIndex(model()->index(std::max(CurrentRow(), 0), std::max(currentIndex().column(), 0)));
        }
    });
    on(piEdit, [this] {
        if (OnEditRecord)
            OnEditRecord(this);
        else
            state_ = DataState::Edit;
    });
    on(piDelete, [this] {
        if (OnDeleteRecord)
            OnDeleteRecord(this);
        else
            DeleteData();
    });
    on(piPrint, [this] {
        if (OnPrintData)
            OnPrintData(this);
    });
    on(piExport, [this] {
        if (OnExportData)
            OnExportData(this);
    });
    on(piFilter, [this] {
        if (OnFilterData)
            OnFilterData(this);
    });
    on(piSearch, [this] {
        if (OnSearchData)
            OnSearchData(this);
    });
    on(piSave, [this] {
        if (OnPostData)
            OnPostData(this);
        else
            state_ = DataState::Browse;
    });
    // An inserted row exists in the model already, so discarding it means removing the current
    // row. The state is still Insert at that point, which is how this case is recognised, and is
    // reset last.
    on(piDiscard, [this] {
        if (OnCancelData) {
            OnCancelData(this);
            return;
        }
        if (state_ == DataState::Insert && model() && CurrentRow() >= 0)
            model()->removeRows(CurrentRow(), 1);
        state_ = DataState::Browse;
    });
    on(piRefresh, [this] {
        if (OnRefreshData)
            OnRefreshData(this);
        else
            RefreshData();
    });
    on(piSelect, [this] { SelectCurrentRow(); });
    on(piSelectAll, [this] { SelectAllRows(); });
    on(piUnselect, [this] { UnselectCurrentRow(); });
    on(piUnselectAll, [this] { UnselectAllRows(); });
    on(piSaveLayout, [this] { SaveLayout(); });
    on(piRestoreLayout, [this] { RestoreLayout(); });
    on(piSetup, [this] {
        if (OnSetupGrid)
            OnSetupGrid(this);
    });
}

// Derives every changeable item afresh from the model, state, options and assigned handlers, so
// nothing has to be kept in step between two openings of the menu.
void TListGrid::updatePopup()
{
    auto item = [this](int i) { return popupActions_[static_cast<std::size_t>(i)]; };
    for (QAction *a : popupActions_) {
        const int image = a->data().toInt();
        // Separators with their -1, and items beyond the end of a short image list, get an empty
        // icon, which also clears one left from an earlier list.
        a->setIcon(image >= 0 && image < images_.size() ? images_.at(image) : QIcon());
    }
    const bool data = model() != nullptr;
    const bool browse = data && state_ == DataState::Browse;
    const bool editing = data && state_ != DataState::Browse;
    // Requires Browse, while saving and discarding below require an edit or insert in progress, so
    // the two groups are not enabled together.
    const bool modify = data && !readOnly_ && CanModify() && browse;
    item(piAdd)->setEnabled(modify && !exOptions_.has(ExOption::eoDisableInsert));
    item(piInsert)->setEnabled(modify && !exOptions_.has(ExOption::eoDisableInsert));
    item(piEdit)->setEnabled(modify);
    item(piDelete)->setEnabled(modify && !exOptions_.has(ExOption::eoDisableDelete));
    // Pointers to the members let the loop test the current handlers without copying them.
    const std::pair<int, const NotifyEvent *> optional[] = {{piPrint, &OnPrintData},
                                                            {piExport, &OnExportData},
                                                            {piFilter, &OnFilterData},
                                                            {piSearch, &OnSearchData}};
    bool anyVisible = false;
    for (const auto &[index, event] : optional) {
        const bool assigned = static_cast<bool>(*event);
        item(index)->setVisible(assigned);
        item(index)->setEnabled(browse && assigned);
        anyVisible = anyVisible || assigned;
    }
    // With all four items hidden, this separator would directly follow the one at item 4.
    item(piSepAfterSearch)->setVisible(anyVisible);
    item(piSave)->setEnabled(editing && !readOnly_ && CanModify());
    item(piDiscard)->setEnabled(editing && !readOnly_);
    item(piRefresh)->setEnabled(browse);
    item(piSelectMenu)->setEnabled(data && multiSelect_);
    const bool layout = exOptions_.has(ExOption::eoLayout);
    for (int i : {piSepLayout, piSaveLayout, piRestoreLayout}) {
        item(i)->setVisible(layout);
        item(i)->setEnabled(layout);
    }
    const bool setup = static_cast<bool>(OnSetupGrid);
    item(piSetup)->setVisible(setup);
    item(piSetup)->setEnabled(data && setup);
    item(piSepSetup)->setVisible(setup);
}

// A store set by the caller takes precedence and is not owned, so it has to outlive its use here.
// The grid's own store is created on first need and destroyed with the grid.
QSettings &TListGrid::layoutSettings()
{
    if (layoutSettings_)
        return *layoutSettings_;
    if (!ownSettings_)
        ownSettings_ = std::make_unique<QSettings>();
    return *ownSettings_;
}

void TListGrid::SaveLayout()
{
    SaveGridLayout(*this, layoutSettings(), RegistryKey, RegistrySection);
}

void TListGrid::RestoreLayout()
{
    LoadGridLayout(*this, layoutSettings(), RegistryKey, RegistrySection);
    // Comes after loading, so that the title height is worked out from the restored columns.
    UpdateTitleHeight();
    Invalidate();
}

QString TListGrid::DeleteQuestion() const
{
    // A selection of one row gets the singular question, just like no selection, although
    // DeleteData then removes the selected row and not the current one.
    return selected_.size() >= 2 ? QStringLiteral("Do you really want to delete a selected records?")
                                 : QStringLiteral("Delete a record?");
}

bool TListGrid::ConfirmDelete()
{
    // Without the option, the answer is yes and no box appears.
    if (!options_.has(GridOption::dgConfirmDelete))
        return true;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), DeleteQuestion(),
                    QMessageBox::Yes | QMessageBox::No, this);
    // Enter confirms. Closing the box with Escape yields No, so it counts as a refusal.
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

void TListGrid::DeleteData()
{
    if (!model() || !ConfirmDelete())
        return;
    if (!selected_.empty()) {
        // Rows go from the bottom up, because each removal shifts the rows below it: with 2, 5 and
        // 7 selected, removing 2 first would turn 5 into 4. The numbers are copied and the
        // selection emptied beforehand, so it holds no stale rows while the model changes. The
        // selection event follows once, after the last removal.
        const std::vector<int> rows(selected_.rbegin(), selected_.rend());
        selected_.clear();
        for (int r : rows)
            model()->removeRows(r, 1);
        fireChangeSelection();
    } else if (CurrentRow() >= 0) {
        model()->removeRows(CurrentRow(), 1);
    }
}

void TListGrid::RefreshData()
{
    if (!model())
        return;
    if (state_ != DataState::Browse && CanModify())
        state_ = DataState::Browse;
    // The position is read before the refresh, since a model reset would invalidate the current
    // index.
    const QVariant id = CurrentId();
    const int row = CurrentRow();
    const int column = currentIndex().column();
    // A model that can run its query again offers refresh(); others are current already.
    if (model()->metaObject()->indexOfMethod("refresh()") >= 0)
        QMetaObject::invokeMethod(model(), "refresh", Qt::DirectConnection);
    // The record is looked up by id first, as its row may have changed. If it is gone, the old row
    // number is used, limited to the last row: row 9 of a model that now has 6 rows becomes row 5.
    // An empty model, or no current row before, leaves the current cell alone.
    if (!LocateId(id) && row >= 0 && model()->rowCount() > 0)
        setCurrentIndex(model()->index(std::min(row, model()->rowCount() - 1), std::max(column, 0)));
}

void TListGrid::ShowBlobEditor()
{
    const QModelIndex cur = currentIndex();
    TListGridColumn *column = ColumnOfSection(cur.column());
    if (!model() || !cur.isValid() || !column)
        return;
    // Only a column past the fixed ones and past the first of the rest opens the editor: the
    // grid's columns are counted from the indicator's place.
    if (column->Index() <= fixedCols_)
        return;
    const FieldKind kind = FieldKindOf(cur);
    // Fields that are not BLOBs qualify by size: 256 is refused, 257 opens the editor.
    if (!isBlobKind(kind) && FieldSize(cur.column()) < 257)
        return;
    // The column, the grid and the model's flags must all permit changes. A cell that fails this
    // is still passed to the editor, along with the answer.
    const bool canModify = !column->ReadOnly && !readOnly_ && (model()->flags(cur) & Qt::ItemIsEditable);
    QVariant result;
    BlobEditor &editor = BlobEditor::instance();
    if (!editor.edit(column->FieldName, column->Font.font, kind == FieldKind::Graphic, cur.data(Qt::EditRole),
                     canModify, result))
        return;
    // Insert is kept as it is, because "Discard changes" removes the new row only in that state.
    // The change to Edit comes before setData, so code reacting to the new value already sees it.
    if (state_ == DataState::Browse)
        state_ = DataState::Edit;
    model()->setData(cur, result, Qt::EditRole);
}

} // namespace controls
