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
    // Starts with the local data; PrepareStartFolders calls setDataFolder again when a usable
    // network folder is set.
    folders.setDataFolder(folders.LocalDataFolder);
    return folders;
}

// The four table paths are derived from the folder, so change it through here; assigning
// DataFolder alone would leave them pointing into the previous one.
void Folders::setDataFolder(const QString &folder)
{
    DataFolder = folder;
    OameniPath = platform::fileInFolder(folder, QStringLiteral("Oameni.dbf"));
    FacturiPath = platform::fileInFolder(folder, QStringLiteral("Facturi.dbf"));
    ChitantePath = platform::fileInFolder(folder, QStringLiteral("Chitante.dbf"));
    PlatiPath = platform::fileInFolder(folder, QStringLiteral("Plati.dbf"));
}

// Not a mere question: a true answer means that the file has been deleted or was not there.
bool FileCanBeReplaced(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links, so a link to a missing target counts as absent; the second test
    // sends it on to be removed.
    if (!info.exists() && !info.isSymLink())
        return true;
    // LibreOffice marks a document it has open with this file beside it; on
    // Windows the open file itself would refuse the delete.
    if (QFileInfo::exists(info.path() + QStringLiteral("/.~lock.") + info.fileName() + u'#'))
        return false;
    return QFile::remove(path);
}

// Unlike FileCanBeReplaced, this only looks and leaves the file in place.
bool FileMayBeReplaced(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true; // whether the folder takes it, the write itself says
    if (info.isDir() && !info.isSymLink())
        return false;
    if (QFileInfo::exists(info.path() + QStringLiteral("/.~lock.") + info.fileName() + u'#'))
        return false;
    // The folder's permissions are asked, not the file's: putting another file under the name
    // changes the folder's entries.
    return ::access(QFile::encodeName(info.absolutePath()).constData(), W_OK | X_OK) == 0;
}

// Tries the numbers in ascending order and returns the first name it could claim, with the claim
// inside the result; the name is empty when the whole range is taken.
ClaimedName ClaimFreeName(const QString &stem, int first, int last, const QString &extension,
                          const Replaceable &replaceable)
{
    for (int n = first; n <= last; ++n) {
        ClaimedName found;
        found.name = stem + QString::number(n) + extension;
        found.stem = stem;
        found.extension = extension;
        const std::string name = QFile::encodeName(found.name).toStdString();
        found.claim = platform::NameClaim::take(name + ".part");
        // The order matters: `replaceable` may delete a file or make a folder, so it runs only
        // once the claim is ours and no other process holds the file itself.
        if (found.claim.held() && platform::claimState(name) != platform::ClaimState::Held &&
            replaceable(found.name))
            return found;
    }
    return {};
}

// Passes the hold from the claim to the written file. On false `found` is unchanged and still has
// whatever claim it had.
bool HoldWritten(ClaimedName &found)
{
    const std::string name = QFile::encodeName(found.name).toStdString();
    platform::TemporaryClaim file(name);
    if (!found.claim.held() || !file.held(name))
        return false;
    // The file's lock is stored before the claim is released, so there is no moment when the name
    // looks free to another process.
    found.written = std::move(file);
    found.claim.release();
    return true;
}

namespace {

// What this process keeps of the last name of each stem: the name's claim while its file is yet to
// be written, the file itself (locked) once it is.
std::mutex keptGuard;
// One entry for each stem and extension; it stays until the next ClaimNextName or KeepName for the
// same pair, or the end of the process.
std::map<QString, ClaimedName> kept;

// The separator keeps a stem and extension from running together into the key of another pair.
QString keptKey(const QString &stem, const QString &extension)
{
    return stem + u'|' + extension;
}

} // namespace

ClaimedName ClaimNextName(const QString &stem, int first, int last, const QString &extension,
                          const Replaceable &replaceable)
{
    {
        // The previous hold is dropped before the search, so its number can be used again instead
        // of being passed over as taken. The lock ends with this block and is not held while
        // `replaceable` works.
        const std::lock_guard<std::mutex> lock(keptGuard);
        kept.erase(keptKey(stem, extension));
    }
    return ClaimFreeName(stem, first, last, extension, replaceable);
}

void KeepName(const QString &stem, const QString &extension, ClaimedName found, KeepBy by)
{
    // A file that could not be locked is kept by its claim, which others see just the same.
    if (by == KeepBy::WrittenFile)
        HoldWritten(found);
    const std::lock_guard<std::mutex> lock(keptGuard);
    kept[keptKey(stem, extension)] = std::move(found);
}

void KeepName(ClaimedName found, KeepBy by)
{
    if (found.name.isEmpty())
        return;
    // Copied first, because `found` is moved in the same call and references into it could see
    // emptied strings.
    const QString stem = found.stem;
    const QString extension = found.extension;
    KeepName(stem, extension, std::move(found), by);
}

namespace {

constexpr int kFirstTemp = 1;
constexpr int kLastTemp = 100;
constexpr int kFirstReport = 1;
constexpr int kLastReport = 99;

QString reportStem(const Folders &folders)
{
    return folders.ProgramFolder + QStringLiteral("/Rap");
}

const QString ReportExtension = QStringLiteral(".xls");

} // namespace

// Returns the name alone: the claim ends with this statement. ClaimTempName is the one that hands
// the claim to the caller.
QString Folders::FreeTempName(const QString &prefix, const QString &extension) const
{
    QDir().mkpath(TempFolder);
    return ClaimFreeName(TempFolder + u'/' + prefix, kFirstTemp, kLastTemp, extension).name;
}

QString Folders::FreeReportName() const
{
    return ClaimFreeName(reportStem(*this), kFirstReport, kLastReport, ReportExtension).name;
}

ClaimedName Folders::ClaimTempName(const QString &prefix, const QString &extension) const
{
    QDir().mkpath(TempFolder);
    return ClaimNextName(TempFolder + u'/' + prefix, kFirstTemp, kLastTemp, extension);
}

ClaimedName Folders::ClaimReportName() const
{
    return ClaimNextName(reportStem(*this), kFirstReport, kLastReport, ReportExtension);
}

// Tries numbers 0 to 49 and returns an empty text when none can be made. A later call with the
// same prefix drops this hold and may empty and reuse the folder, so keep one in use per prefix.
QString Folders::MakeTempFolder(const QString &prefix) const
{
    QDir().mkpath(TempFolder);
    const QString stem = TempFolder + u'/' + prefix;
    // Another workstation's folder of the same name is passed over: its claim is held.
    ClaimedName found = ClaimNextName(stem, 0, 49, QString(), [](const QString &folder) {
        // A real folder left over is deleted whole and made anew; a file or a link under the name
        // is refused, and the search goes on to the next number.
        const QFileInfo info(folder);
        if (info.exists() || info.isSymLink()) {
            if (!info.isDir() || info.isSymLink() || !platform::DeleteFolderTree(folder))
                return false;
        }
        return QDir().mkdir(folder) && QFileInfo(folder).isDir();
    });
    // The name is copied out before `found` is moved into the kept names.
    const QString folder = found.name;
    if (!folder.isEmpty())
        KeepName(stem, QString(), std::move(found), KeepBy::WrittenFile);
    return folder;
}

QString RegistryFolder()
{
    // The settings object serves only to learn where the user's settings file lies; no value is
    // read or written.
    const QSettings key(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tarvex"),
                        QStringLiteral("37"));
    return QFileInfo(key.fileName()).absolutePath();
}

} // namespace frame
