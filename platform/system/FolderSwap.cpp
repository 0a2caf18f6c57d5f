// Folder swaps by rename, each rename made durable before the next step, and the
// recovery that finishes or undoes a swap its process did not live to end.
#include "platform/system/FolderSwap.h"

#include "platform/system/FolderTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// How long a start waits for another process's swap in progress to end.
constexpr std::chrono::seconds kLiveSwapWait{10};

QString cleanTarget(const QString &target)
{
    return QDir::cleanPath(QFileInfo(target).absoluteFilePath());
}

QString parentOf(const QString &path)
{
    return QFileInfo(cleanTarget(path)).absolutePath();
}

int systemRename(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return 0;
    return errno == 0 ? EIO : errno;
}

bool systemSync(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A file system that cannot sync a folder (EINVAL) carries its entries on its own terms.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

struct Steps
{
    explicit Steps(const SwapSteps &given)
        : rename(given.rename ? given.rename : systemRename), sync(given.sync ? given.sync : systemSync)
    {
    }
    std::function<int(const QString &, const QString &)> rename;
    std::function<bool(const QString &)> sync;
};

// A fresh empty folder prefix + "-XXXXXX" in `parent`; empty when none could be made.
QString makeUnique(const QString &parent, const QString &prefix)
{
    QByteArray pattern = QFile::encodeName(QDir(parent).filePath(prefix + QStringLiteral("-XXXXXX")));
    if (!::mkdtemp(pattern.data()))
        return {};
    return QFile::decodeName(pattern);
}

QStringList entriesOf(const QString &parent, const QString &prefix)
{
    const TemporaryName matches = scratchFolderOf(QFile::encodeName(prefix).toStdString());
    QStringList found;
    for (const QString &name : QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString path = QDir(parent).filePath(name);
        if (matches(QFile::encodeName(name).toStdString()) && !QFileInfo(path).isSymLink())
            found.append(path);
    }
    return found;
}

std::int64_t changedAt(const QString &path)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_ctim.tv_sec;
}

bool heldByLiveProcess(const QString &path)
{
    return claimState(QFile::encodeName(path).toStdString()) == ClaimState::Held;
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// "<name>-KWD" for the previous content of an aside the swap does not keep: it
// carries the target's name before "-KWA".
QString discardPrefix(const QString &swappedOut)
{
    QString name = QFileInfo(swappedOut).fileName();
    const int mark = name.lastIndexOf(QStringLiteral("-KWA-"));
    if (mark >= 0)
        name.truncate(mark);
    return name + QStringLiteral("-KWD");
}

} // namespace

QString swapStagingPrefix(const QString &target)
{
    return QFileInfo(cleanTarget(target)).fileName() + QStringLiteral("-KWY");
}

QString swapAsidePrefix(const QString &target)
{
    return QFileInfo(cleanTarget(target)).fileName() + QStringLiteral("-KWA");
}

SwapStaging::SwapStaging(const QString &target)
{
    const QString parent = parentOf(target);
    removeStaleScratchFolders(parent, swapStagingPrefix(target));
    for (int attempt = 0; attempt < 3 && m_path.isEmpty(); ++attempt) {
        m_path = makeUnique(parent, swapStagingPrefix(target));
        if (m_path.isEmpty())
            return;
        m_claim = TemporaryClaim(QFile::encodeName(m_path).toStdString());
        if (!m_claim.held(QFile::encodeName(m_path).toStdString()))
            m_path.clear();
    }
}

SwapStaging::~SwapStaging()
{
    m_claim.release();
    if (!m_path.isEmpty())
        DeleteFolderTree(m_path);
}

