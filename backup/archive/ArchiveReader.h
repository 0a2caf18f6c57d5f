// Reads a .ixo archive member by member into a sink, checking every header
// value, every name and every zlib stream before the next member is trusted.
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
    bool ok = false;
    // Why the read failed, naming the member: for logs and the developer tool.
    QString error;
    // The members read completely, in archive order.
    QList<ArchiveMemberInfo> members;
    // Bytes after the last member: reported, not a failure.
    qint64 trailingBytes = 0;
};

// Stops at the first failed member: after a bad stream the next header is
// unknown. A count of 0 or below reads nothing and fails.
ReadResult readArchive(ByteSource &source, MemberSink &sink, const ReadOptions &options = {});

} // namespace backup
