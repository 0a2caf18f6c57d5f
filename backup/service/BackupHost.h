// What the save, the restores and the close-time backup need from the rest of
// the program: the folders, the message form, the progress window, the file
// dialogs, the clock, the database and the quit request. The program hands in
// an adapter to its frame; tests hand in a script.
#pragma once

#include "backup/archive/ArchiveFormat.h"
#include "frame/core/Folders.h"

#include <QDate>
#include <QString>

#include <functional>

namespace backup {

class FileOps;

// The message form's kinds and buttons, with its results.
enum MesajKind { KindAtentie = 0, KindEroare = 1, KindInformatie = 2, KindConfirmare = 3 };
enum MesajButton { ButtonDa = 1, ButtonNu = 2, ButtonOK = 4, ButtonRenunt = 8 };
inline constexpr int kResultDa = 6;

class BackupHost
{
public:
    virtual ~BackupHost() = default;

    virtual QString programFolder() const = 0;
    virtual QString dataFolder() const = 0;
    virtual QString localDataFolder() const = 0;
    // The program's own Temp folder (ProgramFolder + "/Temp").
    virtual QString tempFolder() const = 0;
    // The automatic backup folder; "-" switches the close-time backup off.
    virtual QString caleSalvari() const = 0;
    virtual QDate today() const = 0;
    // The first usable Temp/<prefix><n><ext>, n = 1..100; empty when none.
    virtual QString freeTempName(const QString &prefix, const QString &ext) = 0;
    // The same name, claimed: held while the caller writes and uses it. A host that hands out
    // names only gives none (nothing then stops another process from taking the same).
    virtual frame::ClaimedName claimTempName(const QString &prefix, const QString &ext)
    {
        frame::ClaimedName found;
        found.name = freeTempName(prefix, ext);
        return found;
    }

    // The message form: returns the pressed button's modal result.
    virtual int mesaj(const QString &title, const QString &text, int kind, int buttons) = 0;
    // The save and open dialogs of the backup form; empty when cancelled.
    virtual QString chooseSaveArchive() = 0;
    virtual QString chooseOpenArchive() = 0;

    // The progress window: shown with a caption, moved, hidden. The owning
    // form is disabled while it shows and enabled again when it hides.
    virtual void progressStart(const QString &descr) = 0;
    virtual void progressPosition(qint64 done, qint64 total) = 0;
    virtual void progressStop() = 0;

    // Runs a long step; the program runs it on a worker thread and keeps the
    // window alive meanwhile (progressPosition may then be called from that
    // thread). Tests run it in place.
    virtual bool runLong(const std::function<bool()> &job) { return job(); }

    // Closes the program's database: every statement, transaction and model
    // over it first, then the connection, so no table file stays open.
    virtual void closeDatabase() = 0;
    // Asks the program to end in order (the database closed, no halt).
    virtual void requestQuit() = 0;
    // Ends the program at once after the data folder was replaced: the event loops stop
    // and no window is asked to close, so nothing more runs over the restored data.
    virtual void endProcess() { requestQuit(); }

    // The most an archive may unpack (a setting).
    virtual qint64 unpackCap() const { return kDefaultUnpackCap; }
    // Every file operation of a save or restore.
    virtual FileOps &fileOps();

    // TNetF.Execute: the remote-copy form with the archive to send (may be
    // empty). Unset until the remote copy is built in.
    std::function<void(const QString &archive)> netExecute;
    // Set once a restore replaced the data folder: the close no longer offers a backup.
    bool dataReplaced = false;
};

} // namespace backup
