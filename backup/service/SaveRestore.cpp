#include "backup/service/SaveRestore.h"

#include "backup/archive/ArchiveReader.h"
#include "backup/archive/ArchiveWriter.h"
#include "backup/archive/ByteSource.h"
#include "backup/archive/CarryOver.h"
#include "backup/archive/FileOps.h"
#include "backup/archive/MemberSink.h"
#include "backup/archive/ScratchCopy.h"
#include "backup/service/BackupHost.h"
#include "platform/file/ReplacingDevice.h"
#include "platform/sql/FolderLock.h"
#include "platform/system/FolderSwap.h"
#include "platform/system/FolderTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace backup {

namespace {

// Hides the progress window on every way out, so no failure leaves it shown
// or the form disabled.
class ProgressShown
{
public:
    ProgressShown(BackupHost &host, const QString &descr) : m_host(host) { m_host.progressStart(descr); }
    ~ProgressShown() { stop(); }
    // The next step under a caption of its own, as a window hidden and shown again.
    void restart(const QString &descr)
    {
        stop();
        m_host.progressStart(descr);
        m_shown = true;
    }
    ProgressShown(const ProgressShown &) = delete;
    ProgressShown &operator=(const ProgressShown &) = delete;
    void stop()
    {
        if (m_shown)
            m_host.progressStop();
        m_shown = false;
    }

private:
    BackupHost &m_host;
    bool m_shown = true;
};

// The data folder held open and locked against every workstation's commits
// while its files are swapped.
class DataFolderLock
{
public:
    explicit DataFolderLock(const QString &folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd < 0)
            return;
        try {
            m_lock.emplace(QFile::encodeName(folder).toStdString(), m_fd);
            m_lock->beginWrite();
            m_writing = true;
            // Files are replaced: every other connection finds them anew at its next read.
            m_exclusive.emplace(*m_lock, true);
        } catch (const std::exception &) {
            release();
        }
    }
    ~DataFolderLock() { release(); }
    DataFolderLock(const DataFolderLock &) = delete;
    DataFolderLock &operator=(const DataFolderLock &) = delete;
    bool held() const { return m_exclusive.has_value(); }

private:
    void release()
    {
        m_exclusive.reset();
        if (m_writing)
            m_lock->endWrite();
        m_writing = false;
        m_lock.reset();
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    int m_fd;
    bool m_writing = false;
    std::optional<platform::FolderLock> m_lock;
    std::optional<platform::FolderLock::ExclusiveScope> m_exclusive;
};

Progress progressOf(BackupHost &host)
{
    return [&host](qint64 done, qint64 total) { host.progressPosition(done, total); };
}

QString dataBak(BackupHost &host)
{
    return QDir(host.programFolder()).filePath(QStringLiteral("DataBAK"));
}

// The archive read into the scratch folder. False, with the reason in *why,
// when any member failed, or when not one non-empty file came out.
bool unpackToScratch(BackupHost &host, const QString &archive, const QString &scratch,
                     QList<ArchiveMemberInfo> *members, QString *why)
{
    FileOps &ops = host.fileOps();
    const QString shown = QDir::toNativeSeparators(archive);
    return host.runLong([&]() {
        FileSource source(archive);
        if (!source.open(ops)) {
            *why = QStringLiteral("Arhiva ") + shown + QStringLiteral(" nu poate fi citita.");
            return false;
        }
        FolderSink sink(scratch, ops);
        ReadOptions options;
        options.cap = host.unpackCap();
        options.progress = progressOf(host);
        const ReadResult read = readArchive(source, sink, options);
        if (!read.ok) {
            *why = QStringLiteral("Arhiva ") + shown + QStringLiteral(": ") + read.error + u'.';
            return false;
        }
        *members = read.members;
        const MemberList unpacked = listMembers(scratch);
        if (!unpacked.ok || unpacked.members.isEmpty()) {
            *why = QStringLiteral("Arhiva ") + shown + QStringLiteral(" nu contine niciun fisier cu date.");
            return false;
        }
        return true;
    });
}

// The message of a restore that changed nothing, with its reason on a line of its own.
QString restoreFailure(const QString &why)
{
    return withReason(texts::kRestaurareEsuata, why);
}

// The unpacked files moved into `staging` (on the data folder's volume),
// their sizes checked against the archive and made durable.
bool stageFiles(FileOps &ops, const QString &scratch, const QString &staging,
                const QList<ArchiveMemberInfo> &members)
{
    for (const ArchiveMemberInfo &member : members) {
        const QString name = memberFileName(member.name);
        const QString target = QDir(staging).filePath(name);
        if (!ops.move(QDir(scratch).filePath(name), target) || QFileInfo(target).size() != member.size)
            return false;
    }
    return syncPath(staging);
}

// A probe that the archive at `file` can be replaced: the file opens for
// writing (without being changed) and its folder takes a new file.
bool replaceable(FileOps &ops, const QString &file)
{
    QFile existing(file);
    if (!ops.open(existing, QIODevice::ReadWrite))
        return false;
    existing.close();
    QTemporaryFile probe(QFileInfo(file).absolutePath() + QStringLiteral("/KWP-XXXXXX"));
    return ops.open(probe, QIODevice::ReadWrite);
}

platform::SwapSteps swapSteps(FileOps &ops)
{
    platform::SwapSteps steps;
    steps.rename = [&ops](const QString &from, const QString &to) {
        switch (ops.rename(from, to)) {
        case RenameResult::Done: return 0;
        case RenameResult::OtherVolume: return EXDEV;
        case RenameResult::Failed: break;
        }
        return EIO;
    };
    steps.sync = syncPath;
    return steps;
}

// Both restores once the archive is unpacked into `scratch`: the files staged beside the data
// folder, the staged folder swapped in by renames (each made durable), and the data folder it
// replaces kept whole as DataBAK; with `carry`, some of that folder's entries stand in the new one
// too. False, with the reason in *why, leaves the data folder and
// DataBAK as they were, also when the disk cannot confirm a step.
bool replaceDataFolder(BackupHost &host, const QString &scratch, const QList<ArchiveMemberInfo> &members,
                       std::optional<Carry> carry, QString *why)
{
    FileOps &ops = host.fileOps();
    const QString data = QDir::cleanPath(host.dataFolder());
    const QString bak = dataBak(host);
    host.closeDatabase();
    // What an earlier restore killed half way left beside the data is settled first.
    platform::recoverFolderSwap(data, bak);

    // The new folder is built beside the data folder, on its volume, and only then swapped in.
    platform::SwapStaging staging(data);
    const QString dataShown = QDir::toNativeSeparators(data);
    if (!staging.isValid() || (carry && !carryOver(data, staging.path(), members, *carry, nullptr)) ||
        !stageFiles(ops, scratch, staging.path(), members)) {
        *why = QStringLiteral("Fisierele restaurate nu pot fi scrise langa ") + dataShown + u'.';
        return false;
    }
    *why = QStringLiteral("Dosarul de date ") + dataShown +
           QStringLiteral(" nu poate fi inlocuit (este folosit de alt calculator?).");
    const DataFolderLock lock(data);
    if (!lock.held())
        return false;
    QString error;
    if (!platform::replaceFolder(staging.path(), data, bak, &error, swapSteps(ops))) {
        *why = error + u'.';
        return false;
    }
    staging.keep();
    return true;
}

} // namespace

