// The column collection of the list grid; it knows its grid and tells it when the columns change.
#pragma once

#include "controls/grid/TListGridColumn.h"

#include <memory>
#include <vector>

namespace controls {

class TListGridColumns
{
public:
    explicit TListGridColumns(TListGrid *grid) : grid_(grid) {}

    TListGrid *Grid() const { return grid_; }
    int Count() const { return static_cast<int>(items_.size()); }
    TListGridColumn *operator[](int index) const { return items_.at(static_cast<std::size_t>(index)).get(); }
    TListGridColumn *Add();
    void Clear();
    void Move(int from, int to);
    int IndexOf(const TListGridColumn *column) const;
    // The first column showing the field, or none.
    TListGridColumn *FindField(const QString &fieldName) const;

    void BeginUpdate() { ++updating_; }
    void EndUpdate();
    bool Updating() const { return updating_ > 0; }
    // Called by the columns and the collection itself after any change.
    void Changed();

private:
    TListGrid *grid_;
    std::vector<std::unique_ptr<TListGridColumn>> items_;
    int updating_ = 0;
    bool pending_ = false;
};

} // namespace controls
