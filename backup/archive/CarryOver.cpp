/*
 * Fills a staging folder with the entries that an archive's members will not replace. The members'
 * names are turned into file names first, then the folder is listed, hidden and system entries
 * included, and each entry left over is carried according to its type and the chosen mode. The
 * first failure ends the run, and what was carried before it stays in staging.
 */
#include "backup/archive/CarryOver.h"

#include "backup/archive/FileOps.h"
#include "backup/archive/MemberSink.h"
#include "platform/file/ReplacingDevice.h"
#include "platform/system/FolderTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <unistd.h>

namespace backup {

namespace {

bool carryEntry(const QFileInfo &entry, const QString &to, Carry what)
{
    // Links are tested first because isDir() follows a link, and a linked folder would be copied
    // as a tree.
    if (entry.isSymLink())
        return what == Carry::FoldersAndEmpties || QFile::link(entry.symLinkTarget(), to);
    if (entry.isDir())
        return platform::copyFolderTree(entry.filePath(), to);
    if (what == Carry::FoldersAndEmpties)
        return entry.size() != 0 || platform::replaceFile(to, QByteArrayView(), nullptr,
                                                          {platform::ReplacingFile::Access::Shared,
                                                           platform::ReplacingFile::Existing::Keep});
    // A hard link shares the content without copying it but cannot cross file systems, hence the
    // copy as fallback.
    return ::link(QFile::encodeName(entry.filePath()).constData(), QFile::encodeName(to).constData()) == 0 ||
           FileOps::system().copyFile(entry.filePath(), to);
}

} // namespace

bool carryOver(const QString &folder, const QString &staging, const QList<ArchiveMemberInfo> &members,
               Carry what, QString *error)
{
    QSet<QString> replaced;
    for (const ArchiveMemberInfo &member : members)
        replaced.insert(memberFileName(member.name));
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (replaced.contains(entry.fileName()))
            continue;
        if (!carryEntry(entry, QDir(staging).filePath(entry.fileName()), what)) {
            if (error)
                *error = QStringLiteral("nu pot pastra %1").arg(entry.filePath());
            return false;
        }
    }
    return true;
}

} // namespace backup
