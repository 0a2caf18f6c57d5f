// The list grid of the browsing screens: a read-only, whole-row table over any item model with
// alternating row styles, two-level titles, sort marks, a footer, its own row selection, a popup
// menu of data commands, a BLOB editor, hints and a saved column layout.
#pragma once

#include "controls/grid/GridFont.h"
#include "controls/grid/GridRoles.h"
#include "controls/grid/ListGridTypes.h"
#include "controls/grid/TListGridColumns.h"
#include "controls/grid/TListGridGroupings.h"
#include "controls/grid/TListGridStyle.h"
#include "controls/grid/TListGridTitleHeight.h"

#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QTableView>

#include <functional>
#include <memory>
#include <set>

class QAbstractButton;
class QFontMetrics;
class QLabel;
class QSettings;
class QAction;

namespace controls {

class ListGridHeader;
class ListGridIndicator;
class ListGridDelegate;
class ListGridFooter;

// The state of the record being worked on, as the popup commands see it.
enum class DataState { Browse, Edit, Insert };

// The width a column gets from its field when no layout sets one: the field's display width in
// characters (0 when unknown), bounded, and never narrower than its title.
int defaultColumnWidth(const QFontMetrics &data, const QFontMetrics &title, const QString &caption,
                       int displayChars);

class TListGrid : public QTableView
{
    Q_OBJECT

public:
    using NotifyEvent = std::function<void(TListGrid *)>;

    explicit TListGrid(QWidget *parent = nullptr);
    ~TListGrid() override;

    void setModel(QAbstractItemModel *model) override;

    // Ends the set-up phase: loads the saved layout with eoAutoLoad and fits columns with eoAutoWidth.
    void Loaded();

    // Columns, configuration and looks.
    TListGridColumns &Columns() { return *columns_; }
    GridOptions Options() const;
    void SetOptions(GridOptions options);
    ExOptions GetExOptions() const { return exOptions_; }
    void SetExOptions(ExOptions options);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    bool Flat() const { return flat_; }
    void SetFlat(bool value);
    const QStringList &Bands() const { return bands_; }
    void SetBands(const QStringList &bands);
    const GridFont &BandsFont() const { return bandsFont_; }
    void SetBandsFont(const GridFont &font);
    TListGridGroupings &Groupings() { return *groupings_; }
    TListGridStyle &GridStyle() { return *style_; }
    TListGridTitleHeight &TitleHeight() { return *titleHeight_; }
    TColor FooterColor() const { return footerColor_; }
    void SetFooterColor(TColor value);
    int FooterHeight() const { return footerHeight_; }
    void SetFooterHeight(int value);
    int GridLineWidth() const { return gridLineWidth_; }
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle value);
    // Icons of the standard popup's items, by image index.
    void SetImages(const QList<QIcon> &images) { images_ = images; }
    const QString &HintField() const { return hintField_; }
    void SetHintField(const QString &field) { hintField_ = field; }
    int FixedCols() const { return fixedCols_; }
    void SetFixedCols(int value);
    // With fixed columns the grid scrolls sideways by columns: the first column after the fixed
    // ones that shows (an index into Columns). The columns between are out of sight to the left.
    int LeftCol() const { return leftCol_; }
    void SetLeftCol(int column);
    QString RegistryKey = QStringLiteral("Software\\Quenta");
    QString RegistrySection = QStringLiteral("ListGrid");
    int WidthOfIndicator() const { return widthOfIndicator_; }
    void SetWidthOfIndicator(int value);
    int DefaultRowHeight() const { return defaultRowHeight_; }
    void SetDefaultRowHeight(int value);
    const GridFont &Font() const { return font_; }
    void SetFont(const GridFont &font);
    const GridFont &TitleFont() const { return titleFont_; }
    void SetTitleFont(const GridFont &font);
    TColor Color() const { return color_; }
    void SetColor(TColor value);
    TColor FixedColor() const { return fixedColor_; }
    void SetFixedColor(TColor value);
    // The store of saved layouts; without one the desktop's settings of the application are used.
    void SetLayoutSettings(QSettings *settings) { layoutSettings_ = settings; }
    // A menu of the form's own; the standard popup then opens only from the top-left cell.
    void SetPopupMenu(QMenu *menu) { ownPopup_ = menu; }
    QMenu *StandardPopup() const { return popup_; }

