// The save of the data folder to an archive and the two restores, each a
// plain function over the program's services (BackupHost), with the backup
// form's texts.
#pragma once

#include <QString>

#include <functional>

namespace backup {

class BackupHost;

// The Romanian texts of the backup and restore.
namespace texts {
inline const QString kSalvare = QStringLiteral("Salvare");
inline const QString kNuPotScrieSave = QStringLiteral("Nu pot scrie pe harddisk!!");
inline const QString kNuPotScrieRestore = QStringLiteral("Nu pot scrie pe harddisk!");
inline const QString kRestaurareDate = QStringLiteral("Restaurare date");
inline const QString kRestaurareEsuata = QStringLiteral("Restaurare esuata!");
inline const QString kRestaurareReusita =
    QStringLiteral("Restaurare incheiata cu succes !\r\nVa rog sa porniti programul din nou !");
inline const QString kPregatesc = QStringLiteral("Pregatesc datele...");
inline const QString kSalvez = QStringLiteral("Salvez datele...");
inline const QString kDesfac = QStringLiteral("Desfac baza de date...");
inline const QString kCopieLaDistanta = QStringLiteral("Copie la Distanta");
inline const QString kTransmiteti = QStringLiteral("\rDoriti sa transmiteti salvarea si pe Server?");
} // namespace texts

enum class SaveOutcome {
    Saved,
    NoScratch, // no scratch folder could be made: the message is shown already
    Failed,    // copy, index drop, write or commit failed; nothing was written
};

// TForm21.SaveArchiveTo without its closing message: copies the data folder to
// a scratch folder and writes the archive to `path` through the checked writer,
// so the file there is replaced only by a complete archive. *why, when given,
// tells what failed.
SaveOutcome saveArchive(BackupHost &host, const QString &path, QString *why = nullptr);

// TForm21.SaveArchiveTo: true when the archive was written; otherwise *why,
// when given, tells what failed (empty only when a message was shown already).
bool SaveArchiveTo(BackupHost &host, const QString &path, QString *why = nullptr);

// `message` followed by the reason of a failure on a line of its own, when there is one.
QString withReason(const QString &message, const QString &why);

// TForm21.BitBtn1Click after its dialog: the save on demand to `file` (empty:
// cancelled). `closeForm` closes the backup form once the archive is written.
void saveOnDemand(BackupHost &host, const QString &file, const std::function<void()> &closeForm);

// TForm21.BitBtn2Click after its dialog: the restore of a chosen archive. On
// success the old data folder is DataBAK, the program is asked to quit, and
// the answer is true.
bool restoreChosenArchive(BackupHost &host, const QString &file);

// TForm21.RestoreArchive: the restore of a fetched archive, by the same swap
// as the chosen archive's (the old data folder kept whole as DataBAK); the
// old folder's subfolders and empty files stay in the new one too. True
// when the data folder was replaced; the caller then ends the program.
bool RestoreArchive(BackupHost &host, const QString &path);

} // namespace backup
