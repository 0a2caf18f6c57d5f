// The grid's grouping rules.
#pragma once

#include "controls/grid/TListGridGrouping.h"

#include <memory>
#include <vector>

namespace controls {

// Owns the grouping rules and hands out raw pointers, which stay valid until Clear or Assign drops
// the rules.
class TListGrid;

class TListGridGroupings
{
public:
    explicit TListGridGroupings(TListGrid *grid) : grid_(grid) {}

    TListGrid *Grid() const { return grid_; }
    int Count() const { return static_cast<int>(items_.size()); }
    TListGridGrouping *operator[](int index) const
    {
        // at() throws std::out_of_range for a bad index; a negative one turns into a huge size_t
        // and throws too.
        return items_.at(static_cast<std::size_t>(index)).get();
    }
    TListGridGrouping *Add();
    void Clear();
    void Assign(const TListGridGroupings &source);
    void BeginUpdate() { ++updating_; }
    void EndUpdate();

private:
    TListGrid *grid_;
    std::vector<std::unique_ptr<TListGridGrouping>> items_;
    int updating_ = 0;
};

} // namespace controls
