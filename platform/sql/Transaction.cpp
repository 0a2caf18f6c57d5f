// BEGIN/COMMIT/ROLLBACK, or a savepoint when a transaction is already open.
#include "platform/sql/Transaction.h"

#include "platform/dbase/FolderLock.h"
#include "platform/sql/SqlError.h"
#include "platform/sql/TableRegistry.h"

#include <sqlite3.h>

#include <atomic>
#include <utility>

namespace platform {

namespace {

void run(sqlite3 *db, const std::string &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        throw SqlError(message, sql);
    }
}

std::atomic<unsigned> savepointCounter{0};

} // namespace

Transaction::Transaction(sqlite3 *db, FolderLock *lock, TableRegistry *registry) : m_registry(registry)
{
    if (sqlite3_get_autocommit(db)) {
        try {
            if (lock)
                lock->beginWrite();
        } catch (const DbfError &e) {
            throw SqlError::of(e);
        }
        try {
            run(db, "BEGIN");
        } catch (...) {
            if (lock)
                lock->endWrite();
            throw;
        }
        m_lock = lock;
        // Nothing staged outlives its transaction; what a failed commit left is not this one's.
        if (m_registry)
            m_registry->setStagedFiles({});
    } else {
        if (m_registry)
            m_stagedAtStart = m_registry->stagedFiles();
        std::string name = "quenta_sp" + std::to_string(++savepointCounter);
        run(db, "SAVEPOINT " + name);
        m_savepoint = name;
    }
    m_db = db;
}

Transaction::Transaction(Transaction &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_lock(std::exchange(other.m_lock, nullptr)),
      m_savepoint(std::move(other.m_savepoint)), m_registry(std::exchange(other.m_registry, nullptr)),
      m_stagedAtStart(std::move(other.m_stagedAtStart))
{
}

void Transaction::endHold()
{
    if (FolderLock *lock = std::exchange(m_lock, nullptr))
        lock->endWrite();
}

Transaction::~Transaction()
{
    if (m_db) {
        try {
            rollback();
        } catch (...) {
            // A destructor cannot report; the engine already undid what it could.
        }
    }
}

void Transaction::commit()
{
    if (!m_db)
        throw SqlError("Nicio tranzactie nu este deschisa", {});
    sqlite3 *db = m_db;
    if (m_savepoint.empty()) {
        if (m_lock)
            m_lock->takeBusyFailure();
        try {
            run(db, "COMMIT");
            try {
                if (m_registry)
                    m_registry->commitFiles();
            } catch (const DbfError &e) {
                throw SqlError::of(e);
            }
        } catch (const SqlError &e) {
            // A failed COMMIT can leave the transaction open; nothing of it reached the files.
            if (!sqlite3_get_autocommit(db))
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            if (m_registry)
                m_registry->setStagedFiles({});
            m_db = nullptr;
            // The commit waited out the busy timeout: the engine passed that on as text only.
            const bool busy = m_lock && m_lock->takeBusyFailure();
            endHold();
            if (busy)
                throw SqlError(e.engineMessage(), e.statement(), SqlError::Kind::Busy);
            throw;
        } catch (...) {
            if (!sqlite3_get_autocommit(db))
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            if (m_registry)
                m_registry->setStagedFiles({});
            m_db = nullptr;
            endHold();
            throw;
        }
        endHold();
    } else {
        run(db, "RELEASE " + m_savepoint);
    }
    m_db = nullptr;
}

void Transaction::rollback()
{
    if (!m_db)
        return;
    sqlite3 *db = std::exchange(m_db, nullptr);
    if (m_savepoint.empty()) {
        // An error inside a statement may already have ended the transaction.
        struct End
        {
            Transaction *self;
            ~End() { self->endHold(); }
        } end{this};
        if (m_registry)
            m_registry->setStagedFiles({});
        if (!sqlite3_get_autocommit(db))
            run(db, "ROLLBACK");
    } else {
        if (m_registry)
            m_registry->setStagedFiles(std::move(m_stagedAtStart));
        if (!sqlite3_get_autocommit(db)) {
            run(db, "ROLLBACK TO " + m_savepoint);
            run(db, "RELEASE " + m_savepoint);
        }
    }
}

ReadTransaction::Hold::Hold(FolderLock *lock)
{
    if (!lock)
        return;
    try {
        lock->beginRead();
    } catch (const DbfError &e) {
        throw SqlError::of(e);
    }
    m_lock = lock;
}

ReadTransaction::Hold::Hold(Hold &&other) noexcept : m_lock(std::exchange(other.m_lock, nullptr)) {}

ReadTransaction::Hold::~Hold()
{
    release();
}

void ReadTransaction::Hold::release()
{
    if (FolderLock *lock = std::exchange(m_lock, nullptr))
        lock->endRead();
}

ReadTransaction::Pins::Pins(TableRegistry *registry)
{
    if (!registry)
        return;
    registry->beginPinned();
    m_registry = registry;
}

ReadTransaction::Pins::Pins(Pins &&other) noexcept : m_registry(std::exchange(other.m_registry, nullptr)) {}

ReadTransaction::Pins::~Pins()
{
    release();
}

void ReadTransaction::Pins::release()
{
    if (TableRegistry *registry = std::exchange(m_registry, nullptr))
        registry->endPinned();
}

// The engine's own transaction is begun without the folder's lock: its statements then hold
// SHARED as any statement inside a transaction does, and this hold keeps it between them.
ReadTransaction::ReadTransaction(sqlite3 *db, FolderLock *lock, TableRegistry *pinning)
    : m_hold(lock), m_tx(db, nullptr), m_pins(pinning)
{
}

void ReadTransaction::commit()
{
    m_pins.release();
    m_tx.commit();
    m_hold.release();
}

} // namespace platform
