// The data folder copied to a scratch folder for the archive, and the
// scratch folders themselves.
#pragma once

#include "backup/archive/ArchiveFormat.h"

#include <QString>

#include <memory>

class QTemporaryDir;

namespace backup {

class FileOps;

// A fresh private folder (0700) named prefix + "-XXXXXX" inside `parent`,
// created when missing; null when none can be made. Removed with its
// contents when the pointer goes.
std::unique_ptr<QTemporaryDir> makeScratchFolder(const QString &parent, const QString &prefix);

// Copies the non-empty top-level files of `dataFolder` into `scratch` as one
// read under the data folder's lock, after rolling back a commit a crashed
// workstation left half done (or, with `recover` off, refusing such a folder
// rather than changing it); then clears the production-index flag of every
// .dbf copy and deletes the .mdx beside it. False (with the reason) on any
// failure, or when there is no file to copy.
bool copyDataToScratch(const QString &dataFolder, const QString &scratch, FileOps &ops,
                       const Progress &progress, QString *error, bool recover = true);

} // namespace backup