    // Events, fired only when assigned.
    std::function<void(TListGrid *, TListGridColumn *)> OnTitleClick;
    NotifyEvent OnDblClick;
    // The key may be set to 0 to consume it.
    std::function<void(TListGrid *, int &key, Qt::KeyboardModifiers)> OnKeyDown;
    std::function<void(TListGrid *, int row, TListGridColumn *, QFont &, TColor &background, bool highlight)>
        OnGetCellParams;
    std::function<void(TListGrid *, int column, bool &enabled)> OnCheckButton;
    std::function<void(TListGrid *, TListGridColumn *, QString &hint)> OnCellHint;
    std::function<bool(TListGrid *, const QString &expression, QString &text, const QVariant &value)>
        OnExpression;
    std::function<void(TListGrid *, QPainter &, const QRect &, TListGridGrouping *, const QString &, bool &)>
        OnDrawGroupingCell;
    std::function<void(TListGrid *, QPainter &, const QRect &, TListGridColumn *, QString &text, bool &)>
        OnDrawFooterCell;
    std::function<QImage(TListGrid *, int row)> OnGetGlyph;
    std::function<void(TListGrid *, const QRect &, int column, TListGridColumn *)> OnDrawColumnTitle;
    std::function<void(TListGrid *, int column)> OnCellClick;
    NotifyEvent OnAppendRecord, OnInsertRecord, OnEditRecord, OnDeleteRecord, OnPostData, OnCancelData,
        OnRefreshData, OnPrintData, OnExportData, OnFilterData, OnSearchData, OnSetupGrid;
    NotifyEvent OnEditChange, OnTopLeftChanged, OnChangeSelection, OnUpdateFooter, OnColWidthsChanged,
        OnDrawBackground;
    // Wheel events answer true when they handled the wheel.
    std::function<bool(TListGrid *)> OnMouseWheelDown, OnMouseWheelUp;

    // Commands of the popup, callable directly.
    void SelectCurrentRow();
    void SelectAllRows();
    void UnselectCurrentRow();
    void UnselectAllRows();
    void SaveLayout();
    void RestoreLayout();
    void DeleteData();
    void RefreshData();
    bool ConfirmDelete();
    void ShowBlobEditor();
    // The question ConfirmDelete asks for the current selection.
    QString DeleteQuestion() const;

    // Column scaling operations.
    void ScaleColumns();
    void FitColumns();

    // Rows and the current cell.
    int CurrentRow() const;
    // The index into Columns of the current column, or -1.
    int CurrentColumnIndex() const;
    void SetCurrentColumnIndex(int column);
    // Makes the row current, the current column staying (the first one when there is none).
    void GoToRow(int row);
    // Makes the row holding the record id current; false when no row has it.
    bool LocateId(const QVariant &id);
    // Reads the rows a model that grows by fetchMore still holds back, so "the last record" is it.
    void FetchAllRows();
    QVariant CurrentId() const;
    const std::set<int> &SelectedRows() const { return selected_; }
    bool RowSelected(int row) const;
    DataState State() const { return state_; }
    // The top visible data row: row colours and row numbers count from it.
    int TopRow() const;

    // The record-number hint: its text and whether it shows.
    QString RecordNumberHintText() const;
    bool RecordNumberHintVisible() const;

    // Data of the cells, as the painters read it.
    TListGridColumn *ColumnOfSection(int section) const;
    int SectionOfColumn(int column) const;
    FieldKind FieldKindOf(const QModelIndex &index) const;
    int FieldSize(int section) const;
    // What the cell's drop-down offers: the column's pick list, or the values of a lookup field.
    QStringList DropDownValues(int section) const;
    bool CanModify() const;
    bool HasData() const { return model() != nullptr; }

