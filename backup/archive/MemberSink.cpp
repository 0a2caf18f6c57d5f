#include "backup/archive/MemberSink.h"

#include "backup/archive/FileOps.h"
#include "platform/dbase/DbfTable.h"

#include <QDir>
#include <QStorageInfo>

#include <fcntl.h>
#include <unistd.h>

namespace backup {

namespace {

constexpr qint64 kWritebackStep = 8 << 20;

} // namespace

QString memberFileName(const QByteArray &cp1250)
{
    return QString::fromStdString(platform::cp1250ToUtf8(cp1250.toStdString()));
}

bool MemorySink::begin(const QByteArray &name, qint64 size)
{
    Member member;
    member.name = name;
    if (m_keepData)
        member.data.reserve(qMin<qint64>(size, 1 << 20));
    m_members.append(std::move(member));
    return true;
}

bool MemorySink::write(const char *data, qint64 size)
{
    if (m_keepData)
        m_members.last().data.append(data, size);
    return true;
}

void MemorySink::abandon()
{
    if (!m_members.isEmpty())
        m_members.removeLast();
}

FolderSink::FolderSink(const QString &folder, FileOps &ops) : m_folder(folder), m_ops(ops) {}

FolderSink::~FolderSink()
{
    abandon();
}

qint64 FolderSink::room() const
{
    const QStorageInfo storage(m_folder);
    return storage.isValid() ? storage.bytesAvailable() : 0;
}

bool FolderSink::begin(const QByteArray &name, qint64)
{
    m_written = 0;
    m_flushed = 0;
    m_file = std::make_unique<QFile>(QDir(m_folder).filePath(memberFileName(name)));
    if (m_file->exists() || !m_ops.open(*m_file, QIODevice::WriteOnly | QIODevice::NewOnly)) {
        m_file.reset();
        return false;
    }
    return true;
}

bool FolderSink::write(const char *data, qint64 size)
{
    if (!m_file || !m_ops.write(*m_file, data, size))
        return false;
    m_written += size;
    // Starts the disk writes as the member grows, so the sync at its end
    // waits for the last few megabytes only, not for a whole large table.
    if (m_written - m_flushed >= kWritebackStep) {
        if (!m_file->flush())
            return false;
        ::sync_file_range(m_file->handle(), m_flushed, m_written - m_flushed, SYNC_FILE_RANGE_WRITE);
        m_flushed = m_written;
    }
    return true;
}

bool FolderSink::finish()
{
    if (!m_file)
        return false;
    const bool ok = m_file->flush() && ::fsync(m_file->handle()) == 0;
    m_file->close();
    if (!ok || m_file->error() != QFileDevice::NoError) {
        m_file->remove();
        m_file.reset();
        return false;
    }
    m_file.reset();
    return true;
}

void FolderSink::abandon()
{
    if (!m_file)
        return;
    m_file->close();
    m_file->remove();
    m_file.reset();
}

} // namespace backup
