// Folder layout and free names.
#include "frame/core/Folders.h"

#include "platform/system/FileCase.h"
#include "platform/system/FolderTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <map>
#include <mutex>

#include <unistd.h>

namespace frame {

Folders Folders::ForProgram(const QString &programFolder)
{
    Folders folders;
    folders.ProgramFolder = QDir::cleanPath(programFolder);
    folders.LocalDataFolder = folders.ProgramFolder + QStringLiteral("/Data");
    folders.TempFolder = folders.ProgramFolder + QStringLiteral("/Temp");
    folders.WindowsFolder = RegistryFolder();
    folders.setDataFolder(folders.LocalDataFolder);
    return folders;
}

void Folders::setDataFolder(const QString &folder)
{
    DataFolder = folder;
    OameniPath = platform::fileInFolder(folder, QStringLiteral("Oameni.dbf"));
    FacturiPath = platform::fileInFolder(folder, QStringLiteral("Facturi.dbf"));
    ChitantePath = platform::fileInFolder(folder, QStringLiteral("Chitante.dbf"));
    PlatiPath = platform::fileInFolder(folder, QStringLiteral("Plati.dbf"));
}

bool FileCanBeReplaced(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    // LibreOffice marks a document it has open with this file beside it; on
    // Windows the open file itself would refuse the delete.
    if (QFileInfo::exists(info.path() + QStringLiteral("/.~lock.") + info.fileName() + u'#'))
        return false;
    return QFile::remove(path);
}

bool FileMayBeReplaced(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true; // whether the folder takes it, the write itself says
    if (info.isDir() && !info.isSymLink())
        return false;
    if (QFileInfo::exists(info.path() + QStringLiteral("/.~lock.") + info.fileName() + u'#'))
        return false;
    return ::access(QFile::encodeName(info.absolutePath()).constData(), W_OK | X_OK) == 0;
}

ClaimedName ClaimFreeName(const QString &stem, int first, int last, const QString &extension,
                          const Replaceable &replaceable)
{
    for (int n = first; n <= last; ++n) {
        ClaimedName found{stem + QString::number(n) + extension, {}};
        const std::string name = QFile::encodeName(found.name).toStdString();
        found.claim = platform::NameClaim::take(name + ".part");
        if (found.claim.held() && platform::claimState(name) != platform::ClaimState::Held &&
            replaceable(found.name))
            return found;
    }
    return {};
}

namespace {

// What this process keeps of the last name of each stem: the name's claim while its file is yet to
// be written, the file itself (locked) once it is.
struct Kept
{
    platform::NameClaim claim;
    platform::TemporaryClaim file;
};

std::mutex keptGuard;
std::map<QString, Kept> kept;

QString keptKey(const QString &stem, const QString &extension)
{
    return stem + u'|' + extension;
}

} // namespace

ClaimedName ClaimNextName(const QString &stem, int first, int last, const QString &extension,
                          const Replaceable &replaceable)
{
    {
        const std::lock_guard<std::mutex> lock(keptGuard);
        kept.erase(keptKey(stem, extension));
    }
    return ClaimFreeName(stem, first, last, extension, replaceable);
}

void KeepName(const QString &stem, const QString &extension, ClaimedName found, KeepBy by)
{
    Kept keeping;
    const std::string name = QFile::encodeName(found.name).toStdString();
    platform::TemporaryClaim file;
    if (by == KeepBy::WrittenFile)
        file = platform::TemporaryClaim(name);
    // A file that could not be locked is kept by its claim, which others see just the same.
    if (file.held(name)) {
        keeping.file = std::move(file);
        found.claim.release();
    } else {
        keeping.claim = std::move(found.claim);
    }
    const std::lock_guard<std::mutex> lock(keptGuard);
    kept[keptKey(stem, extension)] = std::move(keeping);
}

namespace {

// The callers write and delete these files on their own: only the names other processes keep or are
// claiming are passed over, and nothing of the search stays behind.
QString firstFree(const QString &stem, int first, int last, const QString &extension)
{
    return ClaimFreeName(stem, first, last, extension).name;
}

} // namespace

QString Folders::FreeTempName(const QString &prefix, const QString &extension) const
{
    QDir().mkpath(TempFolder);
    return firstFree(TempFolder + u'/' + prefix, 1, 100, extension);
}

QString Folders::FreeReportName() const
{
    return firstFree(ProgramFolder + QStringLiteral("/Rap"), 1, 99, QStringLiteral(".xls"));
}

QString Folders::MakeTempFolder(const QString &prefix) const
{
    QDir().mkpath(TempFolder);
    const QString stem = TempFolder + u'/' + prefix;
    // Another workstation's folder of the same name is passed over: its claim is held.
    ClaimedName found = ClaimNextName(stem, 0, 49, QString(), [](const QString &folder) {
        const QFileInfo info(folder);
        if (info.exists() || info.isSymLink()) {
            if (!info.isDir() || info.isSymLink() || !platform::DeleteFolderTree(folder))
                return false;
        }
        return QDir().mkdir(folder) && QFileInfo(folder).isDir();
    });
    const QString folder = found.name;
    if (!folder.isEmpty())
        KeepName(stem, QString(), std::move(found), KeepBy::WrittenFile);
    return folder;
}

QString RegistryFolder()
{
    const QSettings key(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tarvex"),
                        QStringLiteral("37"));
    return QFileInfo(key.fileName()).absolutePath();
}

} // namespace frame
