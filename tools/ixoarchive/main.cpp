// ixoarchive: the backup archive from the command line, through the same
// reader and writer as the program.
//   ixoarchive --list FILE             every member checked, then "name<TAB>size"
//   ixoarchive --create FOLDER FILE    the archive the save writes of FOLDER
//   ixoarchive --extract FILE FOLDER   the members into FOLDER, only when all read
#include "backup/archive/ArchiveReader.h"
#include "backup/archive/ArchiveWriter.h"
#include "backup/archive/ByteSource.h"
#include "backup/archive/FileOps.h"
#include "backup/archive/MemberSink.h"
#include "backup/archive/ScratchCopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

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
    if (!result.ok)
        return fail(result.error);
    reportTrailing(result);
    for (const ArchiveMemberInfo &member : result.members)
        std::printf("%s\t%lld\n", memberFileName(member.name).toUtf8().constData(),
                    static_cast<long long>(member.size));
    return 0;
}

int create(const QString &folder, const QString &file)
{
    const std::unique_ptr<QTemporaryDir> scratch =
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

int extract(const QString &file, const QString &folder)
{
    const bool existed = QFileInfo::exists(folder);
    if (!existed && !QDir().mkpath(folder))
        return fail(QStringLiteral("nu pot crea %1").arg(folder));
    auto undo = [&](const QString &text) {
        if (!existed)
            QDir().rmdir(folder);
        return fail(text);
    };
    FileSource source(file);
    if (!source.open(FileOps::system()))
        return undo(QStringLiteral("nu pot deschide %1").arg(file));
    ReadResult result;
    QString error;
    {
        // The scratch folder goes before FOLDER is judged empty again.
        const std::unique_ptr<QTemporaryDir> scratch = makeScratchFolder(folder, QStringLiteral("KWX"));
        if (!scratch) {
            error = QStringLiteral("nu pot scrie in %1").arg(folder);
        } else {
            FolderSink sink(scratch->path(), FileOps::system());
            result = readArchive(source, sink);
            if (!result.ok)
                error = result.error;
            for (int i = 0; result.ok && i < result.members.size(); ++i) {
                const QString name = memberFileName(result.members[i].name);
                if (!FileOps::system().move(QDir(scratch->path()).filePath(name),
                                            QDir(folder).filePath(name)))
                    return fail(QStringLiteral("nu pot muta %1 in %2").arg(name, folder));
            }
        }
    }
    if (!error.isEmpty())
        return undo(error);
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
