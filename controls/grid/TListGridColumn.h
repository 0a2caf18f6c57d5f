// One column of the list grid: the field it shows, its look, its title and the grid's own additions
// (band, sort mark, in-place painter, footer, ellipsis).
#pragma once

#include "controls/grid/GridFont.h"
#include "controls/grid/ListGridTypes.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace controls {

class TListGrid;
class TListGridColumns;

struct TListGridColumnTitle
{
    QString Caption;
    GridFont Font;
    TColor Color = clBtnFace;
    TAlignment Alignment = TAlignment::taLeftJustify;
};

class TListGridColumn
{
public:
    explicit TListGridColumn(TListGridColumns *collection);

    // Inherited column properties.
    QString FieldName;
    int Width = 64;
    bool Visible = true;
    bool ReadOnly = false;
    bool TabStop = true;
    TAlignment Alignment = TAlignment::taLeftJustify;
    TColor Color = clWindow;
    GridFont Font;
    TListGridColumnTitle Title;
    // Values the cell's editor offers in a drop-down list.
    QStringList PickList;
    TColumnButtonStyle ButtonStyle = TColumnButtonStyle::cbsAuto;
    // Progress-bar painter range and colour (the column has no declared properties for them).
    int ProgressMin = 0;
    int ProgressMax = 100;
    TColor ProgressColor = clHighlight;
    // Pictures of an ieImageList column, picked by the cell's integer value.
    std::vector<QImage> ImageList;

    int BandIndex() const { return bandIndex_; }
    void SetBandIndex(int value);
    const QString &SortCaption() const { return sortCaption_; }
    void SetSortCaption(const QString &value);
    TListGridSortType SortType() const { return sortType_; }
    void SetSortType(TListGridSortType value);
    TListGridInplaceEditorType InplaceEditor() const { return inplaceEditor_; }
    void SetInplaceEditor(TListGridInplaceEditorType value);
    const QVariant &FooterValue() const { return footerValue_; }
    void SetFooterValue(const QVariant &value);
    TListGridFooterType FooterType() const { return footerType_; }
    void SetFooterType(TListGridFooterType value);
    int Tag = 0;
    TListGridTextEllipsis TextEllipsis = TListGridTextEllipsis::teNone;

    // Copies the grid additions as well when the source is a list-grid column.
    void Assign(const TListGridColumn &source);
    // Back to the inherited defaults (the grid's additions are kept).
    void RestoreDefaults();

    bool Changed() const { return changed_; }
    TListGridColumns *Collection() const { return collection_; }
    // The grid of the collection, or none.
    TListGrid *Grid() const;
    int Index() const;

private:
    void markChanged();

    TListGridColumns *collection_;
    int bandIndex_ = -1;
    QString sortCaption_;
    TListGridSortType sortType_ = TListGridSortType::stNone;
    TListGridInplaceEditorType inplaceEditor_ = TListGridInplaceEditorType::ieStandard;
    QVariant footerValue_;
    TListGridFooterType footerType_ = TListGridFooterType::ftCustom;
    bool changed_ = false;
};

// The ellipsis the painter uses for a column: its own, or none for no column.
TListGridTextEllipsis columnTextEllipsis(const TListGridColumn *column);

} // namespace controls
