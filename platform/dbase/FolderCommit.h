// Changes to the tables of one data folder, carried to disk all together or not at all.
//
// Every write to a table file goes through here: the SQL layer's commits and a table's own
// writes (DbfTable::append, update, setDeleted) alike, so that every connection sees both the
// same way. Under the folder's EXCLUSIVE lock, with the folder's change count moved, the old
// bytes of every range go to the journal before any table is touched; each table's change
// counter moves with its header.
#pragma once

#include "platform/dbase/DbfJournal.h"
#include "platform/dbase/DbfTypes.h"
#include "platform/dbase/FolderLock.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

class DbfTable;

class FolderCommit
{
public:
    enum class Durability {
        Synced,  // journal and tables forced to disk: survives a crash of the machine
        Unsynced // left to the system's cache: survives a crash of the process only
    };

    // The lock must hold the folder for writing (FolderLock::beginWrite). Waits for EXCLUSIVE,
    // up to the lock's busy timeout, and keeps it while the commit lives.
    explicit FolderCommit(FolderLock &lock, Durability durability = Durability::Synced);
    ~FolderCommit();
    FolderCommit(const FolderCommit &) = delete;
    FolderCommit &operator=(const FolderCommit &) = delete;

    // A table's edits (records first, its header last, as DbfTable builds them) and its length
    // after them, planned from the table as of its last refresh(). The bytes they overwrite are
    // read now, for the journal. A table whose file disagrees with its header is refused
    // (DbfTable::requireSoundSize) before anything is written.
    void add(DbfTable &table, std::vector<FileEdit> edits, std::uint64_t newSize);
    // A file of the folder beside the tables (see DbfJournal::isWholeFileName), replaced as a
    // whole with the new content once the tables are written. Its old content goes to the journal.
    void addFile(const std::string &name, std::string content);
    // Writes the journal, then every table in the order added (calling applied(i) once table i
    // is written), then every file, then removes the journal: its removal is the commit. On failure every table is put back as it was before
    // the error is thrown; should even that fail, the journal stays for the next reader.
    void apply(const std::function<void(std::size_t)> &applied = {});

private:
    struct Change
    {
        DbfTable *table = nullptr;
        std::vector<FileEdit> edits;
        std::uint64_t newSize = 0;
        JournalTable journal;
    };

    FolderLock &m_lock;
    FolderLock::ExclusiveScope m_exclusive;
    bool m_durable;
    std::vector<Change> m_changes;
    struct FileChange
    {
        std::string content;
        JournalTable journal; // the full path while the commit holds it
    };
    std::vector<FileChange> m_files;
};

} // namespace platform