bool swapFolderIn(const QString &staging, const QString &targetGiven, SwappedOut *out, QString *error,
                  const SwapSteps &given)
{
    const Steps steps(given);
    const QString target = cleanTarget(targetGiven);
    const QString parent = parentOf(target);
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString cannot = QStringLiteral("Dosarul ") + shown(target) + QStringLiteral(" nu poate fi inlocuit");
    out->path.clear();
    out->claim.release();

    const QFileInfo existing(target);
    // The new folder opens to the same people as the one it replaces.
    QFile::setPermissions(staging, existing.exists() ? existing.permissions()
                                                     : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                           QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                           QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                           QFileDevice::ExeOther);
    if (!existing.exists() && !existing.isSymLink()) {
        if (steps.rename(staging, target) != 0)
            return fail(cannot);
        if (!steps.sync(parent)) {
            steps.rename(target, staging);
            steps.sync(parent);
            return fail(cannot + QStringLiteral(" (scrierea pe disc a esuat)"));
        }
        return true;
    }
    if (!existing.isDir() || existing.isSymLink())
        return fail(cannot + QStringLiteral(" (nu este un dosar)"));

    // The previous content stays claimed, under its new name too, until the caller is done with it.
    out->claim = TemporaryClaim(QFile::encodeName(target).toStdString());
    const QString aside = makeUnique(parent, swapAsidePrefix(target));
    if (aside.isEmpty())
        return fail(cannot);
    if (steps.rename(target, aside) != 0) {
        QDir().rmdir(aside);
        out->claim.release();
        return fail(cannot);
    }
    const auto putBack = [&]() {
        steps.rename(aside, target);
        steps.sync(parent);
        out->claim.release();
    };
    if (!steps.sync(parent)) {
        putBack();
        return fail(cannot + QStringLiteral(" (scrierea pe disc a esuat)"));
    }
    if (steps.rename(staging, target) != 0) {
        putBack();
        return fail(cannot);
    }
    if (!steps.sync(parent)) {
        steps.rename(target, staging);
        putBack();
        return fail(cannot + QStringLiteral(" (scrierea pe disc a esuat)"));
    }
    out->path = aside;
    return true;
}

bool keepSwappedOut(const QString &swappedOut, const QString &keepGiven, const SwapSteps &given)
{
    const Steps steps(given);
    if (keepGiven.isEmpty()) {
        // Out of the way under a name of its own first: a deletion that stops half way leaves
        // no part of it to be taken for content to keep.
        const QString parent = parentOf(swappedOut);
        const QString doomed = makeUnique(parent, discardPrefix(swappedOut));
        if (doomed.isEmpty() || steps.rename(swappedOut, doomed) != 0) {
            QDir().rmdir(doomed);
            return false;
        }
        steps.sync(parent);
        return DeleteFolderTree(doomed);
    }
    const QString keep = cleanTarget(keepGiven);
    const QString keepParent = parentOf(keep);
    if (!QDir().mkpath(keepParent))
        return false;
    // The copy kept before goes only once this one stands in its place.
    QString previous;
    if (QFileInfo::exists(keep) || QFileInfo(keep).isSymLink()) {
        previous = makeUnique(keepParent, QFileInfo(keep).fileName() + QStringLiteral("-KWV"));
        if (previous.isEmpty())
            return false;
        if (steps.rename(keep, previous) != 0) {
            QDir().rmdir(previous);
            return false;
        }
    }
    const auto putBackPrevious = [&]() {
        if (!previous.isEmpty())
            steps.rename(previous, keep);
        steps.sync(keepParent);
        return false;
    };
    const int renamed = steps.rename(swappedOut, keep);
    if (renamed == EXDEV) {
        // On another file system: a copy (each file of it forced to disk) takes the place, and the
        // content set aside goes only once the copy stands.
        if (!copyFolderTree(swappedOut, keep) || !steps.sync(keepParent)) {
            DeleteFolderTree(keep);
            return putBackPrevious();
        }
        keepSwappedOut(swappedOut, {}, given);
    } else if (renamed != 0) {
        return putBackPrevious();
    } else if (!steps.sync(keepParent) || !steps.sync(parentOf(swappedOut))) {
        // Not confirmed on the disk: back where it was, so that the swap can still be undone.
        steps.rename(keep, swappedOut);
        steps.sync(parentOf(swappedOut));
        return putBackPrevious();
    }
    if (!previous.isEmpty())
        DeleteFolderTree(previous);
    return true;
}

bool swapBack(const QString &targetGiven, SwappedOut *previous, const SwapSteps &given)
{
    const Steps steps(given);
    const QString target = cleanTarget(targetGiven);
    const QString parent = parentOf(target);
    if (previous->path.isEmpty() || !QFileInfo(previous->path).isDir())
        return false;
    // The new content leaves under a name that marks it for deletion, so that a recovery after a
    // kill in between puts the previous content back and never keeps the new one.
    const QString doomed = makeUnique(parent, QFileInfo(target).fileName() + QStringLiteral("-KWD"));
    if (doomed.isEmpty())
        return false;
    if (steps.rename(target, doomed) != 0) {
        QDir().rmdir(doomed);
        return false;
    }
    steps.sync(parent);
    if (steps.rename(previous->path, target) != 0) {
        steps.rename(doomed, target);
        steps.sync(parent);
        return false;
    }
    steps.sync(parent);
    previous->path.clear();
    previous->claim.release();
    DeleteFolderTree(doomed);
    return true;
}

