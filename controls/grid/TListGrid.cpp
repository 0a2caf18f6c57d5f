// The grid control: options, columns over the model's fields, keys, mouse, selection and commands.
// Painting lives in the header, indicator, delegate and footer classes.
#include "controls/grid/TListGrid.h"

#include "controls/Colors.h"
#include "controls/grid/GridPaint.h"
#include "controls/grid/ListGridDelegate.h"
#include "controls/grid/ListGridFooter.h"
#include "controls/grid/ListGridHeader.h"
#include "controls/grid/ListGridIndicator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <utility>

namespace controls {

namespace {

// Keeps a collection of columns in step with the model's fields and derives sizes, titles and
// selection from both. A new or reset model goes through onModelReset, which rebuilds the columns
// if needed; applyColumns then maps them to sections and pushes order, visibility and widths to
// the header. The user's resizes and moves come back through onSectionResized and onSectionMoved.
// The flags applying_, layoutGuard_ and inGeometry_ keep these paths from setting each other off.
// Picked rows live in selected_ as row numbers, apart from the view's own selection, which follows
// the current cell.
constexpr GridOptions kDefaultOptions = {
    GridOption::dgEditing,      GridOption::dgTitles,        GridOption::dgIndicator,
    GridOption::dgColumnResize, GridOption::dgColLines,      GridOption::dgRowLines,
    GridOption::dgTabs,         GridOption::dgConfirmDelete, GridOption::dgCancelOnExit};

constexpr ExOptions kDefaultExOptions = {ExOption::eoENTERlikeTAB, ExOption::eoKeepSelection,
                                         ExOption::eoStandardPopup, ExOption::eoBLOBEditor,
                                         ExOption::eoTitleWordWrap};

} // namespace

// Builds the child widgets first, then sets the options that use them. SetOptions and
// applyExOptions reach the header, the indicator and the footer, so they must come after those
// exist. Calls to updateGeometries made before that fall back to the base view.
TListGrid::TListGrid(QWidget *parent)
    : QTableView(parent), columns_(std::make_unique<TListGridColumns>(this)),
      groupings_(std::make_unique<TListGridGroupings>(this)), style_(std::make_unique<TListGridStyle>(this)),
      titleHeight_(std::make_unique<TListGridTitleHeight>(this, 17))
{
    font_ = defaultGridFont();
    titleFont_ = font_;
    bandsFont_ = font_;
    QWidget::setFont(font_.font);

    header_ = new ListGridHeader(this);
    setHorizontalHeader(header_);
    indicator_ = new ListGridIndicator(this);
    setVerticalHeader(indicator_);
    delegate_ = new ListGridDelegate(this);
    setItemDelegate(delegate_);
    footer_ = new ListGridFooter(this);
    footer_->hide();

    setShowGrid(false);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAutoScroll(true);

    QPalette pal = palette();
    pal.setColor(QPalette::Base, toQColor(color_));
    setPalette(pal);

    // The view's top-left button is the cell that opens the standard popup.
    corner_ = findChild<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly);
    if (corner_)
        corner_->installEventFilter(this);

    scrollHint_ = new QLabel(this, Qt::ToolTip);
    scrollHint_->setAutoFillBackground(true);
    QPalette hintPal = scrollHint_->palette();
    hintPal.setColor(QPalette::Window, toQColor(clInfoBk));
    scrollHint_->setPalette(hintPal);
    scrollHint_->setFrameStyle(QFrame::Box | QFrame::Plain);
    scrollHint_->hide();

    connect(header_, &QHeaderView::sectionResized, this, &TListGrid::onSectionResized);
    connect(header_, &QHeaderView::sectionMoved, this, &TListGrid::onSectionMoved);
    connect(verticalScrollBar(), &QScrollBar::sliderMoved, this, &TListGrid::onScrollThumb);
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, &TListGrid::hideScrollHint);
    // Resizes made by the grid itself run with applying_ set and are ignored here; without that
    // test, fitting or resetting one row could change the height of them all.
    connect(indicator_, &QHeaderView::sectionResized, this, [this](int, int, int newSize) {
        // Without the fitting of rows to their texts, a row resized by the user sets the height of every
        // row, when it still fits a line of text.
        const int line = options_.has(GridOption::dgRowLines) ? gridLineWidth_ : 0;
        // The stored height excludes the line: a section dragged to 18 with a line of 1 gives 17,
        // and that is compared with the font height plus 2.
        const int height = newSize - line;
        const int minimum = QFontMetrics(font_.font).height() + 2;
        if (!applying_ && exOptions_.has(ExOption::eoRowSizing) &&
            !exOptions_.has(ExOption::eoRowHeightAutofit) && height != defaultRowHeight_ && height >= minimum)
            SetDefaultRowHeight(height);
    });

    buildPopup();
    SetOptions(kDefaultOptions);
    // Assigned directly and then applied, so the effects take hold even if the member already held
    // this value; SetExOptions returns early on equal sets.
    exOptions_ = kDefaultExOptions;
    applyExOptions();
    SetScrollBars(TScrollStyle::ssBoth);
    applySizes();
    UpdateTitleHeight();
}

TListGrid::~TListGrid()
{
    // The layout is saved first, while the columns and headers are still whole.
    if (exOptions_.has(ExOption::eoAutoSave))
        SaveLayout();
    // The headers outlive this object by a moment while the base classes tear down.
    header_->detach();
    indicator_->detach();
    if (corner_)
        corner_->removeEventFilter(this);
    setItemDelegate(nullptr);
}

void TListGrid::Loaded()
{
    if (exOptions_.has(ExOption::eoAutoLoad))
        RestoreLayout();
    // FitColumns returns at once while layoutGuard_ is set, so the guard must drop before the
    // call. Fitting comes after RestoreLayout because it works from the restored columns and
    // replaces their widths.
    layoutGuard_ = false;
    if (exOptions_.has(ExOption::eoAutoWidth))
        FitColumns();
}

