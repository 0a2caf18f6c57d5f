// A list of same-sized glyph images with reusable slots: adding takes the first free slot.
#pragma once

#include <QImage>
#include <QSize>
#include <vector>

namespace controls {

class GlyphList
{
public:
    explicit GlyphList(QSize size) : m_size(size) {}

    QSize size() const { return m_size; }
    int count() const { return m_count; }
    int add(const QImage &image);
    void remove(int index);
    QImage image(int index) const;

private:
    QSize m_size;
    std::vector<QImage> m_images;
    std::vector<bool> m_used;
    int m_count = 0;
};

} // namespace controls
