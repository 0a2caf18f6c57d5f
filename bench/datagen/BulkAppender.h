// Creates a dBASE table and fills it with many records at once: records are
// encoded into a buffer and written in large chunks, the header's record count
// fixed once per chunk, instead of one locked append per record.
#pragma once

#include "platform/dbase/DbfTable.h"
#include "platform/dbase/FolderLock.h"

#include <memory>
#include <string>
#include <vector>

namespace bench {

class BulkAppender
{
public:
    BulkAppender(const std::string &path, const std::vector<platform::DbfField> &fields);
    ~BulkAppender();
    BulkAppender(const BulkAppender &) = delete;
    BulkAppender &operator=(const BulkAppender &) = delete;

    void add(const std::vector<platform::DbfValue> &values);
    // Writes what is buffered; the destructor calls it too, but errors surface only here.
    void finish();
    std::uint32_t count() const { return m_written + m_pending; }

private:
    static constexpr std::uint32_t chunkRecords = 8192;

    std::unique_ptr<platform::DbfTable> m_table;
    std::unique_ptr<platform::FolderLock> m_lock;
    std::string m_buffer;
    std::uint32_t m_written = 0;
    std::uint32_t m_pending = 0;
};

} // namespace bench