// ---- model and columns ---------------------------------------------------------------------------

void TListGrid::setModel(QAbstractItemModel *newModel)
{
    // Drops the connections made below for the previous model, so its later resets and changes no
    // longer reach this grid.
    if (QAbstractItemModel *old = model())
        disconnect(old, nullptr, this, nullptr);
    QTableView::setModel(newModel);
    selected_.clear();
    anchorRow_ = -1;
    state_ = DataState::Browse;
    if (!newModel)
        return;
    // A re-query keeps the grid's sideways position and the current column.
    connect(newModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // Saved before the reset because the view loses its current index during it. onModelReset
        // takes both values afterwards.
        resetColumn_ = CurrentColumnIndex();
        resetScroll_ = horizontalScrollBar()->value();
    });
    // Connected after the base class has made its own connections in setModel, so the view and its
    // headers have already reset when onModelReset runs.
    connect(newModel, &QAbstractItemModel::modelReset, this, [this] { onModelReset(true); });
    connect(newModel, &QAbstractItemModel::columnsInserted, this, [this] { onModelReset(false); });
    connect(newModel, &QAbstractItemModel::columnsRemoved, this, [this] { onModelReset(false); });
    connect(newModel, &QAbstractItemModel::dataChanged, this, [this] { fitRowHeights(); });
    // The set holds row numbers. After a removal the same numbers could stand for other rows, so
    // the selection is emptied rather than shifted.
    connect(newModel, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (!selected_.empty()) {
            selected_.clear();
            fireChangeSelection();
        }
    });
    onModelReset(true);
}

void TListGrid::onModelReset(bool rowsMadeAnew)
{
    // New rows: the view gives them the default height again.
    fittedRows_.clear();
    selected_.clear();
    selectionRun_ = false;
    anchorRow_ = -1;
    // A re-query over the same fields (a title click sorting, a refresh) keeps the columns as the
    // user or a saved layout left them.
    const int keptColumn = std::exchange(resetColumn_, -1);
    const int keptScroll = std::exchange(resetScroll_, -1);
    // An empty collection is filled from the fields. Columns that did not come from
    // buildDynamicColumns stay even when the fields differ; those without a matching field just
    // get no section.
    const bool rebuilt = columns_->Count() == 0 || (dynamicColumns_ && !columnsMatchFields());
    if (rebuilt)
        buildDynamicColumns();
    applyColumns();
    applySizes(rowsMadeAnew);
    UpdateTitleHeight();
    // After a rebuild the old index could mean another field, so the current column starts again
    // at 0. The same happens if the kept index is past the last column.
    const int column = !rebuilt && keptColumn >= 0 && keptColumn < columns_->Count() ? keptColumn : 0;
    if (model() && model()->rowCount() > 0) {
        // SectionOfColumn gives -1 for a column without a field; the line below turns that into
        // section 0.
        const int section = columns_->Count() > 0 ? SectionOfColumn(column) : 0;
        setCurrentIndex(model()->index(0, std::max(section, 0)));
    }
    if (!rebuilt && keptScroll >= 0) {
        // The scroll bar's range must fit the new widths first, as setValue clamps to the range in
        // force.
        updateGeometries();
        horizontalScrollBar()->setValue(keptScroll);
    }
    fitRowHeights();
    UpdateFooter();
}

