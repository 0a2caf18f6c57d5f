// Reads a .ixo archive member by member into a sink, checking every header
// value, every name and every zlib stream.
#pragma once

#include "backup/archive/ArchiveFormat.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace backup {

class ByteSource;
class MemberSink;

struct ReadOptions
{
    // The running total of declared sizes may not pass this.
    qint64 cap = kDefaultUnpackCap;
    Progress progress;
};

struct ArchiveMemberInfo
{
    QByteArray name; // cp1250, as stored
    qint64 size = 0;
};

struct ReadResult
{
    // Every member read whole.
    bool ok = false;
    // Why the read failed, naming each damaged member ("; " between them):
    // for logs and the developer tool.
    QString error;
    // The members read completely, in archive order; with a damaged member,
    // those found after it too.
    QList<ArchiveMemberInfo> members;
    // Bytes after the last member: reported, not a failure.
    qint64 trailingBytes = 0;
};

// A damaged member (a header or stream that does not read, or data of another
// size than declared) is dropped and reading goes on: since the compressed
// length is not stored, the next member is looked for from where the damaged
// one began, and taken only when its whole stream checks. A member that
// cannot be written, an unreadable archive, a name the database keeps for
// itself or a name twice, and the limits stop the read. A count of 0 or below
// reads nothing and fails.
ReadResult readArchive(ByteSource &source, MemberSink &sink, const ReadOptions &options = {});

} // namespace backup
