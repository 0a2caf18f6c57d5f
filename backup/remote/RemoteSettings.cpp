// Settings of the remote copy and the fallback free-name rule.
#include "backup/remote/RemoteSettings.h"

#include <QDir>
#include <QFile>

namespace backup::remote {

QString RemoteSettings::tempName(const QString &prefix, const QString &ext) const
{
    return freeTempName ? freeTempName(prefix, ext) : freeTempNameIn(tempFolder(), prefix, ext);
}

RemoteSettings RemoteSettings::builtIn(const QString &programFolder)
{
    RemoteSettings settings;
    settings.addressUrl = QStringLiteral(QUENTA_REMOTE_ADDRESS_URL);
    settings.programFolder = programFolder;
    return settings;
}

QString freeTempNameIn(const QString &folder, const QString &prefix, const QString &ext)
{
    QDir().mkpath(folder);
    for (int n = 1; n <= 100; ++n) {
        const QString path = folder + QLatin1Char('/') + prefix + QString::number(n) + ext;
        if (!QFile::exists(path) || QFile::remove(path))
            return path;
    }
    return {};
}

} // namespace backup::remote