SaveOutcome saveArchive(BackupHost &host, const QString &path, QString *reason)
{
    FileOps &ops = host.fileOps();
    const std::unique_ptr<ScratchFolder> scratch =
        makeScratchFolder(host.tempFolder(), QStringLiteral("KWZ"));
    if (!scratch) {
        host.mesaj(texts::kSalvare, texts::kNuPotScrieSave, KindEroare, ButtonOK);
        return SaveOutcome::NoScratch;
    }
    ProgressShown shown(host, texts::kPregatesc);
    QString why;
    if (!host.runLong([&]() {
            return copyDataToScratch(host.dataFolder(), scratch->path(), ops, progressOf(host), &why);
        })) {
        if (reason)
            *reason = why;
        return SaveOutcome::Failed;
    }
    shown.restart(texts::kSalvez);
    const bool written = host.runLong([&]() {
        const MemberList list = listMembers(scratch->path());
        if (!list.ok || list.members.isEmpty()) {
            why = list.ok ? QStringLiteral("nu sunt date de salvat") : list.error;
            return false;
        }
        return writeArchiveFile(list.members, path, ops, progressOf(host), &why);
    });
    if (!written && reason)
        *reason = why;
    return written ? SaveOutcome::Saved : SaveOutcome::Failed;
}

bool SaveArchiveTo(BackupHost &host, const QString &path, QString *why)
{
    return saveArchive(host, path, why) == SaveOutcome::Saved;
}

