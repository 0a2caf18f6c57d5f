#include "frame/core/DataRecovery.h"

#include "frame/core/Folders.h"
#include "frame/core/SettingsStore.h"
#include "platform/file/Temporaries.h"
#include "platform/system/FolderSwap.h"
#include "platform/system/FolderTree.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <unistd.h>

namespace frame {

namespace {

std::string encoded(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

bool endsWith(std::string_view name, std::string_view tail)
{
    return name.size() > tail.size() && name.substr(name.size() - tail.size()) == tail;
}

// "<stem><digits><tail>", the names the program numbers in a folder.
bool isNumbered(std::string_view name, std::string_view stem, std::string_view tail)
{
    if (name.size() <= stem.size() + tail.size() || name.substr(0, stem.size()) != stem ||
        name.substr(name.size() - tail.size()) != tail)
        return false;
    const std::string_view digits = name.substr(stem.size(), name.size() - stem.size() - tail.size());
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

constexpr std::string_view kClaimTail = ".part";

// The claims of names (".part") in `folder` that no live process holds; with `withFile`, the file
// each claimed goes too, unless a live process holds it: the process died before it was done.
void removeAbandonedClaims(const QString &folder, const platform::TemporaryName &claimed, bool withFile)
{
    const std::string path = encoded(folder);
    const auto isClaim = [&claimed](std::string_view name) {
        return endsWith(name, kClaimTail) && claimed(name.substr(0, name.size() - kClaimTail.size()));
    };
    for (const std::string &claim : platform::removeStaleTemporaries(path, isClaim)) {
        const std::string file = path + '/' + claim.substr(0, claim.size() - kClaimTail.size());
        if (withFile && platform::isAbandoned(file, platform::secondsNow()))
            ::unlink(file.c_str());
    }
}

} // namespace

QStringList RecoverDataFolder(const Folders &folders)
{
    const QString data = QDir::cleanPath(folders.DataFolder);
    const QStringList log =
        platform::recoverFolderSwap(data, QDir(folders.ProgramFolder).filePath(QStringLiteral("DataBAK")));
    // The checked writer's temporaries of killed writers: tables, settings and templates in the data
    // folder, workbooks in the program folder, and everything the program writes in Temp.
    for (const QString &folder : {data, folders.ProgramFolder, folders.TempFolder})
        platform::removeStaleTemporaries(encoded(folder), platform::replacingTemporaryOf());
    for (const char *prefix : {"KWX", "KWY", "KWZ"})
        platform::removeStaleScratchFolders(folders.TempFolder, QString::fromLatin1(prefix));
    // Names claimed by processes that died: the report workbooks' in the program folder (a workbook
    // written whole stays for whoever opened it), every one in Temp with the file it claimed.
    removeAbandonedClaims(
        folders.ProgramFolder, [](std::string_view name) { return isNumbered(name, "Rap", ".xls"); }, false);
    removeAbandonedClaims(
        folders.TempFolder, [](std::string_view) { return true; }, true);
    // The remote copy's request, reply and list files, made anew at every request, and the
    // archives it fetched (named by their number on the service), restored or not.
    platform::removeStaleTemporaries(encoded(folders.TempFolder), [](std::string_view name) {
        return isNumbered(name, "Comanda", "cmd") || isNumbered(name, "Primit", ".cmd") ||
               name == "Stoc.dbf" || isNumbered(name, "", "");
    });
    return log;
}

StartFolders PrepareStartFolders(const QString &programFolder)
{
    StartFolders start;
    Folders &folders = start.folders;
    folders = Folders::ForProgram(programFolder);
    for (const QString &folder : {folders.WindowsFolder, folders.LocalDataFolder, folders.TempFolder})
        if (!QDir().mkpath(folder))
            throw std::runtime_error("Nu pot crea folderul " + folder.toStdString());

    SettingsStore local(folders.LocalDataFolder, folders.LocalDataFolder);
    const QString cale = local.ReadLocalIni(QStringLiteral("SERVER"), QStringLiteral("Cale"));
    if (!cale.isEmpty()) {
        start.problem = UnreachableNetworkFolder(cale);
        if (start.problem.ok())
            folders.setDataFolder(cale);
    }
    start.recovered = RecoverDataFolder(folders);
    return start;
}

} // namespace frame
