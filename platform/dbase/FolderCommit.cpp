// The journaled write of a folder's tables.
#include "platform/dbase/FolderCommit.h"

#include "platform/dbase/DbfTable.h"

#include <algorithm>

namespace platform {

FolderCommit::FolderCommit(FolderLock &lock, Durability durability)
    : m_lock(lock), m_exclusive(lock, false), m_durable(durability == Durability::Synced)
{
}

FolderCommit::~FolderCommit() = default;

void FolderCommit::add(DbfTable &table, std::vector<FileEdit> edits, std::uint64_t newSize)
{
    Change change;
    change.table = &table;
    change.newSize = newSize;
    change.journal.path = table.path();
    change.journal.originalSize = table.fileSize();
    const std::uint64_t original = change.journal.originalSize;
    for (const FileEdit &edit : edits) {
        if (edit.offset >= original)
            continue;
        const auto length =
            static_cast<std::size_t>(std::min<std::uint64_t>(edit.bytes.size(), original - edit.offset));
        std::string old = table.readFileBytes(edit.offset, length);
        if (old.size() != length)
            throw DbfError("Tabela " + table.path().substr(table.path().find_last_of('/') + 1) +
                           " nu poate fi citita: fisierul se termina prea devreme");
        change.journal.ranges.push_back({edit.offset, std::move(old)});
    }
    change.edits = std::move(edits);
    m_changes.push_back(std::move(change));
}

void FolderCommit::apply(const std::function<void(std::size_t)> &applied)
{
    if (m_changes.empty())
        return;
    const std::string &folder = m_lock.folder();
    const int folderFd = m_lock.folderFd();
    std::vector<JournalTable> journal;
    for (const Change &change : m_changes) {
        JournalTable entry = change.journal;
        // Tables of the folder are journaled by name, so a moved folder still recovers.
        const std::string prefix = folder + "/";
        if (entry.path.compare(0, prefix.size(), prefix) == 0)
            entry.path = entry.path.substr(prefix.size());
        journal.push_back(std::move(entry));
    }
    DbfJournal::write(folder, folderFd, journal, m_durable);
    try {
        for (std::size_t i = 0; i < m_changes.size(); ++i) {
            m_changes[i].table->applyEdits(m_changes[i].edits, m_changes[i].newSize, m_durable);
            if (applied)
                applied(i);
        }
        DbfJournal::remove(folder, folderFd, m_durable);
    } catch (...) {
        std::vector<JournalTable> absolute;
        for (const Change &change : m_changes)
            absolute.push_back(change.journal);
        try {
            DbfJournal::restore(absolute);
            DbfJournal::remove(folder, folderFd);
        } catch (...) {
            // The journal stays on disk; the next reader of the folder finishes the rollback,
            // this connection's own included.
            m_lock.recheckJournal();
        }
        for (const Change &change : m_changes) {
            try {
                change.table->refresh();
            } catch (...) {
                // Its next read says what is wrong with it.
            }
        }
        throw;
    }
}

} // namespace platform
