// A folder replaced whole: its new content is built in a staging folder beside
// it, then put in its place by two renames in the same parent folder, each made
// durable. A process killed between them leaves the previous content under a
// name of its own beside the folder, and the next start (or the next swap of
// the same folder) puts it back; so the folder is always wholly old or wholly new.
#pragma once

#include "platform/file/Temporaries.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

// "<name>-KWY": the prefix of a staging folder beside `target`.
QString swapStagingPrefix(const QString &target);
// "<name>-KWA": the prefix of the previous content once swapped out.
QString swapAsidePrefix(const QString &target);

// The file operations of a swap, so that a test can make any of them fail.
struct SwapSteps
{
    // Answers 0 or the errno of the failure.
    std::function<int(const QString &from, const QString &to)> rename;
    // Forces a folder's entries to disk; false when the system reports a failure.
    std::function<bool(const QString &folder)> sync;
};

// A staging folder beside `target`, claimed while the object lives and removed with
// it unless it was swapped in.
class SwapStaging
{
public:
    explicit SwapStaging(const QString &target);
    ~SwapStaging();
    SwapStaging(const SwapStaging &) = delete;
    SwapStaging &operator=(const SwapStaging &) = delete;
    bool isValid() const { return !m_path.isEmpty(); }
    const QString &path() const { return m_path; }
    // Swapped in: the folder is no longer ours to remove.
    void keep() { m_path.clear(); }

private:
    QString m_path;
    TemporaryClaim m_claim;
};

// The previous content of a swapped folder, claimed until released so that no
// other process takes it for a leftover.
struct SwappedOut
{
    QString path; // empty when the target did not exist
    TemporaryClaim claim;
};

// Puts `staging` (a complete folder beside `target`, its files on disk) in the place of
// `target`, which may be missing. True with *out naming the previous content; false with
// the reason in *error, `target` and `staging` then as they were.
bool swapFolderIn(const QString &staging, const QString &target, SwappedOut *out, QString *error,
                  const SwapSteps &steps = {});

// Moves the previous content of a swap to `keep` (DataBAK), which it replaces, each rename made
// durable; with `keep` empty it is deleted. False (a failed step, or a folder the disk cannot
// confirm) leaves it where it is and `keep` as it was.
bool keepSwappedOut(const QString &swappedOut, const QString &keep, const SwapSteps &steps = {});

// Undoes swapFolderIn: the new content of `target` goes, the previous content comes back in its
// place. False, the new content still in place, when that cannot be done.
bool swapBack(const QString &target, SwappedOut *previous, const SwapSteps &steps = {});

// The whole replacement a restore makes: `staging` swapped in for `target`, and the previous
// content moved to `keep` (DataBAK), which it replaces. False, with the reason in *error, leaves
// `target` and `keep` as they were, also when the disk cannot confirm a step.
bool replaceFolder(const QString &staging, const QString &target, const QString &keep, QString *error,
                   const SwapSteps &steps = {});

// Ends what a killed swap of `target` left beside it: without `target` (or with an empty folder
// in its place while what was set aside is there), its previous
// content is put back (or, failing that, a copy of `keep` when `keep` is a folder); with
// `target`, the previous content of a finished swap goes to `keep` (deleted when `keep`
// is empty) and abandoned staging folders are deleted. Entries claimed by a live process
// are left alone. Answers one line per change, in Romanian, for the audit log.
QStringList recoverFolderSwap(const QString &target, const QString &keep = {});

// Removes abandoned scratch folders named prefix + "-XXXXXX" from `parent`.
QStringList removeStaleScratchFolders(const QString &parent, const QString &prefix);

} // namespace platform
