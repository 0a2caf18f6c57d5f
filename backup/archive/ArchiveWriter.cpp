/*
 * Turns a folder into one archive in two steps: a listing picks the members, checks them and fixes
 * their order, then a writer puts out the count and, for each member, a header and its deflated
 * data. The sizes taken by the listing go into the headers, so the files must not change between
 * the two steps. Output goes through FileOps, and the file version writes to a replacing device
 * that must be committed at the end. Failures come back as text beside a false result.
 */
#include "backup/archive/ArchiveWriter.h"

#include "backup/archive/FileOps.h"
#include "backup/archive/MemberDeflater.h"
#include "backup/archive/MemberName.h"
#include "platform/dbase/DbfTable.h"
#include "platform/file/ReplacingDevice.h"
#include "platform/file/Temporaries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>

namespace backup {

namespace {

// The byte order is fixed whatever the host: 258 goes out as 02 01 00 00.
bool putInt32(QIODevice &out, FileOps &ops, qint32 value)
{
    char word[4];
    qToLittleEndian(value, word);
    return ops.write(out, word, 4);
}

} // namespace

// ok is set only after the sort, so check it before using members: an early return may leave a
// partial list. A folder with nothing to archive still succeeds, with no members.
MemberList listMembers(const QString &folder)
{
    MemberList list;
    const QDir dir(folder);
    if (!dir.exists()) {
        list.error = QStringLiteral("dosarul %1 nu exista").arg(folder);
        return list;
    }
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &info : entries) {
        // Links and empty files are left out silently; they do not fail the listing.
        if (info.isSymLink() || !info.isFile() || info.size() == 0)
            continue;
        // A replaced file's temporary copy, left by a machine that stopped mid-write, is no data.
        if (platform::isReplacingTemporaryName(QFile::encodeName(info.fileName()).toStdString()))
            continue;
        bool ok = false;
        const QByteArray name =
            QByteArray::fromStdString(platform::utf8ToCp1250(info.fileName().toStdString(), &ok));
        // The data layer's own lock and journal belong to the live folder, never to a copy of it.
        if (ok && isReservedMemberName(name))
            continue;
        if (!ok || !isBareMemberName(name)) {
            list.error = QStringLiteral("numele %1 nu se poate arhiva").arg(info.fileName());
            return list;
        }
        if (info.size() > kMaxMemberSize) {
            list.error = QStringLiteral("fisierul %1 are peste 2 GB").arg(info.fileName());
            return list;
        }
        list.members.append({info.filePath(), name, info.size()});
    }
    // The directory is read unsorted, so the order is made here. Names differing only in case fall
    // back to their bytes: "A.dbf" comes before "a.dbf".
    std::sort(list.members.begin(), list.members.end(), [](const ArchiveMember &a, const ArchiveMember &b) {
        const QString left = QFileInfo(a.path).fileName();
        const QString right = QFileInfo(b.path).fileName();
        const int order = left.compare(right, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a.name < b.name;
    });
    list.ok = true;
    return list;
}

bool writeArchive(const QList<ArchiveMember> &members, QIODevice &out, FileOps &ops, const Progress &progress,
                  QString *error)
{
    qint64 total = 0;
    for (const ArchiveMember &member : members)
        total += member.size;
    if (!putInt32(out, ops, qint32(members.size()))) {
        *error = QStringLiteral("nu pot scrie arhiva");
        return false;
    }
    qint64 before = 0;
    for (const ArchiveMember &member : members) {
        const QString shown = QFileInfo(member.path).fileName();
        QFile source(member.path);
        if (!ops.open(source, QIODevice::ReadOnly)) {
            *error = QStringLiteral("nu pot citi %1").arg(shown);
            return false;
        }
        // The size told is the size read: a file that changed since the list
        // was made is caught here instead of writing a wrong header.
        if (source.size() != member.size) {
            *error = QStringLiteral("%1 s-a schimbat in timpul salvarii").arg(shown);
            return false;
        }
        // The length counts cp1250 bytes: "A.DBF" gives a header of 4 + 5 + 4 = 13 bytes before
        // its stream.
        if (!putInt32(out, ops, qint32(member.name.size())) ||
            !ops.write(out, member.name.constData(), member.name.size()) ||
            !putInt32(out, ops, qint32(member.size))) {
            *error = QStringLiteral("nu pot scrie arhiva");
            return false;
        }
        // The deflater returns a single bool; this flag tells a refused write from a failed read.
        bool writeFailed = false;
        const bool ok = deflateMember(
            source, member.size,
            [&](const char *data, qint64 size) {
                writeFailed = !ops.write(out, data, size);
                return !writeFailed;
            },
            [&](qint64 done) {
                // Progress counts uncompressed bytes over all members: with sizes 100 and 300, 50
                // bytes into the second reports 150 of 400.
                if (progress)
                    progress(before + done, total);
            });
        if (!ok) {
            *error = writeFailed ? QStringLiteral("nu pot scrie arhiva")
                                 : QStringLiteral("nu pot citi %1").arg(shown);
            return false;
        }
        before += member.size;
    }
    return true;
}

void removeAbandonedArchives(const QString &path)
{
    const QFileInfo target(path);
    platform::removeStaleTemporaries(QFile::encodeName(target.absolutePath()).toStdString(),
                                     platform::replacingTemporaryOf(QFile::encodeName(target.fileName()).toStdString()));
}

bool writeArchiveFile(const QList<ArchiveMember> &members, const QString &path, FileOps &ops,
                      const Progress &progress, QString *error)
{
    // Done before the device opens, so the sweep cannot meet this run's own temporary.
    removeAbandonedArchives(path);
    platform::ReplacingDevice file(path);
    if (!ops.open(file, QIODevice::WriteOnly)) {
        *error = file.error().isEmpty()
                     ? QStringLiteral("Fisierul ") + path + QStringLiteral(" nu a putut fi scris")
                     : file.error();
        return false;
    }
    if (!writeArchive(members, file, ops, progress, error)) {
        // A write the disk refused says so, naming the archive, rather than the bare step.
        if (!file.error().isEmpty())
            *error = file.error();
        file.close();
        return false;
    }
    // Success is reported only once the commit has gone through; a failed write returns earlier
    // without reaching it.
    if (!ops.commit(file)) {
        *error = file.error().isEmpty()
                     ? QStringLiteral("Fisierul ") + path + QStringLiteral(" nu a putut fi scris")
                     : file.error();
        return false;
    }
    return true;
}

} // namespace backup
