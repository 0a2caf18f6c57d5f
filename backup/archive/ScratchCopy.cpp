#include "backup/archive/ScratchCopy.h"

#include "backup/archive/ArchiveWriter.h"
#include "backup/archive/FileOps.h"
#include "platform/dbase/DbfTable.h"
#include "platform/dbase/DbfTypes.h"
#include "platform/sql/DbfJournal.h"
#include "platform/sql/FolderLock.h"
#include "platform/sql/SqlError.h"
#include "platform/system/FolderSwap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace backup {

namespace {

// Byte 28 of a dBASE header: the production-index flag.
constexpr qint64 kIndexFlagOffset = 28;

// The folder kept open for its lock while the copy runs.
class FolderHandle
{
public:
    explicit FolderHandle(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
    }
    ~FolderHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderHandle(const FolderHandle &) = delete;
    FolderHandle &operator=(const FolderHandle &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// SHARED on the data folder for as long as it lives.
class ReadHold
{
public:
    explicit ReadHold(platform::FolderLock &lock) : m_lock(lock) { m_lock.beginRead(); }
    ~ReadHold() { m_lock.endRead(); }
    ReadHold(const ReadHold &) = delete;
    ReadHold &operator=(const ReadHold &) = delete;

private:
    platform::FolderLock &m_lock;
};

bool indexFlagClear(const QString &path)
{
    QFile file(path);
    if (file.size() <= kIndexFlagOffset)
        return true; // too short for a header: archived as it is
    if (!file.open(QIODevice::ReadOnly) || !file.seek(kIndexFlagOffset))
        return false;
    char flag = 1;
    return file.read(&flag, 1) == 1 && flag == 0;
}

} // namespace

ScratchFolder::ScratchFolder(const QString &pattern) : m_folder(pattern)
{
    if (m_folder.isValid())
        m_claim = platform::TemporaryClaim(QFile::encodeName(m_folder.path()).toStdString());
}

std::unique_ptr<ScratchFolder> makeScratchFolder(const QString &parent, const QString &prefix)
{
    if (parent.isEmpty() || !QDir().mkpath(parent))
        return nullptr;
    platform::removeStaleScratchFolders(parent, prefix);
    std::unique_ptr<ScratchFolder> folder;
    for (int attempt = 0; attempt < 3 && (!folder || !folder->claimed()); ++attempt)
        folder = std::make_unique<ScratchFolder>(QDir(parent).filePath(prefix + QStringLiteral("-XXXXXX")));
    if (!folder->isValid())
        return nullptr;
    return folder;
}

bool copyDataToScratch(const QString &dataFolder, const QString &scratch, FileOps &ops,
                       const Progress &progress, QString *error, bool recover)
{
    {
        const FolderHandle folder(dataFolder);
        if (folder.fd() < 0) {
            *error = QStringLiteral("nu pot deschide %1").arg(dataFolder);
            return false;
        }
        try {
            // One read of the whole folder under SHARED: no commit of any workstation is half
            // in the copy, and a crashed one is rolled back first (unless asked not to touch it).
            platform::FolderLock lock(dataFolder.toStdString(), folder.fd());
            if (recover)
                lock.setHotJournalHandler(
                    [&] { platform::DbfJournal::recover(dataFolder.toStdString(), folder.fd()); });
            const ReadHold reading(lock);
            if (QFileInfo::exists(
                    QDir(dataFolder).filePath(QString::fromLatin1(platform::DbfJournal::fileName)))) {
                *error = QStringLiteral("%1 are o scriere neterminata").arg(dataFolder);
                return false;
            }
            const MemberList list = listMembers(dataFolder);
            if (!list.ok) {
                *error = list.error;
                return false;
            }
            if (list.members.isEmpty()) {
                *error = QStringLiteral("nu sunt date de salvat");
                return false;
            }
            qint64 total = 0;
            for (const ArchiveMember &member : list.members)
                total += member.size;
            qint64 done = 0;
            for (const ArchiveMember &member : list.members) {
                const QString name = QFileInfo(member.path).fileName();
                const auto step = [&](qint64 copied) {
                    if (progress)
                        progress(done + copied, total);
                };
                if (!ops.copyFile(member.path, QDir(scratch).filePath(name), false, step)) {
                    *error = QStringLiteral("nu pot copia %1").arg(name);
                    return false;
                }
                done += member.size;
            }
        } catch (const std::exception &e) {
            *error = QString::fromStdString(e.what());
            return false;
        }
    }
    const QFileInfoList copies = QDir(scratch).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &copy : copies) {
        if (copy.suffix().compare(QLatin1String("dbf"), Qt::CaseInsensitive) != 0)
            continue;
        try {
            platform::dbfClearProductionIndex(copy.filePath().toStdString());
        } catch (const platform::DbfError &) {
            // Too short for a header: such a file is archived as it is.
        }
        // The drop leaves alone a file it cannot write; that copy would
        // restore as a table asking for an index it does not have.
        if (!indexFlagClear(copy.filePath())) {
            *error = QStringLiteral("nu pot pregati %1").arg(copy.fileName());
            return false;
        }
    }
    return true;
}

} // namespace backup
