// ixoarchive: the backup archive from the command line, through the same
// reader and writer as the program.
//   ixoarchive --list FILE             every member checked, then "name<TAB>size" of those
//                                      read whole (exit 1 when one is damaged)
//   ixoarchive --create FOLDER FILE    the archive the save writes of FOLDER
//   ixoarchive --extract FILE FOLDER   the members into FOLDER, only when all read, in one swap
#include "backup/archive/ArchiveReader.h"
#include "backup/archive/ArchiveWriter.h"
#include "backup/archive/ByteSource.h"
#include "backup/archive/CarryOver.h"
#include "backup/archive/FileOps.h"
#include "backup/archive/MemberSink.h"
#include "backup/archive/ScratchCopy.h"
#include "platform/system/FolderSwap.h"
#include "platform/system/FolderTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

using namespace backup;

namespace {

int fail(const QString &text)
{
    std::fprintf(stderr, "ixoarchive: %s\n", text.toLocal8Bit().constData());
    return 1;
}

void reportTrailing(const ReadResult &result)
{
    if (result.trailingBytes > 0)
        std::fprintf(stderr, "ixoarchive: %lld octeti dupa ultimul membru\n",
                     static_cast<long long>(result.trailingBytes));
}

int list(const QString &file)
{
    FileSource source(file);
    if (!source.open(FileOps::system()))
        return fail(QStringLiteral("nu pot deschide %1").arg(file));
    MemorySink sink(false);
    const ReadResult result = readArchive(source, sink);
    // The members read whole are listed even when others are damaged.
    for (const ArchiveMemberInfo &member : result.members)
        std::printf("%s\t%lld\n", memberFileName(member.name).toUtf8().constData(),
                    static_cast<long long>(member.size));
    if (!result.ok)
        return fail(result.error);
    reportTrailing(result);
    return 0;
}

int create(const QString &folder, const QString &file)
{
    // An extract into FOLDER killed half way is settled before FOLDER is read.
    platform::recoverFolderSwap(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    const std::unique_ptr<ScratchFolder> scratch =
        makeScratchFolder(QFileInfo(file).absolutePath(), QStringLiteral("KWZ"));
    if (!scratch)
        return fail(QStringLiteral("nu pot crea un dosar de lucru langa %1").arg(file));
    QString error;
    if (!copyDataToScratch(folder, scratch->path(), FileOps::system(), {}, &error, false))
        return fail(error);
    const MemberList members = listMembers(scratch->path());
    if (!members.ok)
        return fail(members.error);
    if (!writeArchiveFile(members.members, file, FileOps::system(), {}, &error))
        return fail(error);
    return 0;
}

// The archive is read into a folder beside FOLDER, which takes FOLDER's place whole only once
// every member is in it: a failure at any step leaves FOLDER as it was.
int extract(const QString &file, const QString &folderGiven)
{
    const QString folder = QDir::cleanPath(QFileInfo(folderGiven).absoluteFilePath());
    const QString parent = QFileInfo(folder).absolutePath();
    if (!QDir().mkpath(parent))
        return fail(QStringLiteral("nu pot crea %1").arg(parent));
    // A run killed half way before this one left its folders beside FOLDER.
    platform::recoverFolderSwap(folder);
    FileSource source(file);
    if (!source.open(FileOps::system()))
        return fail(QStringLiteral("nu pot deschide %1").arg(file));
    platform::SwapStaging staging(folder);
    if (!staging.isValid())
        return fail(QStringLiteral("nu pot scrie langa %1").arg(folder));
    ReadResult result;
    {
        FolderSink sink(staging.path(), FileOps::system());
        result = readArchive(source, sink);
    }
    if (!result.ok)
        return fail(result.error);
    QString error;
    // The folder's entries that the archive does not carry go into the new folder too.
    if (QFileInfo(folder).isDir() && !carryOver(folder, staging.path(), result.members, Carry::Everything, &error))
        return fail(error);
    if (!syncPath(staging.path()))
        return fail(QStringLiteral("nu pot scrie pe disc %1").arg(staging.path()));
    platform::SwappedOut previous;
    if (!platform::swapFolderIn(staging.path(), folder, &previous, &error))
        return fail(error);
    staging.keep();
    // The previous content is no longer wanted; a failure here leaves it to the next run.
    if (!previous.path.isEmpty())
        platform::keepSwappedOut(previous.path, {});
    reportTrailing(result);
    return 0;
}

int usage()
{
    std::fprintf(stderr,
                 "folosire: ixoarchive --list FISIER | --create DOSAR FISIER | --extract FISIER DOSAR\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QLatin1String("--list"))
        return list(args[1]);
    if (args.size() == 3 && args[0] == QLatin1String("--create"))
        return create(args[1], args[2]);
    if (args.size() == 3 && args[0] == QLatin1String("--extract"))
        return extract(args[1], args[2]);
    return usage();
}