QString withReason(const QString &message, const QString &why)
{
    return why.isEmpty() ? message : message + u'\r' + why;
}

void saveOnDemand(BackupHost &host, const QString &file, const std::function<void()> &closeForm)
{
    if (file.isEmpty())
        return;
    if (QFileInfo::exists(file)) {
        if (host.mesaj(QStringLiteral("Atentionare"),
                       QStringLiteral("Vreti sa inlocuiti salvarea ") + file + QLatin1Char('?'), KindAtentie,
                       ButtonDa | ButtonNu) != kResultDa)
            return;
        if (!replaceable(host.fileOps(), file)) {
            host.mesaj(texts::kSalvare,
                       QStringLiteral("Fisierul ") + file + QStringLiteral(" nu poate fi sters?"), KindEroare,
                       ButtonOK);
            return;
        }
    }
    QString why;
    const SaveOutcome outcome = saveArchive(host, file, &why);
    if (outcome == SaveOutcome::Failed)
        host.mesaj(texts::kSalvare, withReason(texts::kNuPotScrieSave, why), KindEroare, ButtonOK);
    if (outcome != SaveOutcome::Saved)
        return;
    if (closeForm)
        closeForm();
    host.mesaj(QStringLiteral("Informatie"), QStringLiteral("\rSalvare incheiata cu succes !"),
               KindInformatie, ButtonOK);
    if (host.netExecute && host.mesaj(texts::kCopieLaDistanta, texts::kTransmiteti, KindConfirmare,
                                      ButtonDa | ButtonNu) == kResultDa)
        host.netExecute(file);
}

bool restoreChosenArchive(BackupHost &host, const QString &file)
{
    if (file.isEmpty())
        return false;
    if (!QFileInfo(file).isFile()) {
        host.mesaj(QStringLiteral("Eroare"),
                   QStringLiteral("Salvarea ") + file + QStringLiteral(" nu exista !"), KindEroare, ButtonOK);
        return false;
    }
    const std::unique_ptr<ScratchFolder> scratch =
        makeScratchFolder(host.tempFolder(), QStringLiteral("KWZ"));
    if (!scratch) {
        host.mesaj(QStringLiteral("Salvare date"), texts::kNuPotScrieRestore, KindEroare, ButtonOK);
        return false;
    }
    QString why;
    auto failed = [&]() {
        host.mesaj(texts::kRestaurareDate, restoreFailure(why), KindEroare, ButtonOK);
        return false;
    };
    QList<ArchiveMemberInfo> members;
    {
        ProgressShown shown(host, texts::kDesfac);
        if (!unpackToScratch(host, file, scratch->path(), &members, &why))
            return failed();
    }

    if (!replaceDataFolder(host, scratch->path(), members, std::nullopt, &why))
        return failed();

    host.mesaj(QStringLiteral("Informatie"), texts::kRestaurareReusita, KindInformatie, ButtonOK);
    // No close-time backup of the data just restored: the program ends here.
    host.dataReplaced = true;
    host.endProcess();
    return true;
}

bool RestoreArchive(BackupHost &host, const QString &path)
{
    const std::unique_ptr<ScratchFolder> scratch =
        makeScratchFolder(host.tempFolder(), QStringLiteral("KWX"));
    if (!scratch) {
        host.mesaj(QStringLiteral("Incarcare date"), QLatin1Char('\r') + texts::kNuPotScrieRestore,
                   KindEroare, ButtonOK);
        return false;
    }
    ProgressShown shown(host, texts::kDesfac);
    QString why;
    auto failed = [&]() {
        shown.stop();
        host.mesaj(texts::kRestaurareDate, restoreFailure(why), KindEroare, ButtonOK);
        return false;
    };
    QList<ArchiveMemberInfo> members;
    if (!unpackToScratch(host, path, scratch->path(), &members, &why))
        return failed();

    // The fetched road has always left the data folder's subfolders and empty files in place.
    if (!replaceDataFolder(host, scratch->path(), members, Carry::FoldersAndEmpties, &why))
        return failed();
    shown.stop();
    host.mesaj(QStringLiteral("Informatie"), texts::kRestaurareReusita, KindInformatie, ButtonOK);
    return true;
}

} // namespace backup
