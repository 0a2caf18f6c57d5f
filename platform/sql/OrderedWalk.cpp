// Walks the index's sorted arrays where they lie (held, or read in place from an index file,
// each block checked the first time it is read), group of equal keys after group, taking each
// group from the index or from the tail, whichever comes first in the walk's direction.
#include "platform/sql/OrderedWalk.h"

#include <algorithm>

namespace platform {

namespace {

using Space = EqualityIndex::Key::Space;

// Records checked at once in an index file read in place.
constexpr std::size_t kTouchRun = 1024;

} // namespace

bool OrderedWalk::walkable(const EqualityIndex &index, const EqualityIndex *tail)
{
    const auto none = [&](Space space) {
        const int slot = EqualityIndex::slot(space);
        return index.keys(slot).empty() && (!tail || tail->keys(slot).empty());
    };
    return none(Space::Whole) || none(Space::Fraction);
}

OrderedWalk::OrderedWalk(std::shared_ptr<const EqualityIndex> index,
                         std::shared_ptr<const EqualityIndex> tail, bool descending)
    : m_index(std::move(index)), m_tail(std::move(tail)), m_descending(descending)
{
    const auto run = [](const EqualityIndex *ix, Space space) {
        Run r;
        if (!ix)
            return r;
        r.index = ix;
        if (space == Space::Blank) {
            r.records = ix->blank().data();
            r.size = ix->blank().size();
        } else {
            const int slot = EqualityIndex::slot(space);
            r.keys = ix->keys(slot).data();
            r.records = ix->records(slot).data();
            r.size = ix->keys(slot).size();
        }
        r.high = r.size;
        return r;
    };
    // As ordered() lists them: blank values first, then numbers, dates and texts; descending,
    // every group the other way round and the blank ones last, each group's records ascending.
    for (const Space space : {Space::Blank, Space::Whole, Space::Fraction, Space::Date, Space::Text}) {
        const Segment segment{{run(m_index.get(), space), run(m_tail.get(), space)}};
        if (!segment.runs[0].empty() || !segment.runs[1].empty())
            m_segments.push_back(segment);
    }
    if (m_descending)
        std::reverse(m_segments.begin(), m_segments.end());
}

std::uint64_t OrderedWalk::nextKey(const Run &run) const
{
    if (!run.keys)
        return 0; // the records without a value: one group
    const std::uint64_t *key = run.keys + (m_descending ? run.high - 1 : run.low);
    run.index->touch(key, sizeof(std::uint64_t));
    return *key;
}

void OrderedWalk::takeGroup(Run &run, bool alone)
{
    if (!run.keys || (alone && !m_descending)) {
        m_at = run.low;
        m_groupEnd = run.high;
        run.low = run.high;
        return;
    }
    const std::uint64_t key = nextKey(run);
    if (m_descending) {
        std::size_t from = run.high - 1;
        while (from > run.low) {
            run.index->touch(run.keys + from - 1, sizeof(std::uint64_t));
            if (run.keys[from - 1] != key)
                break;
            --from;
        }
        m_at = from;
        m_groupEnd = run.high;
        run.high = from;
    } else {
        std::size_t to = run.low + 1;
        while (to < run.high) {
            run.index->touch(run.keys + to, sizeof(std::uint64_t));
            if (run.keys[to] != key)
                break;
            ++to;
        }
        m_at = run.low;
        m_groupEnd = to;
        run.low = to;
    }
}

void OrderedWalk::touchRecords(Run &run, std::size_t from, std::size_t to)
{
    run.index->touch(run.records + from, (to - from) * sizeof(std::uint32_t));
    run.touchedFrom = from;
    run.touchedTo = to;
}

bool OrderedWalk::next(std::uint32_t *record)
{
    while (m_segment < m_segments.size()) {
        Segment &segment = m_segments[m_segment];
        if (m_run < 0 || m_at == m_groupEnd) {
            Run &held = segment.runs[0], &past = segment.runs[1];
            if (held.empty() && past.empty()) {
                ++m_segment;
                m_run = -1;
                continue;
            }
            // On equal keys the index's group comes first: its records are the lower ones.
            bool fromTail = held.empty();
            if (!held.empty() && !past.empty()) {
                const std::uint64_t a = nextKey(held), b = nextKey(past);
                fromTail = m_descending ? b > a : b < a;
            }
            m_run = fromTail ? 1 : 0;
            takeGroup(segment.runs[m_run], segment.runs[1 - m_run].empty());
        }
        Run &run = segment.runs[m_run];
        if (m_at >= run.touchedTo)
            touchRecords(run, m_at, std::min(run.size, m_at + kTouchRun));
        else if (m_at < run.touchedFrom)
            touchRecords(run, m_at + 1 >= kTouchRun ? m_at + 1 - kTouchRun : 0, m_at + 1);
        *record = run.records[m_at++];
        ++m_position;
        return true;
    }
    return false;
}

bool OrderedWalk::upcoming(std::size_t ahead, std::uint32_t *record) const
{
    if (m_run < 0 || m_segment >= m_segments.size())
        return false;
    const Run &run = m_segments[m_segment].runs[m_run];
    const std::size_t at = m_at + ahead;
    if (at >= m_groupEnd || at < run.touchedFrom || at >= run.touchedTo)
        return false;
    *record = run.records[at];
    return true;
}

} // namespace platform
