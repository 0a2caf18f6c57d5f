// The program's folders and table paths, fixed once at start-up, and the free
// names for temporary files, report workbooks and scratch folders.
#pragma once

#include "platform/file/Temporaries.h"

#include <QString>

#include <functional>

namespace frame {

// A name <stem><n><extension> that this process holds: its file "<name>.part" made and locked,
// so that another workstation searching the same folder passes over it while it is written. Once
// the file is written, KeepName moves the claim onto it (locked, the ".part" gone).
struct ClaimedName
{
    QString name; // empty when every candidate is taken
    platform::NameClaim claim;
    // What it was searched as: what the process keeps it by.
    QString stem;
    QString extension;
    // The written file, locked, once the claim moved onto it (HoldWritten).
    platform::TemporaryClaim written;
};

// Moves the claim onto the file now written at found.name: the file locked, its ".part" gone, so
// that nothing of the claim is left beside it. False, the claim held as it was, when there is no
// claim or no file there to lock.
bool HoldWritten(ClaimedName &found);

struct Folders
{
    // Folder of the program's own file.
    QString ProgramFolder;
    // ProgramFolder/Data: the local data folder, always; its Ixo.i names the network folder.
    QString LocalDataFolder;
    // The working data folder: LocalDataFolder, or the network folder in use.
    QString DataFolder;
    // Where the per-user registry file lives; another program's settings are looked for here.
    QString WindowsFolder;
    // ProgramFolder/Temp.
    QString TempFolder;
    QString OameniPath;
    QString FacturiPath;
    QString ChitantePath;
    QString PlatiPath;

    // The folders of a program in `programFolder`, working on its local data;
    // nothing is created.
    static Folders ForProgram(const QString &programFolder);

    // Switches to another working data folder and points the table paths there.
    void setDataFolder(const QString &folder);

    // The first free name Temp/<prefix><n><extension>, n from 1 to 100, the
    // extension appended as given; empty when every candidate is taken.
    // Creates the Temp folder when needed. Names other processes keep or claim are passed over.
    // Only a look: nothing holds the name once it is answered. A file to write takes ClaimTempName.
    QString FreeTempName(const QString &prefix, const QString &extension) const;
    // The first free <ProgramFolder>/Rap<n>.xls, n from 1 to 99; empty when all are taken.
    // Searched like FreeTempName's names, and as little held: a report to write takes ClaimReportName.
    QString FreeReportName() const;
    // FreeTempName's and FreeReportName's names, claimed (ClaimNextName): the caller holds the
    // claim while it writes the file, then hands it to KeepName to keep the written file until
    // the process's next name of the same prefix, or lets it go when the file is not kept.
    ClaimedName ClaimTempName(const QString &prefix, const QString &extension) const;
    ClaimedName ClaimReportName() const;
    // A new, empty folder Temp/<prefix><n>, n from 0 to 49; an existing one is
    // emptied by deleting and creating it again. Empty when none could be made.
    // The folder stays this process's (KeepName).
    QString MakeTempFolder(const QString &prefix) const;
};

// True when nothing is at `path`, or the file there could be deleted: no
// office program holds it (no ".~lock.<name>#" beside it) and deleting it worked.
bool FileCanBeReplaced(const QString &path);

// The same question without deleting anything: true when nothing is at `path`, or a
// file is there that no office program holds, in a folder that takes new files. A
// document written there through the checked writer replaces the old file only once
// it is whole, so a failed write keeps the earlier document.
bool FileMayBeReplaced(const QString &path);

// Whether the file at a candidate name may go (FileCanBeReplaced deletes it; FileMayBeReplaced leaves
// it to be replaced when the new one is whole).
using Replaceable = std::function<bool(const QString &path)>;

// The first name <stem><n><extension>, n from first to last, that this process could claim and
// whose file may go (FileCanBeReplaced by default). A name whose ".part" a live process holds is
// taken, and so is one whose file a live process keeps (KeepName); a ".part" that a process which
// died left behind is taken over.
ClaimedName ClaimFreeName(const QString &stem, int first, int last, const QString &extension,
                          const Replaceable &replaceable = FileCanBeReplaced);

// A name handed out stays its process's while the file is written and shown: until the process
// asks for the next name of the same stem and extension, or ends. ClaimNextName lets go of what
// the process keeps of that stem (so that it may get its own name again), then claims as
// ClaimFreeName; KeepName keeps the name found, by its claim while the file is yet to be written,
// or by the file itself (locked) once it is.
enum class KeepBy { Claim, WrittenFile };
ClaimedName ClaimNextName(const QString &stem, int first, int last, const QString &extension,
                          const Replaceable &replaceable = FileCanBeReplaced);
void KeepName(const QString &stem, const QString &extension, ClaimedName found, KeepBy by);
// The same under the stem and extension it was claimed as.
void KeepName(ClaimedName found, KeepBy by = KeepBy::WrittenFile);

// The settings file that the maker's local-tax program keeps in WindowsFolder;
// its section "87" tells where that program's data are, for the consumer import.
inline const QString OtherProgramSettingsFile = QStringLiteral("Taxe.ini");

// The folder of the per-user registry file, where the program looks for what
// other programs of the same maker left.
QString RegistryFolder();

} // namespace frame
