// Shell services over Qt's desktop integration.
#include "platform/system/Shell.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QUrl>

namespace platform {

bool openWithDefaultApp(const QString &path)
{
    const QString record = qEnvironmentVariable(OpenRecordVariable);
    if (!record.isEmpty()) {
        QFile log(record);
        if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return false;
        // One write per line: several test processes may record into one file.
        const QByteArray line = path.toUtf8() + '\n';
        return log.write(line) == line.size();
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString chooseFolder(QWidget *parent, const QString &caption, const QString &startFolder)
{
    return QFileDialog::getExistingDirectory(parent, caption, startFolder, QFileDialog::ShowDirsOnly);
}

} // namespace platform
