// The tables of one connection and the commit that carries their pending changes to disk.
#pragma once

#include "platform/dbase/FolderLock.h"
#include "platform/sql/TableSession.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

struct sqlite3;

namespace platform {

class TableRegistry
{
public:
    TableRegistry(const std::string &folder, FolderLock &lock);

    // Registers our virtual-table module "quenta_dbf" on the connection.
    void registerModule(sqlite3 *db);
    // The session of a file; one per file however many names expose it.
    std::shared_ptr<TableSession> open(const std::string &path);
    // The session of a file the connection exposes; null when none.
    std::shared_ptr<TableSession> find(const std::string &path) const;

    // Transaction bookkeeping called from the module's callbacks.
    void joined(TableSession *session) { m_writers.insert(session); }
    // Runs the commit once per transaction, at the first table's sync.
    void sync();
    void finished(TableSession *session);

    const std::string &folder() const { return m_folder; }
    // Where the tables' statements hand the size problems they note (TableSession::setWarn).
    void setWarn(TableSession::Warn warn) { m_warn = std::move(warn); }
    FolderLock &lock() { return m_lock; }

    // A read that lets writers in: the first of these (they nest) pins every table of the
    // connection (TableSession::pin) and lets the folder's lock pause; the last ends both.
    void beginPinned();
    void endPinned();
    bool pinned() const { return m_pinnedReads > 0; }
    // The folder's count of commits when the tables were pinned: another connection that finds
    // it so reads the same state.
    std::uint64_t pinnedAt() const { return m_pinnedAt; }
    // After a commit came in at a pause: each pinned table checks its records (may throw
    // DbfChangedError).
    void checkPins();

    // Whole files of the folder beside the tables (the shared settings file, by its name in the
    // folder), written by the commit of the open transaction together with its tables.
    using StagedFiles = std::map<std::string, std::string>;
    void stageFile(const std::string &name, std::string content) { m_files[name] = std::move(content); }
    const std::string *stagedFile(const std::string &name) const;
    const StagedFiles &stagedFiles() const { return m_files; }
    void setStagedFiles(StagedFiles files) { m_files = std::move(files); }
    // After the engine's COMMIT: writes the staged files when no table was there to carry them.
    void commitFiles();

private:
    void commit();

    std::string m_folder;
    FolderLock &m_lock;
    std::map<std::string, std::weak_ptr<TableSession>> m_sessions;
    std::set<TableSession *> m_writers;
    bool m_synced = false;
    StagedFiles m_files;
    TableSession::Warn m_warn;
    int m_pinnedReads = 0;
    std::uint64_t m_pinnedAt = 0;
};

} // namespace platform
