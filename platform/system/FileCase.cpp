// Letter-case-blind lookup of one file name in a folder.
#include "platform/system/FileCase.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

// Tries the name as spelled, which costs one file check, and lists the folder only when that
// misses; fileInFolder builds on this and turns a miss into a path to create.
QString findFileAnyCase(const QString &folder, const QString &name)
{
    // An empty folder would make QDir search the current directory.
    if (folder.isEmpty() || name.isEmpty())
        return {};
    const QString exact = QDir(folder).filePath(name);
    if (QFileInfo(exact).isFile())
        return exact;
    // Sorting keeps the pick stable when names differ only in case: asked for "ixo.i", "IXO.I"
    // wins over "Ixo.i", capitals sorting first.
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(entry);
    return {};
}

QString fileInFolder(const QString &folder, const QString &name)
{
    const QString found = findFileAnyCase(folder, name);
    return found.isEmpty() ? QDir(folder).filePath(name) : found;
}

} // namespace platform
