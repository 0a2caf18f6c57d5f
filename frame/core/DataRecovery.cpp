#include "frame/core/DataRecovery.h"

#include "frame/core/Folders.h"
#include "platform/file/Temporaries.h"
#include "platform/system/FolderSwap.h"
#include "platform/system/FolderTree.h"

#include <QDir>
#include <QFile>

namespace frame {

QStringList RecoverDataFolder(const Folders &folders)
{
    const QString data = QDir::cleanPath(folders.DataFolder);
    const QStringList log =
        platform::recoverFolderSwap(data, QDir(folders.ProgramFolder).filePath(QStringLiteral("DataBAK")));
    platform::removeStaleTemporaries(QFile::encodeName(data).toStdString(), platform::replacingTemporaryOf());
    // The restore of a fetched archive and the extract of older versions staged inside the data folder.
    for (const char *prefix : {"KWX", "KWY"})
        platform::removeStaleScratchFolders(data, QString::fromLatin1(prefix));
    for (const char *prefix : {"KWX", "KWY", "KWZ"})
        platform::removeStaleScratchFolders(folders.TempFolder, QString::fromLatin1(prefix));
    return log;
}

} // namespace frame