    // Called by the configuration objects.
    void Invalidate();
    void InvalidateTitles();
    void UpdateFooter();
    void UpdateTitleHeight();
    void ColumnsChanged();
    void SetLoadingLayout(bool loading) { loadingLayout_ = loading; }
    bool LoadingLayout() const { return loadingLayout_; }
    // The title row height in pixels (row 0), and where the caption starts below the band row.
    int TitleRowHeight() const { return titleRowHeight_; }
    bool DrawsBands() const;
    QRect FooterRect() const;
    // The column under the mouse, remembered for hover painting of buttons.
    QModelIndex HoverIndex() const { return hover_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void updateGeometries() override;
    void resizeEvent(QResizeEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;

private:
    friend class ListGridHeader;
    friend class ListGridIndicator;
    friend class ListGridDelegate;
    friend class ListGridFooter;

    void buildPopup();
    void updatePopup();
    void showStandardPopup(const QPoint &globalPos);
    void applyColumns();
    void buildDynamicColumns();
    bool columnsMatchFields() const;
    void mapColumnsToSections();
    // rowsMadeAnew: the view has just made every row's section, at the default height.
    void applySizes(bool rowsMadeAnew = false);
    void onSectionResized(int logical, int oldSize, int newSize);
    void onSectionMoved(int logical, int oldVisual, int newVisual);
    void onModelReset(bool rowsMadeAnew);
    void onScrollThumb(int position);
    void clearSelection(bool force = false);
    void moveBy(int delta, Qt::KeyboardModifiers modifiers);
    void moveToColumn(int column);
    void titleClicked(int section);
    void cellClick(const QModelIndex &index);
    bool lookupCellClick(const QModelIndex &index);
    void fireChangeSelection();
    bool multiSelect() const { return multiSelect_; }
    void applyExOptions();
    int checkBoxIndicatorWidth() const;
    QSettings &layoutSettings();
    void hideScrollHint();
    // Sideways scrolling by columns (with fixed columns) and the rows' scrolling.
    bool scrollsByColumn() const;
    bool scrolledOut(int column) const;
    int columnExtent(int column) const;
    int fixedExtent() const;
    std::vector<int> scrollableColumns() const;
    int lastLeftCol() const;
    int leftColShowing(int column) const;
    void syncHorizontalBar();
    void keepTopRowWhole();
    // Row heights fitted to the cell texts of the rows in sight (eoRowHeightAutofit).
    void fitRowHeights();
    void resetRowHeights();

    std::unique_ptr<TListGridColumns> columns_;
    std::unique_ptr<TListGridGroupings> groupings_;
    std::unique_ptr<TListGridStyle> style_;
    std::unique_ptr<TListGridTitleHeight> titleHeight_;
    ListGridHeader *header_ = nullptr;
    ListGridIndicator *indicator_ = nullptr;
    ListGridDelegate *delegate_ = nullptr;
    ListGridFooter *footer_ = nullptr;
    QMenu *popup_ = nullptr;
    QPointer<QMenu> ownPopup_;
    QLabel *scrollHint_ = nullptr;
    QAbstractButton *corner_ = nullptr;
    QSettings *layoutSettings_ = nullptr;
    std::unique_ptr<QSettings> ownSettings_;

    GridOptions options_;
    bool multiSelect_ = false;
    ExOptions exOptions_;
    bool readOnly_ = false;
    bool flat_ = false;
    QStringList bands_;
    GridFont bandsFont_;
    GridFont font_;
    GridFont titleFont_;
    TColor color_ = clWindow;
    TColor fixedColor_ = clBtnFace;
    TColor footerColor_ = clBtnFace;
    int footerHeight_ = 0;
    int gridLineWidth_ = 1;
    QString hintField_;
    int fixedCols_ = 0;
    int leftCol_ = 0;
    // The current column and the sideways position while the model is being reset.
    int resetColumn_ = -1;
    int resetScroll_ = -1;
    bool adjustingBar_ = false;
    std::set<int> fittedRows_;
    TScrollStyle scrollBars_ = TScrollStyle::ssBoth;
    QList<QIcon> images_;
    std::vector<QAction *> popupActions_;
    int wheelAccumulator_ = 0;
    bool inGeometry_ = false;
    int widthOfIndicator_ = 11;
    int defaultRowHeight_ = 17;
    int titleRowHeight_ = 19;

    std::vector<int> sectionColumn_;
    std::vector<int> columnSection_;
    bool dynamicColumns_ = false;
    bool applying_ = false;
    bool layoutGuard_ = true;
    bool loadingLayout_ = false;
    std::set<int> selected_;
    int anchorRow_ = -1;
    bool selectionRun_ = false;
    int runStart_ = -1;
    DataState state_ = DataState::Browse;
    QModelIndex hover_;
    QString scrollHintText_;
};

} // namespace controls
