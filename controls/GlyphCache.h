// The process-wide store of glyph lists shared by the convex buttons: one list per image size,
// alive while some button glyph uses it (GUI thread only).
#pragma once

#include "controls/GlyphList.h"

#include <memory>
#include <vector>

namespace controls {

class GlyphCache
{
public:
    // Joins the cache, creating it for the first user; leave() frees it after the last user.
    static GlyphCache *join();
    static void leave();
    // The cache while somebody uses it, else null.
    static GlyphCache *current();

    // The list for images of that size, created when missing.
    GlyphList *list(QSize size);
    // Drops the list when it has become empty.
    void release(GlyphList *list);
    int listCount() const { return int(m_lists.size()); }

private:
    std::vector<std::unique_ptr<GlyphList>> m_lists;
    int m_users = 0;
};

} // namespace controls
