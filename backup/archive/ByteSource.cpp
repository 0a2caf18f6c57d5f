/*
 * Gives one read, size and seek interface over bytes held in memory or a file opened through
 * FileOps.
 */
#include "backup/archive/ByteSource.h"

#include "backup/archive/FileOps.h"

#include <cstring>

namespace backup {

qint64 MemorySource::read(char *data, qint64 max)
{
    const qint64 n = qMin(max, m_bytes.size() - m_pos);
    if (n > 0)
        std::memcpy(data, m_bytes.constData() + m_pos, size_t(n));
    m_pos += qMax<qint64>(n, 0);
    return qMax<qint64>(n, 0);
}

bool MemorySource::seek(qint64 position)
{
    // The end itself is a valid position: after a seek to size() the next read returns 0.
    if (position < 0 || position > m_bytes.size())
        return false;
    m_pos = position;
    return true;
}

bool FileSource::open(FileOps &ops)
{
    if (!ops.open(m_file, QIODevice::ReadOnly))
        return false;
    // Taken once here: size() and the bound in seek() both rest on it.
    m_size = m_file.size();
    return true;
}

qint64 FileSource::read(char *data, qint64 max)
{
    return m_file.read(data, max);
}

bool FileSource::seek(qint64 position)
{
    return position >= 0 && position <= m_size && m_file.seek(position);
}

} // namespace backup
