// Settings of the remote copy and the fallback free-name rule.
#include "backup/remote/RemoteSettings.h"

#include <QDir>
#include <QFile>

namespace backup::remote {

frame::ClaimedName RemoteSettings::claimName(const QString &prefix, const QString &ext) const
{
    if (claimTempName)
        return claimTempName(prefix, ext);
    if (!freeTempName)
        return claimTempNameIn(tempFolder(), prefix, ext);
    frame::ClaimedName found;
    found.name = freeTempName(prefix, ext);
    return found;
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
    return claimTempNameIn(folder, prefix, ext).name;
}

frame::ClaimedName claimTempNameIn(const QString &folder, const QString &prefix, const QString &ext)
{
    QDir().mkpath(folder);
    return frame::ClaimFreeName(folder + QLatin1Char('/') + prefix, 1, 100, ext);
}

} // namespace backup::remote
