// One cache for the process, made by its first user and freed with its last.
#include "controls/GlyphCache.h"

namespace controls {

namespace {
GlyphCache *g_cache = nullptr;
}

GlyphCache *GlyphCache::join()
{
    if (!g_cache)
        g_cache = new GlyphCache;
    // Each join needs its own leave, since the count alone tells when the last user has gone.
    ++g_cache->m_users;
    return g_cache;
}

void GlyphCache::leave()
{
    if (!g_cache)
        return;
    // Lists still held keep the cache alive even at zero users, so a user releases its list before
    // leaving.
    if (--g_cache->m_users <= 0 && g_cache->m_lists.empty()) {
        delete g_cache;
        g_cache = nullptr;
    }
}

GlyphCache *GlyphCache::current()
{
    return g_cache;
}

GlyphList *GlyphCache::list(QSize size)
{
    for (auto it = m_lists.rbegin(); it != m_lists.rend(); ++it)
        if ((*it)->size() == size)
            return it->get();
    // The list sits behind its own pointer, so pointers handed out earlier stay valid when the
    // vector grows.
    m_lists.push_back(std::make_unique<GlyphList>(size));
    return m_lists.back().get();
}

void GlyphCache::release(GlyphList *list)
{
    // A list with images left still serves other buttons.
    if (!list || list->count() > 0)
        return;
    for (auto it = m_lists.begin(); it != m_lists.end(); ++it)
        if (it->get() == list) {
            m_lists.erase(it);
            return;
        }
}

} // namespace controls
