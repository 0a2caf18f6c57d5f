// Incoming stream bookkeeping.
#include "backup/remote/IncomingStream.h"

namespace backup::remote {

// A size of 0 leaves the stream closed, yet isComplete() is true at once.
void IncomingStream::start(qint64 size, const QString &info)
{
    m_open = size > 0;
    m_expected = size;
    m_received = 0;
    m_info = info;
}

void IncomingStream::reset()
{
    m_open = false;
    m_expected = 0;
    m_received = 0;
    m_info.clear();
}

// The caller checks room() first; the assertion is absent from release builds. Of 100 bytes,
// blocks of 60 and 40 return false, then true.
bool IncomingStream::addBlock(qint64 size)
{
    Q_ASSERT(m_open && size >= 0 && size <= room());
    m_received += size;
    if (m_received < m_expected)
        return false;
    m_open = false;
    return true;
}

} // namespace backup::remote
