// Every file operation of a save or a restore goes through one FileOps, so a
// test can make the k-th open, write, copy, rename or remove fail, or make a
// rename answer "other volume", and watch the caller undo what it did.
#pragma once

#include <QIODevice>
#include <QString>

#include <functional>

namespace platform {
class ReplacingDevice;
}

namespace backup {

enum class FileOp { Open, Write, Copy, Rename, Remove };

enum class RenameResult { Done, Failed, OtherVolume };

class FileOps
{
public:
    // Answers true for a call that must fail; calls are counted from 1.
    std::function<bool(FileOp op, int call)> fault;
    // Every rename answers "other volume", as between two disks or shares.
    bool crossVolume = false;

    // The process-wide operations with no fault: what the program uses.
    static FileOps &system();

    bool open(QIODevice &file, QIODevice::OpenMode mode);
    bool write(QIODevice &device, const char *data, qint64 size);
    // Copies a file through the checked writer: the target is replaced only by a
    // whole copy, forced to disk and of the source's size; on failure it stays
    // as it was. `error`, when given, names the file and the cause.
    // A scratch copy (`sync` false) is checked the same way but not forced to disk.
    bool copyFile(const QString &from, const QString &to, bool sync = true,
                  const std::function<void(qint64 copied)> &step = {}, QString *error = nullptr);
    // Puts a finished replacing file in place (a rename: it counts as one).
    bool commit(platform::ReplacingDevice &file);
    RenameResult rename(const QString &from, const QString &to);
    bool remove(const QString &path);

    // A file or a folder moved by a rename; across volumes a file is copied,
    // checked and only then deleted, a folder copied as a tree first.
    bool move(const QString &from, const QString &to);

    int calls() const { return m_calls; }

private:
    bool failsNow(FileOp op);
    int m_calls = 0;
};

// Flushes a file's data (or a folder's entries) to the disk; false on error.
bool syncPath(const QString &path);

} // namespace backup
