// Slot bookkeeping of the glyph list.
#include "controls/GlyphList.h"

namespace controls {

int GlyphList::add(const QImage &image)
{
    size_t slot = 0;
    // The lowest free slot wins: with 0, 1 and 2 taken and 1 removed, the next image gets index 1.
    while (slot < m_used.size() && m_used[slot])
        ++slot;
    if (slot == m_used.size()) {
        m_used.push_back(false);
        m_images.emplace_back();
    }
    m_used[slot] = true;
    m_images[slot] = image;
    ++m_count;
    return int(slot);
}

void GlyphList::remove(int index)
{
    if (index < 0 || size_t(index) >= m_used.size() || !m_used[size_t(index)])
        return;
    // The slot is emptied but not erased, because erasing would shift the indices that other users
    // hold for later images.
    m_used[size_t(index)] = false;
    m_images[size_t(index)] = QImage();
    --m_count;
}

QImage GlyphList::image(int index) const
{
    if (index < 0 || size_t(index) >= m_used.size() || !m_used[size_t(index)])
        return QImage();
    return m_images[size_t(index)];
}

} // namespace controls
