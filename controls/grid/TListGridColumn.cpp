// Column setters mark the column changed and ask the grid to repaint what depends on them.
#include "controls/grid/TListGridColumn.h"

#include "controls/grid/TListGrid.h"
#include "controls/grid/TListGridColumns.h"

namespace controls {

// Construction writes the members directly and reports nothing; TListGridColumns::Add stores the
// finished column first and then announces it.
TListGridColumn::TListGridColumn(TListGridColumns *collection) : collection_(collection)
{
    RestoreDefaults();
}

TListGrid *TListGridColumn::Grid() const
{
    return collection_ ? collection_->Grid() : nullptr;
}

// Searches the collection by address, so the result follows every Move. It is -1 without a
// collection, and also during construction, when Add has not stored the column yet.
int TListGridColumn::Index() const
{
    return collection_ ? collection_->IndexOf(this) : -1;
}

void TListGridColumn::markChanged()
{
    changed_ = true;
}

void TListGridColumn::SetBandIndex(int value)
{
    if (bandIndex_ == value)
        return;
    // The value is stored before the grid is told, because the grid may read it back while it
    // handles the call.
    bandIndex_ = value;
    markChanged();
    if (TListGrid *grid = Grid())
        grid->InvalidateTitles();
}

void TListGridColumn::SetSortCaption(const QString &value)
{
    if (sortCaption_ == value)
        return;
    sortCaption_ = value;
    markChanged();
    if (TListGrid *grid = Grid())
        grid->InvalidateTitles();
}

void TListGridColumn::SetSortType(TListGridSortType value)
{
    if (sortType_ == value)
        return;
    sortType_ = value;
    markChanged();
    if (TListGrid *grid = Grid())
        grid->InvalidateTitles();
}

void TListGridColumn::SetInplaceEditor(TListGridInplaceEditorType value)
{
    if (inplaceEditor_ == value)
        return;
    inplaceEditor_ = value;
    markChanged();
}

void TListGridColumn::SetFooterValue(const QVariant &value)
{
    // There is no equality test here, unlike in SetFooterType: setting the same value again still
    // refreshes the footer.
    footerValue_ = value;
    markChanged();
    if (TListGrid *grid = Grid())
        grid->UpdateFooter();
}

void TListGridColumn::SetFooterType(TListGridFooterType value)
{
    if (footerType_ == value)
        return;
    footerType_ = value;
    markChanged();
    if (TListGrid *grid = Grid())
        grid->UpdateFooter();
}

void TListGridColumn::Assign(const TListGridColumn &source)
{
    if (&source == this)
        return;
    // Inside the update, Changed() only leaves a pending mark, and EndUpdate turns it into one
    // report. If the caller already has an update open, that report waits for the outermost
    // EndUpdate.
    if (collection_)
        collection_->BeginUpdate();
    FieldName = source.FieldName;
    Width = source.Width;
    Visible = source.Visible;
    ReadOnly = source.ReadOnly;
    TabStop = source.TabStop;
    Alignment = source.Alignment;
    Color = source.Color;
    Font = source.Font;
    Title = source.Title;
    PickList = source.PickList;
    ButtonStyle = source.ButtonStyle;
    ProgressMin = source.ProgressMin;
    ProgressMax = source.ProgressMax;
    ProgressColor = source.ProgressColor;
    ImageList = source.ImageList;
    // The private members are copied past their setters, which would each invalidate the titles
    // while the column is half copied.
    sortCaption_ = source.sortCaption_;
    sortType_ = source.sortType_;
    inplaceEditor_ = source.inplaceEditor_;
    Tag = source.Tag;
    bandIndex_ = source.bandIndex_;
    TextEllipsis = source.TextEllipsis;
    markChanged();
    if (collection_) {
        collection_->Changed();
        collection_->EndUpdate();
    }
}

// Takes fonts and colours from the grid as they are at this moment; later changes of the grid's
// own properties do not pass through here. The caption falls back to FieldName, which is still
// empty for a new column. Nothing is marked or reported.
void TListGridColumn::RestoreDefaults()
{
    TListGrid *grid = Grid();
    // A column without a grid must still get a usable font, so the lookups below each have a
    // fallback.
    const GridFont gridFont = grid ? grid->Font() : defaultGridFont();
    Width = 64;
    Visible = true;
    ReadOnly = false;
    Alignment = TAlignment::taLeftJustify;
    Color = grid ? grid->Color() : clWindow;
    Font = gridFont;
    Title.Caption = FieldName;
    Title.Font = grid ? grid->TitleFont() : gridFont;
    Title.Color = grid ? grid->FixedColor() : clBtnFace;
    Title.Alignment = TAlignment::taLeftJustify;
}

// Accepts null so that a caller can pass on the result of a column lookup that found nothing.
TListGridTextEllipsis columnTextEllipsis(const TListGridColumn *column)
{
    return column ? column->TextEllipsis : TListGridTextEllipsis::teNone;
}

} // namespace controls
