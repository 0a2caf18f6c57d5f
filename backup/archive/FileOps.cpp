/*
 * Runs opens, writes, copies, renames and deletes behind one call counter, so that a fault
 * callback can fail a chosen call. A move is built from the other operations, and each of them
 * counts itself, so a move across volumes uses up several call numbers. Single files are copied
 * through a replacing device that takes the target's place at commit, while folders are copied as
 * trees and then compared by size and file count.
 */
#include "backup/archive/FileOps.h"

#include "platform/file/ReplacingDevice.h"
#include "platform/system/FolderTree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace backup {

namespace {

// Total size of the regular files of a tree: the cheap check that a copy
// across volumes is complete before the original goes.
qint64 treeBytes(const QString &folder, int *files)
{
    qint64 total = 0;
    *files = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
        ++*files;
    }
    return total;
}

} // namespace

FileOps &FileOps::system()
{
    // One instance for the whole process, so its call count runs on across its callers.
    static FileOps ops;
    return ops;
}

bool FileOps::failsNow(FileOp op)
{
    // Counted before the test, so the first call is number 1, and counted even when no fault is
    // set.
    ++m_calls;
    return fault && fault(op, m_calls);
}

bool FileOps::open(QIODevice &file, QIODevice::OpenMode mode)
{
    if (failsNow(FileOp::Open))
        return false;
    return file.open(mode);
}

bool FileOps::write(QIODevice &device, const char *data, qint64 size)
{
    if (failsNow(FileOp::Write))
        return false;
    // A short write is a failure too.
    return device.write(data, size) == size;
}

bool FileOps::copyFile(const QString &from, const QString &to, bool sync,
                       const std::function<void(qint64 copied)> &step, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (failsNow(FileOp::Copy))
        return fail(QStringLiteral("Fisierul ") + to + QStringLiteral(" nu a putut fi scris"));
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Fisierul ") + from + QStringLiteral(" nu poate fi citit"));
    platform::ReplacingFile::Options options;
    if (!sync)
        options.durability = platform::ReplacingFile::Durability::Scratch;
    platform::ReplacingDevice target(to, options);
    if (!target.open(QIODevice::WriteOnly))
        return fail(target.error());
    // The buffer is 1 MiB: a file of 2.5 MiB is normally read in three pieces, with step called at
    // 1, 2 and 2.5 MiB, and a fourth read returns 0 and ends the loop.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    qint64 copied = 0;
    for (;;) {
        const qint64 got = source.read(buffer.data(), buffer.size());
        if (got < 0)
            return fail(QStringLiteral("Fisierul ") + from + QStringLiteral(" nu poate fi citit"));
        if (got == 0)
            break;
        if (target.write(buffer.constData(), got) != got)
            return fail(target.error());
        copied += got;
        if (step)
            step(copied);
    }
    // This must come before the commit, so that a copy whose length differs from the source never
    // replaces the target.
    if (copied != source.size())
        return fail(QStringLiteral("Fisierul ") + from + QStringLiteral(" s-a schimbat in timpul copierii"));
    if (!target.commit())
        return fail(target.error());
    return true;
}

bool FileOps::commit(platform::ReplacingDevice &file)
{
    if (failsNow(FileOp::Rename)) {
        file.close();
        return false;
    }
    return file.commit();
}

RenameResult FileOps::rename(const QString &from, const QString &to)
{
    if (failsNow(FileOp::Rename))
        return RenameResult::Failed;
    // Tested after the fault, so a call told to fail answers Failed even when crossVolume is set.
    if (crossVolume)
        return RenameResult::OtherVolume;
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return RenameResult::Done;
    // EXDEV is the one error that lets move() go on to a copy; any other leaves both paths alone.
    return errno == EXDEV ? RenameResult::OtherVolume : RenameResult::Failed;
}

bool FileOps::remove(const QString &path)
{
    if (failsNow(FileOp::Remove))
        return false;
    const QFileInfo info(path);
    // A link to a folder goes to QFile::remove, which deletes the link and not the folder behind
    // it.
    if (info.isDir() && !info.isSymLink())
        return platform::DeleteFolderTree(path);
    return QFile::remove(path);
}

bool FileOps::move(const QString &from, const QString &to)
{
    switch (rename(from, to)) {
    case RenameResult::Done: return true;
    case RenameResult::Failed: return false;
    case RenameResult::OtherVolume: break;
    }
    const QFileInfo info(from);
    if (!info.isDir() || info.isSymLink()) {
        if (!copyFile(from, to))
            return false;
        // If the original cannot be deleted, the new copy is taken away again, so a failed move
        // does not leave the file in both places.
        if (!remove(from)) {
            QFile::remove(to);
            return false;
        }
        return true;
    }
    // The tree copy below does not pass through copyFile, so its fault is asked for here.
    if (failsNow(FileOp::Copy))
        return false;
    int fromFiles = 0;
    int toFiles = 0;
    // Both bytes and files are compared: files of 10, 20 and 0 bytes give 30 and 3, and a copy
    // that lost the empty one would still add up to 30.
    const qint64 fromBytes = treeBytes(from, &fromFiles);
    if (QFileInfo::exists(to) || !platform::copyFolderTree(from, to) ||
        treeBytes(to, &toFiles) != fromBytes || toFiles != fromFiles) {
        if (QFileInfo(to).isDir())
            platform::DeleteFolderTree(to);
        return false;
    }
    if (!remove(from)) {
        // Some of the original may be gone already: the copy is now the only whole one, so put it
        // back in the original's place before answering.
        if (QFileInfo::exists(from))
            platform::DeleteFolderTree(from);
        // The copy at `to` is deleted only once the copy back has succeeded; otherwise it stays,
        // although the move answers false.
        if (platform::copyFolderTree(to, from))
            platform::DeleteFolderTree(to);
        return false;
    }
    return true;
}

bool syncPath(const QString &path)
{
    // Read-only, because a folder cannot be opened for writing and this has to serve files and
    // folders alike.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Some file systems refuse fsync on a folder; their entries reach the disk on their own terms.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

} // namespace backup
