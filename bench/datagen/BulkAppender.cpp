// Chunked bulk filling of a new table through the table's byte-level edits, each chunk a commit
// of the folder like any other.
#include "bench/datagen/BulkAppender.h"

#include "platform/dbase/FolderCommit.h"

#include <filesystem>

namespace bench {

BulkAppender::BulkAppender(const std::string &path, const std::vector<platform::DbfField> &fields)
{
    platform::DbfTable::create(path, fields);
    m_table = platform::DbfTable::open(path, platform::DbfTable::Mode::ReadWrite);
    const std::filesystem::path file(path);
    // The lock belongs to the folder, not the table; a bare file name has no parent path, so the
    // current folder is used.
    m_lock = std::make_unique<platform::FolderLock>(
        file.has_parent_path() ? file.parent_path().string() : std::string("."), -1);
    m_buffer.reserve(static_cast<std::size_t>(chunkRecords) * m_table->recordLength());
}

BulkAppender::~BulkAppender()
{
    // An exception must not leave a destructor, so a caller who wants to know whether the last
    // partial chunk was written calls finish() first.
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
    m_lock->beginWrite();
    // Releases the write lock on every way out, also when a step below throws.
    struct End
    {
        platform::FolderLock &lock;
        ~End() { lock.endWrite(); }
    } end{*m_lock};
    m_table->refresh();
    std::vector<platform::FileEdit> edits;
    // New records start where the written ones end: header 97, 1000 records of 50 bytes, offset
    // 50097. recordLength is 64 bits wide, so the product does not wrap in a large table.
    edits.push_back({m_table->headerLength() + m_written * recordLength, std::move(m_buffer)});
    edits.push_back(m_table->endOfFileEdit(total));
    edits.push_back(m_table->headerEdit(total));
    platform::FolderCommit commit(*m_lock);
    // The extra byte is the end-of-file mark after the last record.
    commit.add(*m_table, std::move(edits), m_table->headerLength() + total * recordLength + 1);
    commit.apply();
    m_written = total;
    m_pending = 0;
    // The move left the buffer in an unspecified state, so it is emptied and its room reserved
    // again.
    m_buffer.clear();
    m_buffer.reserve(static_cast<std::size_t>(chunkRecords) * m_table->recordLength());
}

} // namespace bench
