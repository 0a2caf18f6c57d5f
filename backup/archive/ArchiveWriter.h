// Writes a .ixo archive from the files of a folder (the scratch copy).
#pragma once

#include "backup/archive/ArchiveFormat.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

namespace backup {

class FileOps;

struct ArchiveMember
{
    QString path;
    QByteArray name; // cp1250
    qint64 size = 0;
};

struct MemberList
{
    bool ok = false;
    QString error; // names the file that cannot be archived
    QList<ArchiveMember> members;
};

// The non-empty regular top-level files of `folder` (no links, no subfolders),
// in name order without regard to case, as a Windows listing gives them. A
// name cp1250 cannot hold, one over 255 bytes, or a file of 2 GiB or more
// fails the list: it is never skipped.
MemberList listMembers(const QString &folder);

// Writes the whole archive to `out`; false on any read or write error.
bool writeArchive(const QList<ArchiveMember> &members, QIODevice &out, FileOps &ops, const Progress &progress,
                  QString *error);

// Removes the half-written archives of `path` that killed saves left beside it (the next
// save into that place does it first).
void removeAbandonedArchives(const QString &path);

// Writes the archive through the checked writer (platform::ReplacingFile): the
// file at `path` is replaced only by a complete archive on disk, and left as it
// was on any failure, with *error naming the file and the cause.
bool writeArchiveFile(const QList<ArchiveMember> &members, const QString &path, FileOps &ops,
                      const Progress &progress, QString *error);

} // namespace backup
