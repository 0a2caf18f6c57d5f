/*
 * Takes in members one at a time, as entries of a list in memory or as files in a folder. A member
 * runs from begin through any number of writes to finish, which keeps it, or abandon, which drops
 * it. The folder sink holds one device for the member in progress, and without it write and finish
 * answer false.
 */
#include "backup/archive/MemberSink.h"

#include "backup/archive/FileOps.h"
#include "platform/dbase/DbfTable.h"
#include "platform/file/ReplacingDevice.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace backup {

QString memberFileName(const QByteArray &cp1250)
{
    return QString::fromStdString(platform::cp1250ToUtf8(cp1250.toStdString()));
}

bool MemorySink::begin(const QByteArray &name, qint64 size)
{
    Member member;
    member.name = name;
    // The size is only a hint here: at most 1 MiB is reserved ahead, and append grows the data
    // beyond that.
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
    // The last entry is taken to be the member in progress, so a call after finish() would remove
    // a completed one.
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
    // A volume that cannot be identified counts as having no room.
    return storage.isValid() ? storage.bytesAvailable() : 0;
}

bool FolderSink::begin(const QByteArray &name, qint64)
{
    const QString path = QDir(m_folder).filePath(memberFileName(name));
    m_file = std::make_unique<platform::ReplacingDevice>(
        path, platform::ReplacingFile::Options{platform::ReplacingFile::Access::Shared,
                                               platform::ReplacingFile::Existing::Keep});
    if (QFileInfo::exists(path) || !m_ops.open(*m_file, QIODevice::WriteOnly)) {
        m_file.reset();
        return false;
    }
    return true;
}

bool FolderSink::write(const char *data, qint64 size)
{
    return m_file && m_ops.write(*m_file, data, size);
}

bool FolderSink::finish()
{
    if (!m_file)
        return false;
    const bool ok = m_file->commit();
    // Released whether or not the commit worked, so a second finish() answers false.
    m_file.reset();
    return ok;
}

void FolderSink::abandon()
{
    m_file.reset(); // an uncommitted member is dropped with its temporary file
}

} // namespace backup
