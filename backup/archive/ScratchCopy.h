// The data folder copied to a scratch folder for the archive, and the
// scratch folders themselves.
#pragma once

#include "backup/archive/ArchiveFormat.h"

#include "platform/file/Temporaries.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace backup {

class FileOps;

// A scratch folder of ours, claimed while it lives (so that no other process's
// sweep takes it) and removed with its contents when it goes.
class ScratchFolder
{
public:
    explicit ScratchFolder(const QString &pattern);
    bool isValid() const { return m_folder.isValid(); }
    QString path() const { return m_folder.path(); }
    void setAutoRemove(bool remove) { m_folder.setAutoRemove(remove); }
    bool claimed() const { return m_folder.isValid() && m_claim.held(QFile::encodeName(m_folder.path()).toStdString()); }

private:
    QTemporaryDir m_folder;
    platform::TemporaryClaim m_claim;
};

// A fresh private folder (0700) named prefix + "-XXXXXX" inside `parent`,
// created when missing; null when none can be made. The folders of the same
// prefix that a killed process left there go first.
std::unique_ptr<ScratchFolder> makeScratchFolder(const QString &parent, const QString &prefix);

// Copies the non-empty top-level files of `dataFolder` into `scratch` as one
// read under the data folder's lock, after rolling back a commit a crashed
// workstation left half done (or, with `recover` off, refusing such a folder
// rather than changing it); then clears the production-index flag of every
// .dbf copy and deletes the .mdx beside it. False (with the reason) on any
// failure, or when there is no file to copy.
bool copyDataToScratch(const QString &dataFolder, const QString &scratch, FileOps &ops,
                       const Progress &progress, QString *error, bool recover = true);

} // namespace backup
