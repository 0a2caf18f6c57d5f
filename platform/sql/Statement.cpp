// Prepared statements over the SQLite C API, with errors that name the statement.
#include "platform/sql/Statement.h"

#include "platform/dbase/FolderLock.h"
#include "platform/sql/SqlError.h"

#include <sqlite3.h>

#include <cctype>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace platform {

namespace {

// Whether the statement's plan runs one of the opcodes; when the plan cannot be read, taken that
// it does.
bool planRuns(sqlite3 *db, sqlite3_stmt *stmt, std::initializer_list<const char *> opcodes)
{
    const char *sql = sqlite3_sql(stmt);
    if (!sql)
        return true;
    sqlite3_stmt *plan = nullptr;
    if (sqlite3_prepare_v2(db, (std::string("EXPLAIN ") + sql).c_str(), -1, &plan, nullptr) != SQLITE_OK || !plan) {
        sqlite3_finalize(plan);
        return true;
    }
    bool runs = false;
    int rc = SQLITE_OK;
    while (!runs && (rc = sqlite3_step(plan)) == SQLITE_ROW) {
        const auto *opcode = reinterpret_cast<const char *>(sqlite3_column_text(plan, 1));
        for (const char *wanted : opcodes)
            runs = runs || (opcode && std::strcmp(opcode, wanted) == 0);
    }
    sqlite3_finalize(plan);
    return runs || (rc != SQLITE_ROW && rc != SQLITE_DONE);
}

// Whether a statement changes a table of the folder rather than only the connection's own
// temporary tables (a list's filter, a report's working table): the folder's tables are virtual,
// and only a change to one of them runs the virtual-table opcodes. When the plan cannot be
// read the statement is taken to change the folder.
bool changesFolderTables(sqlite3 *db, sqlite3_stmt *stmt)
{
    return planRuns(db, stmt, {"VUpdate", "VBegin", "VCreate", "VDestroy", "VRename"});
}

// Whether a statement reads a table of the folder: only those are virtual tables.
bool readsFolderTables(sqlite3 *db, sqlite3_stmt *stmt)
{
    return planRuns(db, stmt, {"VOpen"});
}

} // namespace

Statement::Statement(sqlite3 *db, const std::string &sql, std::shared_ptr<FolderLock> lock)
    : m_lock(std::move(lock)), m_db(db), m_sql(sql)
{
    const char *tail = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &m_stmt, &tail);
    if (rc != SQLITE_OK)
        fail(rc);
    if (!m_stmt)
        throw SqlError("Comanda SQL este goala", sql);
    // A second statement after the first would silently never run.
    for (; tail && *tail; ++tail) {
        if (*tail != ' ' && *tail != '\t' && *tail != '\r' && *tail != '\n' && *tail != ';') {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            throw SqlError("Se poate pregati o singura comanda SQL odata", sql);
        }
    }
}

Statement::~Statement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
    release();
}

Statement::Statement(Statement &&other) noexcept
    : m_lock(std::move(other.m_lock)), m_hold(std::exchange(other.m_hold, Hold::None)),
      m_reads(other.m_reads), m_suspended(std::exchange(other.m_suspended, false)),
      m_suspendedAt(other.m_suspendedAt), m_db(std::exchange(other.m_db, nullptr)),
      m_stmt(std::exchange(other.m_stmt, nullptr)), m_sql(std::move(other.m_sql))
{
}

Statement &Statement::operator=(Statement &&other) noexcept
{
    if (this != &other) {
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        release();
        m_lock = std::move(other.m_lock);
        m_hold = std::exchange(other.m_hold, Hold::None);
        m_reads = other.m_reads;
        m_suspended = std::exchange(other.m_suspended, false);
        m_suspendedAt = other.m_suspendedAt;
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_sql = std::move(other.m_sql);
    }
    return *this;
}

void Statement::fail(int rc) const
{
    std::string message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
    if (message.empty() || message == "not an error")
        message = sqlite3_errstr(rc);
    throw SqlError(message, m_sql);
}

