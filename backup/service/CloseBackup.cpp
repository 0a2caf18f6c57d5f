#include "backup/service/CloseBackup.h"

#include "backup/archive/FileOps.h"
#include "backup/service/BackupHost.h"
#include "backup/service/SaveRestore.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <limits>

namespace backup {

namespace {

// The day's archives are numbered from 0 with no limit of their own.
constexpr int kLastArchiveOfADay = std::numeric_limits<int>::max() - 1;

// A unique probe: a user's file of any name in that folder stays as it was.
bool folderTakesFiles(const QString &folder)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("Test-XXXXXX.txt")));
    return probe.open();
}

} // namespace

CloseAnswer closeTimeBackup(BackupHost &host)
{
    // The data just restored is no day's work to keep: the restore ends the program without it.
    if (host.dataReplaced)
        return CloseAnswer::Quit;
    const QString folder = host.caleSalvari();
    if (folder == QLatin1String("-"))
        return CloseAnswer::Quit;
    // The automatic backup is for local data only; the text is compared as is.
    if (host.dataFolder() != host.localDataFolder())
        return CloseAnswer::Quit;
    if (folder.isEmpty() || !folderTakesFiles(folder))
        return CloseAnswer::Quit;
    const QString base = QDir(folder).filePath(host.today().toString(QStringLiteral("dd.MM.yyyy")));
    if (host.mesaj(QStringLiteral("Salvare Automata"),
                   QStringLiteral("\rDoriti sa facem o copie la datele de azi?"), KindConfirmare,
                   ButtonDa | ButtonNu) != kResultDa)
        return CloseAnswer::Quit;
    // Another workstation saving into the same folder today takes a number of its own: the name is
    // claimed until the archive is there, and an archive already there is never replaced.
    const frame::ClaimedName claimed = frame::ClaimFreeName(
        base + QLatin1Char('_'), 0, kLastArchiveOfADay, QStringLiteral(".ixo"),
        [](const QString &path) { return !QFileInfo::exists(path) && !QFileInfo(path).isSymLink(); });
    const QString &path = claimed.name;
    if (QString why; path.isEmpty() || !SaveArchiveTo(host, path, &why)) {
        host.mesaj(QStringLiteral("Salvare automata"),
                   withReason(QStringLiteral("\rEroare la salvare!"), why), KindEroare, ButtonOK);
        return CloseAnswer::StayOpen;
    }
    if (host.netExecute && host.mesaj(texts::kCopieLaDistanta, texts::kTransmiteti, KindConfirmare,
                                      ButtonDa | ButtonNu) == kResultDa) {
        // Held until the copy has been sent.
        const frame::ClaimedName held = host.claimTempName(QStringLiteral("Sav"), QStringLiteral("ixo"));
        const QString &copy = held.name;
        if (copy.isEmpty() || !host.fileOps().copyFile(path, copy)) {
            host.mesaj(QStringLiteral("Salvare pe server"), QStringLiteral("\rSalvarea nu s-a facut!"),
                       KindEroare, ButtonOK);
            return CloseAnswer::Quit;
        }
        host.netExecute(copy);
    }
    return CloseAnswer::Quit;
}

} // namespace backup
