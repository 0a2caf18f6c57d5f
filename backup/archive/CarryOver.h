// The entries of a folder that an archive unpacked over it does not replace, carried into the
// folder that is built to take its place.
#pragma once

#include "backup/archive/ArchiveReader.h"

#include <QList>
#include <QString>

namespace backup {

enum class Carry {
    Everything, // files as a second link (or a copy, the same mode and all), folders copied, links as links
    FoldersAndEmpties, // folders copied and empty files made anew; files with content and links stay behind
};

// Carries into `staging` the entries of `folder` that no member replaces, each on the disk before
// the answer. False, with the entry named in *error, when one cannot be carried.
bool carryOver(const QString &folder, const QString &staging, const QList<ArchiveMemberInfo> &members,
               Carry what, QString *error);

} // namespace backup