Statement &Statement::bind(int index, const Value &value)
{
    if (!m_stmt)
        throw SqlError("Comanda SQL nu este pregatita", m_sql);
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::monostate>(value))
        rc = sqlite3_bind_null(m_stmt, index);
    else if (auto i = std::get_if<std::int64_t>(&value))
        rc = sqlite3_bind_int64(m_stmt, index, *i);
    else if (auto r = std::get_if<double>(&value))
        rc = sqlite3_bind_double(m_stmt, index, *r);
    else {
        const std::string &text = std::get<std::string>(value);
        rc = sqlite3_bind_text64(m_stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    if (rc != SQLITE_OK)
        throw SqlError(std::string(sqlite3_errstr(rc)) + " (parametrul " + std::to_string(index) + ")",
                       m_sql);
    return *this;
}

Statement &Statement::bind(const std::string &name, const Value &value)
{
    if (!m_stmt)
        throw SqlError("Comanda SQL nu este pregatita", m_sql);
    int index = sqlite3_bind_parameter_index(m_stmt, name.c_str());
    if (index == 0)
        throw SqlError("Comanda nu are parametrul " + name, m_sql);
    return bind(index, value);
}

int Statement::parameterCount() const
{
    return m_stmt ? sqlite3_bind_parameter_count(m_stmt) : 0;
}

void Statement::hold()
{
    if (!m_lock || m_hold != Hold::None)
        return;
    // A write outside a transaction is a transaction of its own: it takes RESERVED before it
    // reads, so that what it computes from the records is still true when it commits. A write
    // to temporary tables only is a read of the folder.
    try {
        if (!sqlite3_stmt_readonly(m_stmt) && sqlite3_get_autocommit(m_db) && changesFolderTables(m_db, m_stmt)) {
            m_lock->beginWrite();
            m_hold = Hold::Write;
        } else if (readsFolder()) {
            m_lock->beginRead();
            m_hold = Hold::Read;
        }
    } catch (const DbfError &e) {
        throw SqlError::of(e, m_sql);
    }
}

bool Statement::readsFolder()
{
    if (m_reads == Reads::Unknown) {
        // A report's working table read while its document is written holds no writer out. The
        // program names those tables temp.NAME: other statements are taken to read the folder
        // without looking at their plan.
        std::string lower(m_sql);
        for (char &c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const bool temporary = lower.find("temp.") != std::string::npos;
        m_reads = !temporary || readsFolderTables(m_db, m_stmt) ? Reads::Folder : Reads::TemporaryOnly;
    }
    return m_reads == Reads::Folder;
}

void Statement::release()
{
    const Hold held = std::exchange(m_hold, Hold::None);
    if (held == Hold::Write)
        m_lock->endWrite();
    else if (held == Hold::Read)
        m_lock->endRead();
}

void Statement::suspend()
{
    if (m_hold == Hold::None)
        return;
    m_suspended = true;
    m_suspendedAt = m_lock->changeCount();
    release();
}

bool Statement::resume()
{
    if (!m_suspended)
        return true;
    hold();
    m_suspended = false;
    if (m_lock->changeCount() == m_suspendedAt)
        return true;
    sqlite3_reset(m_stmt);
    release();
    return false;
}

bool Statement::step()
{
    if (!m_stmt)
        throw SqlError("Comanda SQL nu este pregatita", m_sql);
    if (m_suspended && !resume())
        throw SqlError("Datele s-au schimbat intre doua citiri ale interogarii; rulati-o din nou", m_sql);
    hold();
    if (m_lock) {
        m_lock->takeBusyFailure();
        m_lock->takeChangedFailure();
        try {
            // A read that lets writers in pauses between its rows too (the engine's own work on
            // them, a sort's, goes on between its steps).
            m_lock->pausePoint();
        } catch (const DbfError &e) {
            m_lock->takeChangedFailure();
            sqlite3_reset(m_stmt);
            release();
            throw SqlError::of(e, m_sql);
        }
    }
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE) {
        release();
        return false;
    }
    // The extended message is kept by the connection until reset() clears it.
    std::string message = sqlite3_errmsg(m_db);
    sqlite3_reset(m_stmt);
    release();
    // A commit that waited out the busy timeout, or that changed what a read reads, reaches us
    // through the engine, as text.
    const bool busy = m_lock && m_lock->takeBusyFailure();
    const bool changed = m_lock && m_lock->takeChangedFailure();
    throw SqlError(message, m_sql,
                   busy      ? SqlError::Kind::Busy
                   : changed ? SqlError::Kind::Changed
                             : SqlError::Kind::Failure);
}

int Statement::execute()
{
    while (step()) {
    }
    return changes();
}

void Statement::reset()
{
    if (m_stmt)
        sqlite3_reset(m_stmt);
    m_suspended = false;
    release();
}

void Statement::clearBindings()
{
    if (m_stmt)
        sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

void Statement::checkColumn(int column) const
{
    if (!m_stmt || column < 0 || column >= sqlite3_column_count(m_stmt))
        throw SqlError("Rezultatul nu are coloana " + std::to_string(column), m_sql);
}

std::string Statement::columnName(int column) const
{
    checkColumn(column);
    const char *name = sqlite3_column_name(m_stmt, column);
    return name ? name : std::string();
}

bool Statement::isNull(int column) const
{
    checkColumn(column);
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

std::int64_t Statement::toInt(int column) const
{
    checkColumn(column);
    return sqlite3_column_int64(m_stmt, column);
}

double Statement::toDouble(int column) const
{
    checkColumn(column);
    return sqlite3_column_double(m_stmt, column);
}

std::string Statement::toText(int column) const
{
    checkColumn(column);
    const unsigned char *text = sqlite3_column_text(m_stmt, column);
    if (!text)
        return {};
    return std::string(reinterpret_cast<const char *>(text), sqlite3_column_bytes(m_stmt, column));
}

Value Statement::value(int column) const
{
    checkColumn(column);
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_NULL: return std::monostate{};
    case SQLITE_INTEGER: return static_cast<std::int64_t>(sqlite3_column_int64(m_stmt, column));
    case SQLITE_FLOAT: return sqlite3_column_double(m_stmt, column);
    default: return toText(column);
    }
}

int Statement::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

} // namespace platform