bool replaceFolder(const QString &staging, const QString &target, const QString &keep, QString *error,
                   const SwapSteps &steps)
{
    SwappedOut previous;
    if (!swapFolderIn(staging, target, &previous, error, steps))
        return false;
    if (previous.path.isEmpty() || keepSwappedOut(previous.path, keep, steps))
        return true;
    // Without its previous content kept, the replacement is undone. Should even that fail, the
    // new content stands, and the next recovery moves the previous content to `keep`.
    if (!swapBack(target, &previous, steps))
        return true;
    if (error)
        *error = QStringLiteral("Datele vechi nu pot fi mutate in ") + shown(cleanTarget(keep));
    return false;
}

QStringList recoverFolderSwap(const QString &targetGiven, const QString &keep)
{
    const QString target = cleanTarget(targetGiven);
    const QString parent = parentOf(target);
    QStringList log;
    if (!QFileInfo(parent).isDir())
        return log;
    const QString asidePrefix = swapAsidePrefix(target);
    const QString name = QFileInfo(target).fileName();

    // A folder made anew, empty, in the place of one a killed swap had set aside (a start makes
    // its data folder when it finds none) is no content: what was set aside goes back there.
    const QFileInfo existing(target);
    if (existing.isDir() && !existing.isSymLink() &&
        QDir(target).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QStringList asides = entriesOf(parent, asidePrefix);
        if (std::any_of(asides.begin(), asides.end(),
                        [](const QString &aside) { return !heldByLiveProcess(aside); }))
            QDir().rmdir(target);
    }

    if (!QFileInfo::exists(target)) {
        // Another process may be between its two renames: its previous content is claimed.
        const auto until = std::chrono::steady_clock::now() + kLiveSwapWait;
        QStringList asides = entriesOf(parent, asidePrefix);
        while (std::any_of(asides.begin(), asides.end(), heldByLiveProcess) &&
               std::chrono::steady_clock::now() < until && !QFileInfo::exists(target)) {
            QThread::msleep(50);
            asides = entriesOf(parent, asidePrefix);
        }
        if (!QFileInfo::exists(target)) {
            asides.erase(std::remove_if(asides.begin(), asides.end(), heldByLiveProcess), asides.end());
            // The latest set aside is the content the folder had last.
            std::sort(asides.begin(), asides.end(),
                      [](const QString &a, const QString &b) { return changedAt(a) > changedAt(b); });
            if (!asides.isEmpty() && systemRename(asides.first(), target) == 0) {
                systemSync(parent);
                log.append(QStringLiteral("Inlocuire neterminata a dosarului ") + name +
                           QStringLiteral(": continutul de dinainte pus la loc"));
            } else if (asides.isEmpty() && !keep.isEmpty() && QFileInfo(keep).isDir()) {
                SwapStaging staging(target);
                SwappedOut none;
                if (staging.isValid() && copyFolderTree(keep, staging.path()) &&
                    swapFolderIn(staging.path(), target, &none, nullptr)) {
                    staging.keep();
                    log.append(QStringLiteral("Dosarul ") + name + QStringLiteral(" lipsea: refacut din ") +
                               QFileInfo(keep).fileName());
                }
            }
        }
    }

    if (QFileInfo::exists(target)) {
        QStringList asides = entriesOf(parent, asidePrefix);
        std::sort(asides.begin(), asides.end(),
                  [](const QString &a, const QString &b) { return changedAt(a) < changedAt(b); });
        for (const QString &aside : std::as_const(asides)) {
            if (heldByLiveProcess(aside))
                continue;
            // Set aside empty, or never filled: nothing to keep.
            if (QDir().rmdir(aside))
                continue;
            if (keepSwappedOut(aside, keep) && !keep.isEmpty())
                log.append(QStringLiteral("Inlocuire neterminata a dosarului ") + name +
                           QStringLiteral(": continutul de dinainte mutat in ") + QFileInfo(keep).fileName());
        }
    }
    removeStaleScratchFolders(parent, swapStagingPrefix(target));
    removeStaleScratchFolders(parent, name + QStringLiteral("-KWD"));
    if (!keep.isEmpty())
        removeStaleScratchFolders(parentOf(keep), QFileInfo(cleanTarget(keep)).fileName() + QStringLiteral("-KWV"));
    return log;
}

QStringList removeStaleScratchFolders(const QString &parent, const QString &prefix)
{
    QStringList removed;
    const std::vector<std::string> names = removeStaleTemporaries(
        QFile::encodeName(parent).toStdString(), scratchFolderOf(QFile::encodeName(prefix).toStdString()),
        [](const std::string &path) { return DeleteFolderTree(QFile::decodeName(QByteArray::fromStdString(path))); });
    for (const std::string &name : names)
        removed.append(QFile::decodeName(QByteArray::fromStdString(name)));
    return removed;
}

} // namespace platform
