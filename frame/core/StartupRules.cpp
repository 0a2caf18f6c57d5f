// Start-up and folder decisions.
#include "frame/core/StartupRules.h"

#include "platform/system/FileCase.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace frame {

// Dates before day 0 give negative numbers, and 1 January 1900 gives 2. An invalid date gives 0,
// as daysTo does, so it cannot be told from day 0 itself.
std::int64_t DayNumber(const QDate &date)
{
    return QDate(1899, 12, 30).daysTo(date);
}

bool PackDue(std::int64_t today, std::int64_t lastPack)
{
    // With a last pack on day 100, day 107 gives 7 and waits, while day 108 gives 8 and packs. A
    // future last pack gives a negative difference.
    return today - lastPack >= 8;
}

QString WorkModeText(const QString &dataFolder, const QString &localDataFolder)
{
    if (dataFolder == localDataFolder)
        return QStringLiteral(" * Lucru local *");
    return QStringLiteral(" * Lucru in retea : ") + dataFolder;
}

bool IsDataFolder(const QString &folder)
{
    return !platform::findFileAnyCase(folder, QStringLiteral("Distrib.dbf")).isEmpty();
}

FolderMessage UnreachableNetworkFolder(const QString &folder)
{
    // The empty message has an empty title, which is what ok() tests; a refusal must therefore
    // carry a title.
    if (IsDataFolder(folder))
        return {};
    return {QStringLiteral("Conectare server"),
            QStringLiteral("Baza de date ") + folder +
                QStringLiteral("\rNU este accesibila sau este incompleta!\r") +
                QStringLiteral("Verificati conexiunea si baza si reporniti programul!")};
}

FolderMessage CheckNetworkFolder(const QString &folder, const QString &dataFolder,
                                 const QString &localDataFolder)
{
    // cleanPath drops trailing separators and resolves ".." in the text alone, so "C:/Date/" and
    // "c:/date" count as the same folder.
    const auto same = [&folder](const QString &other) {
        return QDir::cleanPath(folder).compare(QDir::cleanPath(other), Qt::CaseInsensitive) == 0;
    };
    // Tested before the folder's content, so choosing a local folder gets this message even when
    // Distrib.dbf is not in it.
    if (same(dataFolder) || same(localDataFolder))
        return {QStringLiteral("Selectare Cale salvari"), QStringLiteral("Baza de date este cea locala!")};
    if (!IsDataFolder(folder))
        return {QStringLiteral("Conectare server"),
                QStringLiteral("Baza de date ") + folder +
                    QStringLiteral("\rNU este corecta!\rVerificati ce-ati ales!")};
    return {};
}

FolderMessage CheckBackupFolder(const QString &folder, const QString &dataFolder)
{
    if (folder == dataFolder)
        return {QStringLiteral("Stabilire cale salvari"),
                QStringLiteral("Nu puteti salva in baza de date a programului !\rAlegeti alta cale!")};
    // A file of our own, never one of the user's, tells whether the folder takes files.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("ixo_proba_XXXXXX.tmp")));
    // Opening creates the file on disk, so a missing folder is refused like one that cannot be
    // written. The probe's destructor removes the file on either return.
    if (!probe.open())
        return {QStringLiteral("Stabilire cale salvari"),
                QStringLiteral("Nu pot scrie in ") + folder +
                    QStringLiteral(" !\rAlegeti alta cale, unde sa pot scrie!")};
    return {};
}

QString WithoutTrailingSeparator(const QString &folder)
{
    QString result = folder;
    // "/date//" loses both separators and becomes "/date"; the size test keeps a lone "/" from
    // becoming an empty path.
    while (result.size() > 1 && (result.endsWith(u'/') || result.endsWith(u'\\')))
        result.chop(1);
    return result;
}

} // namespace frame
