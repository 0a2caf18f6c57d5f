// The remote copy's request and reply names, claimed in the program's Temp folder so that
// workstations sending at once never write into each other's files.
#pragma once

#include "backup/remote/RemoteSettings.h"
#include "frame/core/Folders.h"

namespace backup::remote {

// freeTempNameIn's name, claimed (frame::ClaimFreeName): held until the claim goes.
frame::ClaimedName claimTempNameIn(const QString &folder, const QString &prefix, const QString &ext);

// settings.freeTempName's name, held by nobody, when it is set; else claimTempNameIn on tempFolder().
frame::ClaimedName claimTempName(const RemoteSettings &settings, const QString &prefix, const QString &ext);

} // namespace backup::remote