bool TListGrid::columnsMatchFields() const
{
    if (!model() || model()->columnCount() != columns_->Count())
        return false;
    for (int s = 0; s < columns_->Count(); ++s)
        if ((*columns_)[s]->FieldName.compare(model()->headerData(s, Qt::Horizontal).toString(),
                                              Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

int defaultColumnWidth(const QFontMetrics &data, const QFontMetrics &title, const QString &caption,
                       int displayChars)
{
    // Characters of the widest digit, as the field's declared display width counts them; a long
    // text field stops at a width that still leaves room for its neighbours.
    constexpr int kMinChars = 4;
    constexpr int kMaxChars = 40;
    constexpr int kUnknownWidth = 64;
    // With digits 7 pixels wide, a field of 60 characters counts as 40 and takes 280 pixels plus
    // margins, and one of 2 counts as 4. A width of 0, as when the model gives none, falls back to
    // 64 pixels. A wider caption wins over all of these.
    const int fieldWidth = displayChars > 0 ? std::clamp(displayChars, kMinChars, kMaxChars) *
                                                      data.horizontalAdvance(QLatin1Char('0')) +
                                                  2 * kCellTextMargin + 2
                                            : kUnknownWidth;
    return std::max(title.horizontalAdvance(caption) + 2 * kCellTextMargin + 2, fieldWidth);
}

Qt::Alignment alignmentOf(const QVariant &value)
{
    // Models may hand over the alignment as the Qt flag type or as a plain integer. An empty value
    // converts to 0, which has no flag set.
    if (value.metaType() == QMetaType::fromType<Qt::Alignment>())
        return value.value<Qt::Alignment>();
    return Qt::Alignment(value.toInt());
}

void TListGrid::buildDynamicColumns()
{
    if (!model())
        return;
    const QFontMetrics fm(font_.font);
    columns_->BeginUpdate();
    columns_->Clear();
    for (int s = 0; s < model()->columnCount(); ++s) {
        TListGridColumn *c = columns_->Add();
        c->FieldName = model()->headerData(s, Qt::Horizontal, Qt::DisplayRole).toString();
        c->RestoreDefaults();
        // Width and Alignment are set after RestoreDefaults so that they stand over the defaults.
        // The width also needs the title's font and caption.
        c->Width = defaultColumnWidth(fm, QFontMetrics(c->Title.Font.font), c->Title.Caption,
                                      model()->headerData(s, Qt::Horizontal, kDisplayWidthRole).toInt());
        const Qt::Alignment align =
            alignmentOf(model()->headerData(s, Qt::Horizontal, Qt::TextAlignmentRole));
        if (align & Qt::AlignRight)
            c->Alignment = TAlignment::taRightJustify;
        else if (align & Qt::AlignHCenter)
            c->Alignment = TAlignment::taCenter;
    }
    dynamicColumns_ = true;
    // If ColumnsChanged ran to its end here, it would set dynamicColumns_ back to false, and the
    // next change of fields would no longer rebuild the columns.
    applying_ = true; // the collection's change report below must not re-enter
    columns_->EndUpdate();
    applying_ = false;
}

void TListGrid::ColumnsChanged()
{
    if (applying_)
        return;
    // A change from outside makes the columns the program's own, so a model reset stops rebuilding
    // them. Loading a layout does not count as such a change.
    if (!loadingLayout_)
        dynamicColumns_ = false;
    applyColumns();
    UpdateTitleHeight();
    if (exOptions_.has(ExOption::eoAutoWidth))
        FitColumns();
    Invalidate();
}

// Pushes the collection to the header: order first, then visibility and width. The moves and
// resizes emit signals, and applying_ keeps onSectionMoved and onSectionResized from writing them
// back into the columns.
void TListGrid::applyColumns()
{
    if (!model() || applying_)
        return;
    applying_ = true;
    const int sections = model()->columnCount();
    mapColumnsToSections();
    int visual = 0;
    for (int c = 0; c < columns_->Count(); ++c) {
        const int s = columnSection_[static_cast<std::size_t>(c)];
        if (s < 0)
            continue;
        const int from = header_->visualIndex(s);
        // The places before visual are already settled, so a move shifts later sections only. With
        // fields A, B, C and columns C, A, the header becomes C, A, B, and B is then hidden for
        // want of a column.
        if (from != visual)
            header_->moveSection(from, visual);
        ++visual;
    }
    const int line = options_.has(GridOption::dgColLines) ? gridLineWidth_ : 0;
    for (int s = 0; s < sections; ++s) {
        const int c = sectionColumn_[static_cast<std::size_t>(s)];
        // The test for c below 0 comes first, since the other two need a valid column index.
        const bool hidden = c < 0 || !(*columns_)[c]->Visible || scrolledOut(c);
        header_->setSectionHidden(s, hidden);
        if (!hidden)
            header_->resizeSection(s, std::max(0, (*columns_)[c]->Width) + line);
    }
    applying_ = false;
}

void TListGrid::mapColumnsToSections()
{
    // Each column takes the first field of its name that no earlier column took.
    const int sections = model() ? model()->columnCount() : 0;
    sectionColumn_.assign(static_cast<std::size_t>(sections), -1);
    columnSection_.assign(static_cast<std::size_t>(columns_->Count()), -1);
    for (int c = 0; c < columns_->Count(); ++c) {
        const QString &name = (*columns_)[c]->FieldName;
        for (int s = 0; s < sections; ++s) {
            // Names match without regard to case. Two columns named alike take two fields of that
            // name in turn; with just one such field the second column keeps -1 and gets no
            // section.
            if (sectionColumn_[static_cast<std::size_t>(s)] < 0 &&
                model()->headerData(s, Qt::Horizontal).toString().compare(name, Qt::CaseInsensitive) == 0) {
                sectionColumn_[static_cast<std::size_t>(s)] = c;
                columnSection_[static_cast<std::size_t>(c)] = s;
                break;
            }
        }
    }
}

void TListGrid::applySizes(bool rowsMadeAnew)
{
    applying_ = true;
    const int rowLine = options_.has(GridOption::dgRowLines) ? gridLineWidth_ : 0;
    // Without this the style's minimum section size would hold small rows above the height asked
    // for.
    indicator_->setMinimumSectionSize(1);
    // Setting it goes through every row's section, even at the same size: not again for rows just
    // made at that size (a list of millions of invoices).
    if (!rowsMadeAnew || indicator_->defaultSectionSize() != defaultRowHeight_ + rowLine)
        indicator_->setDefaultSectionSize(defaultRowHeight_ + rowLine);
    header_->setMinimumSectionSize(1);
    applying_ = false;
    updateGeometries();
}

void TListGrid::fitRowHeights()
{
    if (!exOptions_.has(ExOption::eoRowHeightAutofit) || !model() || applying_)
        return;
    // Each row in sight takes the height of its tallest cell text, measured as it is drawn (lines
    // broken at words with eoTitleWordWrap); a row without any text keeps its height.
    const int flags = Qt::TextExpandTabs | (exOptions_.has(ExOption::eoTitleWordWrap) ? Qt::TextWordWrap : 0);
    const bool rowLines = options_.has(GridOption::dgRowLines);
    const int pad = rowLines ? 5 : 4;
    const int line = rowLines ? gridLineWidth_ : 0;
    applying_ = true; // the user's row sizing rule is not for these
    const int rows = model()->rowCount();
    int y = 0;
    // TopRow is -1 when no row lies at the top, which is read as row 0. The loop ends once the
    // rows fill the viewport, so its cost depends on the rows in sight and not on the size of the
    // model.
    for (int row = std::max(TopRow(), 0); row < rows && y < viewport()->height(); ++row) {
        int tallest = 0;
        for (int c = 0; c < columns_->Count(); ++c) {
            const TListGridColumn &column = *(*columns_)[c];
            const int s = SectionOfColumn(c);
            if (s < 0 || !column.Visible || scrolledOut(c))
                continue;
            const QString text = model()->index(row, s).data(Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            // The measuring box is practically unlimited in height so that wrapped lines are
            // counted in full, and at least one pixel wide for a column of width 0 or 1.
            const QRect needed =
                QFontMetrics(column.Font.font)
                    .boundingRect(QRect(0, 0, std::max(1, column.Width - 1), 1 << 20), flags, text);
            tallest = std::max(tallest, needed.height());
        }
        if (tallest > 0) {
            // With row lines on, a text 26 high gets 5 for padding and 1 for the line, so the
            // section becomes 32.
            const int height = tallest + pad + line;
            if (indicator_->sectionSize(row) != height)
                indicator_->resizeSection(row, height);
            // Remembered so that resetRowHeights can undo the fitting without going through the
            // whole model.
            fittedRows_.insert(row);
        }
        // Adds the size after fitting, so y is the true bottom of the row and decides rightly
        // whether another row is in sight.
        y += indicator_->sectionSize(row);
    }
    applying_ = false;
}

// Gives the default height back to the rows that were fitted and to no others. Numbers at or past
// the current row count are passed over, since the model may have shrunk since the fitting.
void TListGrid::resetRowHeights()
{
    if (fittedRows_.empty())
        return;
    applying_ = true;
    const int height = defaultRowHeight_ + (options_.has(GridOption::dgRowLines) ? gridLineWidth_ : 0);
    const int rows = model() ? model()->rowCount() : 0;
    for (int row : fittedRows_)
        if (row < rows)
            indicator_->resizeSection(row, height);
    fittedRows_.clear();
    applying_ = false;
}

void TListGrid::onSectionResized(int logical, int, int newSize)
{
    if (applying_)
        return;
    TListGridColumn *c = ColumnOfSection(logical);
    if (!c)
        return;
    const int line = options_.has(GridOption::dgColLines) ? gridLineWidth_ : 0;
    // The reverse of applyColumns: the section's size less the line is the column's own width,
    // never below 0. The title height follows, because a new width can break a caption
    // differently.
    c->Width = std::max(0, newSize - line);
    UpdateTitleHeight();
    // With automatic widths the columns are shared out again, so the dragged width does not last
    // as such.
    if (exOptions_.has(ExOption::eoAutoWidth))
        FitColumns();
    fitRowHeights();
    syncHorizontalBar();
    if (OnColWidthsChanged)
        OnColWidthsChanged(this);
    footer_->update();
}

void TListGrid::onSectionMoved(int, int oldVisual, int newVisual)
{
    if (applying_)
        return;
    if (oldVisual < fixedCols_ || newVisual < fixedCols_) {
        // The fixed columns keep their places, and no other column moves in among them.
        applying_ = true;
        // Undoes the user's move exactly: a title dragged from place 2 to 0 goes back from 0 to 2.
        // applying_ keeps the signal of this second move from being handled as a drag.
        header_->moveSection(newVisual, oldVisual);
        applying_ = false;
        return;
    }
    // The collection follows the order the user dragged the titles into.
    std::vector<TListGridColumn *> order;
    // The pointers are gathered before anything moves, because Move changes the indexes that
    // sectionColumn_ holds and ColumnOfSection would then give wrong columns. Columns without a
    // section are not gathered and end up behind the others.
    for (int v = 0; v < header_->count(); ++v)
        if (TListGridColumn *c = ColumnOfSection(header_->logicalIndex(v)))
            order.push_back(c);
    applying_ = true;
    for (int target = 0; target < static_cast<int>(order.size()); ++target)
        columns_->Move(columns_->IndexOf(order[static_cast<std::size_t>(target)]), target);
    applying_ = false;
    // The maps hold collection indexes, which the moves have just changed.
    mapColumnsToSections();
    header_->viewport()->update();
}

TListGridColumn *TListGrid::ColumnOfSection(int section) const
{
    if (section < 0 || section >= static_cast<int>(sectionColumn_.size()))
        return nullptr;
    const int c = sectionColumn_[static_cast<std::size_t>(section)];
    // The upper bound matters when the collection has shrunk since the last mapping, as the stored
    // index may then be out of range.
    return c >= 0 && c < columns_->Count() ? (*columns_)[c] : nullptr;
}

int TListGrid::SectionOfColumn(int column) const
{
    if (column < 0 || column >= static_cast<int>(columnSection_.size()))
        return -1;
    return columnSection_[static_cast<std::size_t>(column)];
}

// The kind named by the model's header wins; without one it is worked out from the cell's value.
// Without a model or a valid index the answer is String.
FieldKind TListGrid::FieldKindOf(const QModelIndex &index) const
{
    if (!model() || !index.isValid())
        return FieldKind::String;
    const QVariant named = model()->headerData(index.column(), Qt::Horizontal, kFieldKindRole);
    if (named.isValid() && !named.toString().isEmpty())
        return fieldKindFromText(named.toString());
    return fieldKindOfValue(index.data(Qt::EditRole));
}

int TListGrid::FieldSize(int section) const
{
    if (!model())
        return 0;
    return model()->headerData(section, Qt::Horizontal, kFieldSizeRole).toInt();
}

// The column's own pick list wins over the lookup list of the model. Without a column or a model
// the result is an empty list.
QStringList TListGrid::DropDownValues(int section) const
{
    if (const TListGridColumn *column = ColumnOfSection(section); column && !column->PickList.isEmpty())
        return column->PickList;
    return model() ? model()->headerData(section, Qt::Horizontal, kLookupListRole).toStringList()
                   : QStringList();
}

bool TListGrid::CanModify() const
{
    if (!model())
        return false;
    // Asks the flags of the current cell, or of the first cell when none is current. An empty
    // model has no valid first index, so the answer is false.
    const QModelIndex probe = currentIndex().isValid() ? currentIndex() : model()->index(0, 0);
    return probe.isValid() && (model()->flags(probe) & Qt::ItemIsEditable);
}

// ---- options and properties ----------------------------------------------------------------------

GridOptions TListGrid::Options() const
{
    // options_ is stored without dgMultiSelect, so the flag is put back from multiSelect_. Passing
    // Options() to SetOptions, as SetReadOnly does, would otherwise switch multi-select off and
    // drop the picked rows.
    return options_.set(GridOption::dgMultiSelect, multiSelect_);
}

void TListGrid::SetOptions(GridOptions options)
{
    const bool multi = options.has(GridOption::dgMultiSelect);
    // Multi-row selection is the grid's own; the view below always keeps one current row.
    options_ = options.without(GridOption::dgMultiSelect);
    // Leaving multi-select empties the set, and the handler hears of it only if there was
    // something to empty.
    if (multiSelect_ && !multi && !selected_.empty()) {
        selected_.clear();
        fireChangeSelection();
    }
    multiSelect_ = multi;
    setSelectionBehavior(options_.has(GridOption::dgRowSelect) ? QAbstractItemView::SelectRows
                                                               : QAbstractItemView::SelectItems);
    // Tab walks the cells with dgTabs; without it Tab leaves the grid.
    setTabKeyNavigation(options_.has(GridOption::dgTabs));
    header_->setVisible(options_.has(GridOption::dgTitles));
    indicator_->setVisible(options_.has(GridOption::dgIndicator));
    const bool resize = options_.has(GridOption::dgColumnResize);
    header_->setSectionResizeMode(resize ? QHeaderView::Interactive : QHeaderView::Fixed);
    header_->setSectionsMovable(resize);
    setEditTriggers(options_.has(GridOption::dgEditing) && !readOnly_
                        ? QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                        : QAbstractItemView::NoEditTriggers);
    applyColumns();
    applySizes();
    UpdateTitleHeight();
    Invalidate();
}

int TListGrid::checkBoxIndicatorWidth() const
{
    // The margin is 4 with both kinds of lines and 8 otherwise. A box 13 wide and a glyph width of
    // 8 would give 25 or 29.
    const int margin = options_.has(GridOption::dgColLines) && options_.has(GridOption::dgRowLines) ? 4 : 8;
    return margin + checkBoxSize().width() + kIndicatorGlyphWidth;
}

void TListGrid::SetExOptions(ExOptions options)
{
    if (options == exOptions_)
        return;
    exOptions_ = options;
    applyExOptions();
}

void TListGrid::applyExOptions()
{
    indicator_->setSectionResizeMode(exOptions_.has(ExOption::eoRowSizing) ? QHeaderView::Interactive
                                                                           : QHeaderView::Fixed);
    const int w = checkBoxIndicatorWidth();
    if (exOptions_.has(ExOption::eoCheckBoxSelect)) {
        // The check box widens the indicator only from its plain width of 11, so a width set by
        // the program is kept. Switching the option off goes back to 11 only if the width is still
        // the computed one.
        if (widthOfIndicator_ == 11)
            widthOfIndicator_ = w;
    } else if (widthOfIndicator_ == w) {
        widthOfIndicator_ = 11;
    }
    // Set again with the same value because eoAutoWidth, which may have just changed, decides
    // whether the horizontal bar is allowed.
    SetScrollBars(scrollBars_);
    if (exOptions_.has(ExOption::eoAutoWidth))
        FitColumns();
    if (exOptions_.has(ExOption::eoRowHeightAutofit))
        fitRowHeights();
    else
        resetRowHeights();
    UpdateTitleHeight();
    UpdateFooter();
    updateGeometries();
    Invalidate();
}

void TListGrid::SetReadOnly(bool value)
{
    readOnly_ = value;
    // Runs through SetOptions because the edit triggers depend on both dgEditing and readOnly_ and
    // are set there.
    SetOptions(Options());
}

void TListGrid::SetFlat(bool value)
{
    if (flat_ == value)
        return;
    flat_ = value;
    Invalidate();
}

void TListGrid::SetScrollBars(TScrollStyle value)
{
    scrollBars_ = value;
    // With automatic widths the columns are fitted to the grid's width, so there is nothing to
    // scroll sideways.
    const bool horizontal = (value == TScrollStyle::ssHorizontal || value == TScrollStyle::ssBoth) &&
                            !exOptions_.has(ExOption::eoAutoWidth);
    const bool vertical = value == TScrollStyle::ssVertical || value == TScrollStyle::ssBoth;
    setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TListGrid::SetBands(const QStringList &bands)
{
    bands_ = bands;
    // While a layout loads the bands are just stored, and measuring and repainting are left for
    // later.
    if (!loadingLayout_) {
        UpdateTitleHeight();
        InvalidateTitles();
    }
}

void TListGrid::SetBandsFont(const GridFont &font)
{
    bandsFont_ = font;
    if (!loadingLayout_)
        InvalidateTitles();
}

void TListGrid::SetFooterColor(TColor value)
{
    footerColor_ = value;
    updateGeometries();
    footer_->update();
}

void TListGrid::SetFooterHeight(int value)
{
    // Negative values become 0, and 0 stands for an automatic height of the default row height
    // plus 4: 21 for rows of 17.
    footerHeight_ = std::max(0, value);
    updateGeometries();
    footer_->update();
}

void TListGrid::SetWidthOfIndicator(int value)
{
    // The indicator is never narrower than 11, and with check boxes never narrower than the box
    // and the glyph need.
    int minimum = 11;
    if (exOptions_.has(ExOption::eoCheckBoxSelect))
        minimum = std::max(minimum, checkBoxIndicatorWidth());
    widthOfIndicator_ = std::max(value, minimum);
    updateGeometries();
    Invalidate();
}

void TListGrid::SetDefaultRowHeight(int value)
{
    if (value <= 0 || value == defaultRowHeight_)
        return;
    defaultRowHeight_ = value;
    applySizes();
    // applySizes has put the rows back to one height, so the record of fitted rows is out of date;
    // fitRowHeights then fills it again for the rows in sight.
    fittedRows_.clear();
    fitRowHeights();
    UpdateTitleHeight();
    Invalidate();
}

void TListGrid::SetFont(const GridFont &font)
{
    font_ = font;
    QWidget::setFont(font.font);
    Invalidate();
}

void TListGrid::SetTitleFont(const GridFont &font)
{
    titleFont_ = font;
    UpdateTitleHeight();
    InvalidateTitles();
}

void TListGrid::SetColor(TColor value)
{
    const TColor old = color_;
    color_ = value;
    QPalette pal = palette();
    pal.setColor(QPalette::Base, toQColor(value));
    setPalette(pal);
    if (style_->Style() == TListGridStyleKind::gsNormal) {
        // gsNormal follows the grid colour.
        style_->SetStyle(TListGridStyleKind::gsCustom);
        style_->SetStyle(TListGridStyleKind::gsNormal);
    }
    // A column still in the grid's old colour follows the new one; a column given another colour
    // keeps it.
    for (int c = 0; c < columns_->Count(); ++c)
        if ((*columns_)[c]->Color == old)
            (*columns_)[c]->Color = value;
    Invalidate();
}

void TListGrid::SetFixedColor(TColor value)
{
    fixedColor_ = value;
    Invalidate();
}

bool TListGrid::DrawsBands() const
{
    return exOptions_.has(ExOption::eoDrawBands) && !bands_.isEmpty();
}

// ---- invalidation and geometry -------------------------------------------------------------------

void TListGrid::Invalidate()
{
    viewport()->update();
    header_->viewport()->update();
    indicator_->viewport()->update();
    footer_->update();
    if (corner_)
        corner_->update();
}

void TListGrid::InvalidateTitles()
{
    header_->viewport()->update();
}

void TListGrid::UpdateFooter()
{
    // The handler runs before the repaint is asked for, so it can set the footer values that will
    // be drawn.
    if (OnUpdateFooter)
        OnUpdateFooter(this);
    footer_->update();
}

// Works out the text height by the chosen kind, then adds edges, title buttons and the band row.
// It reads column widths, sort marks, fonts and options, so it has to run again after a change to
// one of these.
void TListGrid::UpdateTitleHeight()
{
    if (!options_.has(GridOption::dgTitles))
        return;
    int height = 0;
    switch (titleHeight_->Kind()) {
    case TListGridTitleHeightKind::hkAuto: {
        const int textFlags = exOptions_.has(ExOption::eoTitleWordWrap) ? Qt::TextWordWrap : 0;
        for (int c = 0; c < columns_->Count(); ++c) {
            TListGridColumn &col = *(*columns_)[c];
            // A "|" in a caption breaks the title into lines.
            col.Title.Caption.replace(QLatin1Char('|'), QLatin1Char('\n'));
            // With a Width of 80 and a line of 1 the text gets 80 - 1 - 5 = 74 pixels. A sort mark
            // 8 wide takes 12 more, leaving 62, so a sorted title may wrap sooner.
            int width = col.Width - 1 - ((gridLineWidth_ + 1) * 2 + 1);
            const int mark = gridGlyph(GridGlyph::SortAscending).width() + 4;
            if (col.SortType() != TListGridSortType::stNone && width > mark)
                width -= mark;
            const QFontMetrics fm(col.Title.Font.font);
            const QRect r = fm.boundingRect(QRect(0, 0, std::max(width, 1), 10000),
                                            textFlags | Qt::TextExpandTabs, col.Title.Caption);
            height = std::max(height, r.height());
        }
        break;
    }
    case TListGridTitleHeightKind::hkLineCount:
        height = QFontMetrics(titleFont_.font).height() * titleHeight_->LineCount();
        break;
    case TListGridTitleHeightKind::hkPixelCount:
        height = titleHeight_->PixelCount();
        break;
    }
    // With nothing to measure, as when there are no columns yet, the previous title height stays.
    if (height == 0)
        return;
    // A text 13 high with row lines gives 16, title buttons make it 18, a band row of 17 makes it
    // 35, and the last 2 bring it to 37.
    height += options_.has(GridOption::dgRowLines) ? 3 : 2;
    if (exOptions_.has(ExOption::eoTitleButtons))
        height += 2;
    if (DrawsBands() && !exOptions_.has(ExOption::eoBandsOverTitles))
        height += defaultRowHeight_;
    titleRowHeight_ = height + 2;
    updateGeometries();
    InvalidateTitles();
}

QRect TListGrid::FooterRect() const
{
    if (!exOptions_.has(ExOption::eoShowFooter))
        return QRect();
    // The same height rule stands in updateGeometries; the two must agree, or this rectangle would
    // not match the strip on screen.
    const int h = footerHeight_ > 0 ? footerHeight_ : defaultRowHeight_ + 4;
    const QRect vp = viewport()->geometry();
    return QRect(0, vp.bottom() + 1, width(), h);
}

void TListGrid::updateGeometries()
{
    // The base class calls this virtual method while the constructor is still installing the
    // headers, before the footer exists.
    if (!header_ || !indicator_ || !footer_) {
        // Still being built: the base view lays out its default headers.
        QTableView::updateGeometries();
        return;
    }
    // Fixing header sizes and viewport margins can lead back into this method; the flag cuts that
    // loop.
    if (inGeometry_)
        return;
    inGeometry_ = true;
    header_->setFixedHeight(options_.has(GridOption::dgTitles) ? titleRowHeight_ + gridLineWidth_ : 0);
    const int indicatorWidth =
        widthOfIndicator_ + (options_.has(GridOption::dgColLines) ? gridLineWidth_ : 0);
    indicator_->setFixedWidth(indicatorWidth);
    QTableView::updateGeometries();
    syncHorizontalBar();
    keepTopRowWhole();
    const bool footer = exOptions_.has(ExOption::eoShowFooter);
    const int fh = footer ? (footerHeight_ > 0 ? footerHeight_ : defaultRowHeight_ + 4) : 0;
    // The base call above sets the margins for the headers alone, so the bottom margin that makes
    // room for the footer must be put in after it.
    const QMargins m = viewportMargins();
    if (m.bottom() != fh)
        setViewportMargins(m.left(), m.top(), m.right(), fh);
    if (footer) {
        const QRect vp = viewport()->geometry();
        // Reaches back over the left margin so that the strip also runs under the indicator. With
        // a viewport 500 wide and a left margin of 12 the footer is 512 wide.
        footer_->setGeometry(vp.left() - m.left(), vp.bottom() + 1, vp.width() + m.left(), fh);
        footer_->show();
        footer_->raise();
    } else {
        footer_->hide();
    }
    inGeometry_ = false;
}

void TListGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    if (exOptions_.has(ExOption::eoAutoWidth))
        FitColumns();
    fitRowHeights();
    footer_->update();
}

// ---- column widths -------------------------------------------------------------------------------

void TListGrid::FitColumns()
{
    // layoutGuard_ blocks a second run from inside the first, and also the calls that come before
    // Loaded clears it.
    if (!exOptions_.has(ExOption::eoAutoWidth) || layoutGuard_ || loadingLayout_ || columns_->Count() == 0)
        return;
    layoutGuard_ = true;
    std::vector<int> needed(static_cast<std::size_t>(columns_->Count()), 0);
    long long sum = 0;
    const QFontMetrics gridMetrics(font_.font);
    const int row = CurrentRow();
    for (int c = 0; c < columns_->Count(); ++c) {
        TListGridColumn &col = *(*columns_)[c];
        if (!col.Visible)
            continue;
        const QFontMetrics tm(col.Title.Font.font);
        int titleWidth = 0;
        // A wrapped caption needs no more width than its longest word; otherwise the whole caption
        // must fit on one line.
        if (exOptions_.has(ExOption::eoTitleWordWrap)) {
            for (const QString &word : col.Title.Caption.split(QRegularExpression(QStringLiteral("\\s+"))))
                titleWidth = std::max(titleWidth, tm.horizontalAdvance(word));
        } else {
            titleWidth = tm.horizontalAdvance(col.Title.Caption);
        }
        int dataWidth = 0;
        const int s = SectionOfColumn(c);
        // Data is measured in the current row alone, which keeps the cost small whatever the
        // number of rows. Without a current row the titles alone decide.
        if (model() && row >= 0 && s >= 0) {
            const QModelIndex idx = model()->index(row, s);
            if (exOptions_.has(ExOption::eoBooleanAsCheckBox) && FieldKindOf(idx) == FieldKind::Boolean)
                dataWidth = 2;
            else
                dataWidth = gridMetrics.horizontalAdvance(idx.data(Qt::DisplayRole).toString());
        }
        needed[static_cast<std::size_t>(c)] = std::max(titleWidth, dataWidth);
        sum += needed[static_cast<std::size_t>(c)];
    }
    int available = width() - 2 * frameWidth() - gridLineWidth_ * (columns_->Count() + 1);
    if (verticalScrollBar()->isVisible())
        available -= style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (options_.has(GridOption::dgIndicator))
        available -= widthOfIndicator_;
    // Needs of 50, 100 and 50 with 500 pixels available give a factor of 2.5 and widths of 125,
    // 250 and 125. Fractions are cut off, so the sum does not exceed the space. A sum of 0 takes
    // the factor 1 to avoid dividing by zero.
    const double factor = sum == 0 ? 1.0 : static_cast<double>(available) / static_cast<double>(sum);
    for (int c = 0; c < columns_->Count(); ++c)
        if ((*columns_)[c]->Visible)
            (*columns_)[c]->Width = static_cast<int>(needed[static_cast<std::size_t>(c)] * factor);
    applyColumns();
    layoutGuard_ = false;
}

void TListGrid::ScaleColumns()
{
    long long sum = options_.has(GridOption::dgIndicator) ? widthOfIndicator_ : 0;
    for (int c = 0; c < columns_->Count(); ++c)
        if ((*columns_)[c]->Visible)
            sum += (*columns_)[c]->Width;
    const int client = viewport()->width() + (options_.has(GridOption::dgIndicator) ? widthOfIndicator_ : 0);
    const long long gap = client - sum;
    // A gap of 0 to 2 pixels counts as already filled, since cutting off fractions leaves such
    // remainders.
    if (sum <= 0 || (gap >= 0 && gap <= 2))
        return;
    // With 600 pixels of room and a sum of 400 the factor is 1.5, so a column of 100 becomes 150.
    // The indicator is part of both figures and is scaled too, but not below 11.
    const double factor = static_cast<double>(client) / static_cast<double>(sum);
    for (int c = 0; c < columns_->Count(); ++c)
        (*columns_)[c]->Width = static_cast<int>((*columns_)[c]->Width * factor);
    if (options_.has(GridOption::dgIndicator))
        widthOfIndicator_ = std::max(11, static_cast<int>(widthOfIndicator_ * factor));
    applyColumns();
    updateGeometries();
}

// ---- current cell and rows -----------------------------------------------------------------------

int TListGrid::CurrentRow() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

int TListGrid::CurrentColumnIndex() const
{
    const QModelIndex cur = currentIndex();
    if (!cur.isValid())
        return -1;
    // The current index counts model sections, while callers get the index in the column
    // collection; the two differ once columns are moved.
    const TListGridColumn *c = ColumnOfSection(cur.column());
    return c ? c->Index() : -1;
}

void TListGrid::SetCurrentColumnIndex(int column)
{
    moveToColumn(column);
}

void TListGrid::moveToColumn(int column)
{
    const int s = SectionOfColumn(column);
    if (!model() || s < 0)
        return;
    // Without a current row the first one is used, and on an empty model the next test ends the
    // call.
    const int row = std::max(CurrentRow(), 0);
    if (row >= model()->rowCount())
        return;
    setCurrentIndex(model()->index(row, s));
}

int TListGrid::TopRow() const
{
    return rowAt(0);
}

bool TListGrid::RowSelected(int row) const
{
    // Stored rows count only while multi-select or check boxes are on.
    return (multiSelect_ || exOptions_.has(ExOption::eoCheckBoxSelect)) && selected_.count(row) > 0;
}

QVariant TListGrid::CurrentId() const
{
    const QModelIndex cur = currentIndex();
    return cur.isValid() ? cur.data(kRowIdRole) : QVariant();
}

void TListGrid::GoToRow(int row)
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return;
    // Stays in the current column. Without a current cell it takes the section of the first
    // column, or section 0 if that column has no field.
    const int s = currentIndex().isValid() ? currentIndex().column() : std::max(SectionOfColumn(0), 0);
    setCurrentIndex(model()->index(row, s));
}

bool TListGrid::LocateId(const QVariant &id)
{
    if (!model() || !id.isValid())
        return false;
    // A model that reads its rows lazily answers the search its own way (without reading every
    // row first when it can); one that grows by fetchMore is read to the end first.
    FetchAllRows();
    // Searches from the first row by the row's id and stops at the first hit; the column is chosen
    // separately below.
    const QModelIndexList found = model()->match(model()->index(0, 0), kRowIdRole, id, 1, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    const int s = currentIndex().isValid() ? currentIndex().column() : std::max(SectionOfColumn(0), 0);
    setCurrentIndex(model()->index(found.first().row(), s));
    return true;
}

void TListGrid::FetchAllRows()
{
    if (!model())
        return;
    // Ends when the model says it has no more rows, so each fetchMore has to bring the model
    // closer to that answer.
    while (model()->canFetchMore(QModelIndex()))
        model()->fetchMore(QModelIndex());
}

void TListGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    indicator_->viewport()->update();
    if (exOptions_.has(ExOption::eoSelectedTitle))
        InvalidateTitles();
    if (options_.has(GridOption::dgRowSelect))
        viewport()->update();
    if (current.row() != previous.row())
        footer_->update();
}

QItemSelectionModel::SelectionFlags TListGrid::selectionCommand(const QModelIndex &index,
                                                                const QEvent *) const
{
    // The view's own selection is only the current row (or cell); picked rows are kept apart.
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    // NoUpdate is zero, so without dgRowSelect it adds nothing and just the cell is selected. The
    // event is not looked at, so Ctrl and Shift do not extend the view's selection.
    return QItemSelectionModel::ClearAndSelect |
           (options_.has(GridOption::dgRowSelect) ? QItemSelectionModel::Rows
                                                  : QItemSelectionModel::NoUpdate);
}

// ---- selection -----------------------------------------------------------------------------------

void TListGrid::fireChangeSelection()
{
    // update() only schedules the painting, so the handler runs before the new marks appear.
    viewport()->update();
    indicator_->viewport()->update();
    if (OnChangeSelection)
        OnChangeSelection(this);
}

void TListGrid::clearSelection(bool force)
{
    // With eoKeepSelection the rows stay picked unless force is given. The handler is called only
    // if rows were really dropped, while the run flag is reset in each case.
    if (multiSelect_ && (force || !exOptions_.has(ExOption::eoKeepSelection)) && !selected_.empty()) {
        selected_.clear();
        fireChangeSelection();
    }
    selectionRun_ = false;
}

void TListGrid::SelectCurrentRow()
{
    if (!multiSelect_ || !model() || CurrentRow() < 0)
        return;
    selected_.insert(CurrentRow());
    fireChangeSelection();
}

void TListGrid::SelectAllRows()
{
    if (!multiSelect_ || !model())
        return;
    // The set holds row numbers, so the rows must be read before they can be counted; otherwise
    // just those loaded so far would be picked.
    FetchAllRows();
    for (int r = 0; r < model()->rowCount(); ++r)
        selected_.insert(r);
    fireChangeSelection();
}

void TListGrid::UnselectCurrentRow()
{
    if (!multiSelect_ || !model() || CurrentRow() < 0)
        return;
    selected_.erase(CurrentRow());
    fireChangeSelection();
}

void TListGrid::UnselectAllRows()
{
    if (!multiSelect_ || !model())
        return;
    selected_.clear();
    selectionRun_ = false;
    fireChangeSelection();
}

// ---- painting hooks ------------------------------------------------------------------------------

void TListGrid::paintEvent(QPaintEvent *event)
{
    if (!loadingLayout_) {
        QPainter p(viewport());
        const QRect client = viewport()->rect();
        // A background image wins over the wallpaper gradient, and the brush repeats it over the
        // viewport.
        if (!style_->Background().isNull()) {
            p.fillRect(client, QBrush(style_->Background()));
        } else {
            const TListGridGradientDraw &wall = style_->Gradient(TListGridStyle::Wallpaper);
            if (wall.Active())
                GradientFill(p, client, wall.StartColor(), 255, wall.Direction(), wall.EndColor());
        }
        // Ended before the handler and the base class run, because the base opens its own painter
        // on the same viewport.
        p.end();
        if (OnDrawBackground)
            OnDrawBackground(this);
    }
    QTableView::paintEvent(event);
}

bool TListGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (!corner_ || watched != corner_)
        return QTableView::eventFilter(watched, event);
    QAbstractButton *corner = corner_;
    switch (event->type()) {
    case QEvent::Paint: {
        QPainter p(corner);
        const QRect r = corner->rect();
        p.fillRect(r, toQColor(fixedColor_));
        const QRect cell = r.adjusted(0, 0, -1, -1);
        drawFixedCellLines(p, r, true, true, 1);
        drawFixedCellEdge(p, cell.adjusted(0, 0, -1, -1), flat_);
        if (options_.has(GridOption::dgIndicator) && exOptions_.has(ExOption::eoStandardPopup)) {
            // The mark that tells the cell opens the grid's menu.
            const int top = (cell.height() - 7) / 2;
            const int cx = cell.left() + cell.width() / 2;
            p.setPen(Qt::NoPen);
            p.setBrush(toQColor(clBtnText));
            p.drawPolygon(QPolygon() << QPoint(cx - 3, top) << QPoint(cx + 3, top + 3)
                                     << QPoint(cx - 3, top + 6));
        }
        // The event stops here, or the button would paint its own face over this one.
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (exOptions_.has(ExOption::eoStandardPopup) && model())
            showStandardPopup(me->globalPosition().toPoint());
        // The press is swallowed even when no menu opens, so the button's usual click, which
        // selects the whole table, does not start.
        return true;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return true;
    default:
        return QTableView::eventFilter(watched, event);
    }
}

} // namespace controls
