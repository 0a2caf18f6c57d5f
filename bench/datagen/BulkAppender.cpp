// Chunked bulk filling of a new table through the table's byte-level edits.
#include "bench/datagen/BulkAppender.h"

namespace bench {

BulkAppender::BulkAppender(const std::string &path, const std::vector<platform::DbfField> &fields)
{
    platform::DbfTable::create(path, fields);
    m_table = platform::DbfTable::open(path, platform::DbfTable::Mode::ReadWrite);
    m_buffer.reserve(static_cast<std::size_t>(chunkRecords) * m_table->recordLength());
}

BulkAppender::~BulkAppender()
{
    try {
        finish();
    } catch (...) {
        // finish() was the place to see the error.
    }
}

void BulkAppender::add(const std::vector<platform::DbfValue> &values)
{
    m_buffer += m_table->encodeRecord(values);
    if (++m_pending == chunkRecords)
        finish();
}

void BulkAppender::finish()
{
    if (m_pending == 0)
        return;
    const std::uint32_t total = m_written + m_pending;
    const std::uint64_t recordLength = static_cast<std::uint64_t>(m_table->recordLength());
    std::vector<platform::FileEdit> edits;
    edits.push_back({m_table->headerLength() + m_written * recordLength, std::move(m_buffer)});
    edits.push_back(m_table->endOfFileEdit(total));
    edits.push_back(m_table->headerEdit(total));
    m_table->applyEdits(edits, m_table->headerLength() + total * recordLength + 1);
    m_written = total;
    m_pending = 0;
    m_buffer.clear();
    m_buffer.reserve(static_cast<std::size_t>(chunkRecords) * m_table->recordLength());
}

} // namespace bench
