// Settings of the remote copy and the fallback free-name rule.
#include "backup/remote/RemoteSettings.h"

#include "backup/remote/TempNameClaim.h"

#include <QDir>

namespace backup::remote {

// Fills the settings from the build's address URL and the caller's program folder, and picks
// temporary file names: by the caller's own rule when one is set, otherwise by claiming the first
// usable numbered name in the folder, which is made first.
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

frame::ClaimedName claimTempName(const RemoteSettings &settings, const QString &prefix, const QString &ext)
{
    if (!settings.freeTempName)
        return claimTempNameIn(settings.tempFolder(), prefix, ext);
    frame::ClaimedName found;
    // Only the name is filled in, so an empty answer from the rule travels on as it is.
    found.name = settings.freeTempName(prefix, ext);
    return found;
}

} // namespace backup::remote
