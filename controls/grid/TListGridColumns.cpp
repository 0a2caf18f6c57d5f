// Column collection: changes inside an update are reported once at its end.
#include "controls/grid/TListGridColumns.h"

#include "controls/grid/TListGrid.h"

#include <algorithm>

namespace controls {

// The collection owns the column. The returned pointer survives later Adds and Moves, since the
// vector holds pointers, but not Clear. The grid is told before the caller can set FieldName, so
// filling a column belongs between BeginUpdate and EndUpdate.
TListGridColumn *TListGridColumns::Add()
{
    items_.push_back(std::make_unique<TListGridColumn>(this));
    Changed();
    return items_.back().get();
}

void TListGridColumns::Clear()
{
    if (items_.empty())
        return;
    items_.clear();
    Changed();
}

void TListGridColumns::Move(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= Count() || to >= Count())
        return;
    auto item = std::move(items_[static_cast<std::size_t>(from)]);
    items_.erase(items_.begin() + from);
    // The target counts in the list after removal, so it is the final position: with A B C D,
    // Move(0, 2) leaves B C D and then gives B C A D.
    items_.insert(items_.begin() + to, std::move(item));
    Changed();
}

int TListGridColumns::IndexOf(const TListGridColumn *column) const
{
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == column)
            return static_cast<int>(i);
    return -1;
}

TListGridColumn *TListGridColumns::FindField(const QString &fieldName) const
{
    for (const auto &item : items_)
        if (item->FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

void TListGridColumns::EndUpdate()
{
    // Updates nest, and only the outermost end reports, and only if something changed meanwhile.
    // An EndUpdate without a matching BeginUpdate is ignored.
    if (updating_ > 0 && --updating_ == 0 && pending_) {
        pending_ = false;
        Changed();
    }
}

void TListGridColumns::Changed()
{
    if (updating_ > 0) {
        pending_ = true;
        return;
    }
    if (grid_)
        grid_->ColumnsChanged();
}

} // namespace controls
