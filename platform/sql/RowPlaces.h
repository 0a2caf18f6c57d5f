// Where each row of a list model starts in its packed buffer, by row number: in pages that exist
// only where rows were read, so that a window read near the end of millions of rows costs the
// window's pages, not an entry for every row before it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class RowPlaces
{
public:
    // The place of a row not read.
    static constexpr std::uint64_t kUnread = ~std::uint64_t(0);

    std::size_t size() const { return m_size; }
    std::uint64_t operator[](std::size_t row) const
    {
        const std::size_t page = row / kPage;
        return page < m_pages.size() && m_pages[page] ? m_pages[page][row % kPage] : kUnread;
    }
    void set(std::size_t row, std::uint64_t place)
    {
        const std::size_t page = row / kPage;
        if (page >= m_pages.size())
            m_pages.resize(page + 1);
        if (!m_pages[page]) {
            m_pages[page] = std::make_unique<std::uint64_t[]>(kPage);
            std::fill_n(m_pages[page].get(), kPage, kUnread);
        }
        m_pages[page][row % kPage] = place;
        m_size = std::max(m_size, row + 1);
    }
    void push_back(std::uint64_t place) { set(m_size, place); }
    // Rows from size on count as not read.
    void resize(std::size_t size)
    {
        if (size < m_size) {
            unset(size, m_size);
            m_pages.resize((size + kPage - 1) / kPage);
        }
        m_size = size;
    }
    void clear()
    {
        m_pages.clear();
        m_size = 0;
    }
    // Marks the rows of [from, to) not read; returns how many of them were.
    std::size_t unset(std::size_t from, std::size_t to)
    {
        std::size_t was = 0;
        to = std::min(to, m_size);
        for (std::size_t row = from; row < to;) {
            const std::size_t page = row / kPage;
            const std::size_t end = std::min(to, (page + 1) * kPage);
            if (page < m_pages.size() && m_pages[page]) {
                for (std::size_t r = row; r < end; ++r) {
                    std::uint64_t &place = m_pages[page][r % kPage];
                    was += place != kUnread ? 1 : 0;
                    place = kUnread;
                }
            }
            row = end;
        }
        return was;
    }
    std::size_t bytes() const
    {
        std::size_t pages = 0;
        for (const auto &page : m_pages)
            pages += page ? 1 : 0;
        return m_pages.capacity() * sizeof(m_pages[0]) + pages * kPage * sizeof(std::uint64_t);
    }

private:
    static constexpr std::size_t kPage = 4096;
    std::vector<std::unique_ptr<std::uint64_t[]>> m_pages;
    std::size_t m_size = 0;
};

} // namespace platform
