// Grouping rows start from the grid font in bold, button text on button face.
#include "controls/grid/TListGridGrouping.h"

#include "controls/grid/TListGrid.h"
#include "controls/grid/TListGridGroupings.h"

namespace controls {

// Builds and copies grouping rules and tells the grid when to repaint. A new rule takes the grid's
// font, or the default one without a grid. Add and Clear repaint at once unless the collection's
// update counter is above zero; then the EndUpdate that returns it to zero repaints once.
TListGridGrouping::TListGridGrouping(TListGridGroupings *collection) : collection_(collection)
{
    TListGrid *grid = collection ? collection->Grid() : nullptr;
    Font = grid ? grid->Font() : defaultGridFont();
    Font.font.setBold(true);
    Font.color = clBtnText;
    Color = clBtnFace;
}

void TListGridGrouping::Assign(const TListGridGrouping &source)
{
    if (collection_)
        collection_->BeginUpdate();
    Expression = source.Expression;
    Font = source.Font;
    Color = source.Color;
    if (collection_)
        collection_->EndUpdate();
}

TListGridGrouping *TListGridGroupings::Add()
{
    items_.push_back(std::make_unique<TListGridGrouping>(this));
    if (grid_ && updating_ == 0)
        grid_->Invalidate();
    return items_.back().get();
}

void TListGridGroupings::Clear()
{
    items_.clear();
    if (grid_ && updating_ == 0)
        grid_->Invalidate();
}

void TListGridGroupings::Assign(const TListGridGroupings &source)
{
    BeginUpdate();
    items_.clear();
    // The counter is already 1 here, so the BeginUpdate and EndUpdate inside each item's Assign go
    // to 2 and back without repainting.
    for (const auto &item : source.items_)
        Add()->Assign(*item);
    EndUpdate();
}

void TListGridGroupings::EndUpdate()
{
    if (updating_ > 0 && --updating_ == 0 && grid_)
        grid_->Invalidate();
}

} // namespace controls
