// Walks the index's sorted arrays where they lie (held, or read in place from an index file,
// each block checked the first time it is read).
#include "platform/sql/OrderedWalk.h"

#include <algorithm>

namespace platform {

namespace {

using Space = EqualityIndex::Key::Space;

// Records checked at once in an index file read in place.
constexpr std::size_t kTouchRun = 1024;

} // namespace

bool OrderedWalk::walkable(const EqualityIndex &index)
{
    return index.keys(EqualityIndex::slot(Space::Whole)).empty() ||
           index.keys(EqualityIndex::slot(Space::Fraction)).empty();
}

OrderedWalk::OrderedWalk(std::shared_ptr<const EqualityIndex> index, bool descending)
    : m_index(std::move(index)), m_descending(descending)
{
    const EqualityIndex &ix = *m_index;
    auto space = [&ix](Space s) {
        const auto keys = ix.keys(EqualityIndex::slot(s));
        return Segment{keys.data(), ix.records(EqualityIndex::slot(s)).data(), keys.size()};
    };
    // As ordered() lists them: blank values first, then numbers, dates and texts; descending,
    // every group the other way round and the blank ones last, each group's records ascending.
    const Segment all[] = {Segment{nullptr, ix.blank().data(), ix.blank().size()}, space(Space::Whole),
                           space(Space::Fraction), space(Space::Date), space(Space::Text)};
    for (const Segment &segment : all) {
        if (segment.size > 0)
            m_segments.push_back(segment);
    }
    if (m_descending)
        std::reverse(m_segments.begin(), m_segments.end());
}

void OrderedWalk::touchRecords(const Segment &segment, std::size_t from, std::size_t to)
{
    m_index->touch(segment.records + from, (to - from) * sizeof(std::uint32_t));
    m_touchedFrom = from;
    m_touchedTo = to;
}

bool OrderedWalk::next(std::uint32_t *record)
{
    while (m_segment < m_segments.size()) {
        const Segment &segment = m_segments[m_segment];
        if (!m_started) {
            m_started = true;
            m_touchedFrom = m_touchedTo = 0;
            m_at = 0;
            m_groupEnd = segment.size;
            m_below = 0;
            if (m_descending && segment.keys)
                m_at = m_groupEnd = m_below = segment.size;
        }
        if (m_at == m_groupEnd && m_below > 0) {
            // Walking down: the group of equal keys just below the ones handed over.
            std::size_t start = m_below - 1;
            m_index->touch(segment.keys + start, sizeof(std::uint64_t));
            const std::uint64_t key = segment.keys[start];
            while (start > 0) {
                m_index->touch(segment.keys + start - 1, sizeof(std::uint64_t));
                if (segment.keys[start - 1] != key)
                    break;
                --start;
            }
            m_groupEnd = m_below;
            m_at = m_below = start;
        }
        if (m_at < m_groupEnd) {
            if (m_at >= m_touchedTo)
                touchRecords(segment, m_at, std::min(segment.size, m_at + kTouchRun));
            else if (m_at < m_touchedFrom)
                touchRecords(segment, m_at + 1 >= kTouchRun ? m_at + 1 - kTouchRun : 0, m_at + 1);
            *record = segment.records[m_at++];
            ++m_position;
            return true;
        }
        ++m_segment;
        m_started = false;
    }
    return false;
}

bool OrderedWalk::upcoming(std::size_t ahead, std::uint32_t *record) const
{
    if (!m_started || m_segment >= m_segments.size())
        return false;
    const std::size_t at = m_at + ahead;
    if (at >= m_groupEnd || at < m_touchedFrom || at >= m_touchedTo)
        return false;
    *record = m_segments[m_segment].records[at];
    return true;
}

} // namespace platform
