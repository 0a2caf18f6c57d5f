// The connection: an in-memory SQLite database whose tables are the folder's .dbf files.
#include "platform/sql/Database.h"

#include "platform/dbase/DbfJournal.h"
#include "platform/dbase/DbfTable.h"
#include "platform/dbase/FolderLock.h"
#include "platform/dbase/SharedFile.h"
#include "platform/sql/IndexStore.h"
#include "platform/sql/RomanianCollation.h"
#include "platform/sql/SqlValues.h"
#include "platform/sql/TableRegistry.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

std::string hexEncode(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Runs a statement of the layer's own; a failure reports the engine's message only, since
// the statement is no business of the user's.
void exec(sqlite3 *db, const std::string &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        throw SqlError(message, {});
    }
}

std::string fileName(const std::string &path)
{
    return fs::path(path).filename().string();
}

// A table is named by a plain name: a path separator or ".." would reach past the folder.
void requirePlainName(const std::string &name)
{
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_';
    });
    if (!plain)
        throw SqlError("Numele de tabela \"" + name +
                           "\" nu este permis: sunt permise doar litere, cifre si _ (fara cale)",
                       {});
}

// Whether any statement of the connection is in the middle of its rows.
bool statementsActive(sqlite3 *db)
{
    for (sqlite3_stmt *stmt = sqlite3_next_stmt(db, nullptr); stmt; stmt = sqlite3_next_stmt(db, stmt)) {
        if (sqlite3_stmt_busy(stmt))
            return true;
    }
    return false;
}

} // namespace

// A read (SHARED) or write (RESERVED) hold on the folder for the length of a scope. A change of
// files (create, replace, drop) holds it for writing and goes EXCLUSIVE for the change itself:
// other connections see it when they next take SHARED.
struct LockHold
{
    FolderLock &lock;
    bool write;
    LockHold(FolderLock &l, bool forWriting) : lock(l), write(forWriting)
    {
        try {
            write ? lock.beginWrite() : lock.beginRead();
        } catch (const DbfError &e) {
            throw SqlError::of(e);
        }
    }
    ~LockHold() { write ? lock.endWrite() : lock.endRead(); }
    LockHold(const LockHold &) = delete;
    LockHold &operator=(const LockHold &) = delete;
};

// EXCLUSIVE for a change of files, with the lock's failures as the SQL layer's.
struct ExclusiveHold
{
    FolderLock::ExclusiveScope scope;
    explicit ExclusiveHold(FolderLock &lock)
    try : scope(lock, true) {
    } catch (const DbfError &e) {
        throw SqlError::of(e);
    }
};

struct Database::Impl
{
    std::string folder;
    int folderFd = -1;
    std::shared_ptr<FolderLock> lock;
    sqlite3 *db = nullptr;
    std::unique_ptr<TableRegistry> registry;
    std::vector<std::pair<std::string, std::string>> tables; // name, path
    std::map<std::string, std::string> broken;               // lower-case name -> why it cannot be read
    std::vector<std::string> warnings;
    std::vector<std::string> sizeProblems; // the warnings about tables disagreeing with their headers
    std::function<void(const std::string &)> sizeHandler;

    // A table found disagreeing with its header: kept with the other warnings and handed to the
    // handler, which may not let an exception into the statement that found it.
    void noteSizeProblem(const std::string &text)
    {
        warnings.push_back(text);
        sizeProblems.push_back(text);
        if (!sizeHandler)
            return;
        try {
            sizeHandler(text);
        } catch (...) {
            // Kept in warnings() all the same.
        }
    }

    ~Impl()
    {
        if (db)
            sqlite3_close_v2(db);
        registry.reset();
        if (lock) {
            // Statements may outlive the connection and keep the lock: it must not call back here.
            lock->setHotJournalHandler({});
            lock->setStructureHandler({});
            lock->setIdleHandler({});
            lock->setPauseHandler({});
        }
        lock.reset();
        if (folderFd >= 0)
            ::close(folderFd);
    }

    const std::pair<std::string, std::string> *find(const std::string &name) const
    {
        const std::string key = lower(name);
        for (const auto &entry : tables) {
            if (lower(entry.first) == key)
                return &entry;
        }
        return nullptr;
    }

    void expose(const std::string &path, const std::string &name)
    {
        exec(db, "CREATE VIRTUAL TABLE main." + sqlvalues::quoteIdentifier(name) + " USING quenta_dbf('" +
                     hexEncode(path) + "')");
        tables.emplace_back(name, path);
        broken.erase(lower(name));
    }

    // Exposes again, with their new columns, the tables another workstation restructured.
    // Runs when the connection takes SHARED after a structural change; while a statement of
    // the connection is in the middle of its rows the table waits for the next chance.
    void resync()
    {
        if (statementsActive(db) || !sqlite3_get_autocommit(db))
            return;
        std::vector<std::pair<std::string, std::string>> changed;
        for (const auto &entry : tables) {
            const std::shared_ptr<TableSession> session = registry->find(entry.second);
            try {
                if (session && !session->reopenIfReplaced())
                    changed.push_back(entry);
            } catch (const std::exception &) {
                // A table removed or unreadable now: its statements will say so.
            }
        }
        for (const auto &[name, path] : changed) {
            try {
                exec(db, "DROP TABLE main." + sqlvalues::quoteIdentifier(name));
                tables.erase(std::find(tables.begin(), tables.end(), std::make_pair(name, path)));
                expose(path, name);
            } catch (const std::exception &e) {
                broken[lower(name)] = e.what();
            }
        }
    }

    // A table that could not be read when the connection looked (cut short for a moment by a
    // program outside ours, or still being copied in) is tried again whenever a statement
    // names it. True once it is exposed.
    bool retryBroken(const std::string &key)
    {
        const std::string path = DbfTable::findTableFile(folder, key);
        if (path.empty())
            return false;
        LockHold reading(*lock, false);
        try {
            expose(path, fs::path(path).stem().string());
            return true;
        } catch (const std::exception &e) {
            broken[key] = e.what();
            return false;
        }
    }

    // Takes the table out of the connection so that its file can be rewritten.
    std::string withdraw(const std::string &name, const char *operation)
    {
        if (!sqlite3_get_autocommit(db))
            throw SqlError(std::string("Operatia ") + operation + " nu poate rula in timpul unei tranzactii",
                           {});
        const auto *entry = find(name);
        if (!entry)
            throw SqlError("Tabela " + name + " nu exista", {});
        std::string realName = entry->first;
        std::string path = entry->second;
        exec(db, "DROP TABLE main." + sqlvalues::quoteIdentifier(realName));
        tables.erase(tables.begin() + (entry - tables.data()));
        return path;
    }

    template <typename F> void rewrite(const std::string &name, const char *operation, F &&change)
    {
        LockHold scope(*lock, true);
        const auto *entry = find(name);
        const std::string realName = entry ? entry->first : name;
        const std::string path = withdraw(name, operation);
        try {
            change(path);
        } catch (...) {
            try {
                expose(path, realName);
            } catch (...) {
                // The first failure is the one to report.
            }
            throw;
        }
        expose(path, realName);
    }
};

Database::Database(const std::string &dataFolder, std::chrono::milliseconds busyTimeout)
    : d(std::make_unique<Impl>())
{
    std::error_code ec;
    fs::path folder = fs::weakly_canonical(fs::absolute(dataFolder, ec), ec);
    if (ec || !fs::is_directory(folder, ec))
        throw SqlError("Dosarul de date nu a fost gasit: " + dataFolder, {});
    d->folder = folder.string();
    d->folderFd = ::open(d->folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d->folderFd < 0)
        throw SqlError("Dosarul de date " + d->folder + " nu poate fi deschis: " + std::strerror(errno), {});
    d->lock = std::make_shared<FolderLock>(d->folder, d->folderFd);
    d->lock->setTimeout(busyTimeout);
    Impl *impl = d.get();
    d->lock->setHotJournalHandler([impl] { DbfJournal::recover(impl->folder, impl->folderFd); });
    // Index files read under the folder's lock are written once it is let go of.
    d->lock->setIdleHandler([] { IndexStore::keepPending(); });
    d->lock->setPauseHandler([impl] { impl->registry->checkPins(); });

    // The engine keeps no count of its memory (a lock every allocation of every connection of the
    // process would take), and a connection takes no lock of its own: each is used by one thread
    // at a time, those that read beside the caller's opening their own.
    static const bool unCounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    (void)unCounted;
    if (sqlite3_open_v2(":memory:", &d->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        throw SqlError(d->db ? sqlite3_errmsg(d->db) : "SQLite nu poate fi pornit", {});
    // A sort held wholly in memory keeps every row it orders, each in an allocation of its own
    // (ten years of receipts at 50,000 consumers: some 680 MB). Sorts go to the system's temporary
    // folder in runs of 16 MB instead; the main database is in memory, so its page count serves
    // only as the runs' size. Temporary tables keep their pages and their journal in memory up to
    // the temporary cache's 128 MB, which holds a distribution run's many times over; pages past it
    // (the cash register's working list of ten years at a large office) go to the temporary file.
    exec(d->db, "PRAGMA temp_store = FILE");
    exec(d->db, "PRAGMA main.cache_size = -16384");
    exec(d->db, "PRAGMA temp.cache_size = -131072");
    exec(d->db, "PRAGMA temp.journal_mode = MEMORY");
    registerRomanianCollation(d->db);
    d->registry = std::make_unique<TableRegistry>(d->folder, *d->lock);
    d->registry->registerModule(d->db);
    d->registry->setWarn([impl](const std::string &text) { impl->noteSizeProblem(text); });

    // Taking SHARED rolls back a commit that a crash left half done.
    LockHold reading(*d->lock, false);
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(folder, ec)) {
        if (lower(entry.path().extension().string()) != ".dbf")
            continue;
        std::error_code kind;
        if (entry.is_regular_file(kind)) {
            files.push_back(entry.path());
            continue;
        }
        // A folder or a link that leads nowhere under a table's name is no table; said now and
        // again when a statement names it.
        const std::string name = entry.path().stem().string();
        const std::string why = "Tabela " + entry.path().filename().string() + " nu este un fisier obisnuit";
        d->broken[lower(name)] = why;
        d->warnings.push_back(why);
    }
    std::sort(files.begin(), files.end());
    for (const fs::path &file : files) {
        const std::string name = file.stem().string();
        if (d->find(name))
            continue; // Conturi.DBF beside Conturi.dbf: one table
        try {
            d->expose(file.string(), name);
        } catch (const std::exception &e) {
            // One damaged file must not keep the program from the other tables; its own
            // statements report why it cannot be read.
            d->broken[lower(name)] = e.what();
            d->warnings.push_back(e.what());
        }
    }
    for (const auto &entry : d->tables) {
        if (const std::shared_ptr<TableSession> session = d->registry->find(entry.second)) {
            if (const std::string problem = session->noteSizeProblem(); !problem.empty())
                d->noteSizeProblem(problem);
        }
    }
    d->lock->setStructureHandler([impl] { impl->resync(); });
}

Database::~Database() = default;

void Database::attachTable(const std::string &path, const std::string &name)
{
    std::error_code ec;
    fs::path file = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec || !fs::is_regular_file(file, ec))
        throw SqlError("Fisierul tabelei nu a fost gasit sau nu este un fisier obisnuit: " + path, {});
    const std::string tableName = name.empty() ? file.stem().string() : name;
    if (!name.empty())
        requirePlainName(name);
    if (d->find(tableName))
        throw SqlError("Tabela " + tableName + " exista deja", {});
    LockHold reading(*d->lock, false);
    d->expose(file.string(), tableName);
}

std::vector<std::string> Database::tableNames() const
{
    std::vector<std::string> names;
    for (const auto &entry : d->tables)
        names.push_back(entry.first);
    return names;
}

bool Database::hasTable(const std::string &name) const
{
    return d->find(name) != nullptr;
}

std::string Database::tablePath(const std::string &name) const
{
    const auto *entry = d->find(name);
    return entry ? entry->second : std::string();
}

std::optional<std::int64_t> Database::liveRows(const std::string &name)
{
    const auto *entry = d->find(name);
    if (!entry)
        return std::nullopt;
    const std::shared_ptr<TableSession> session = d->registry->find(entry->second);
    if (!session)
        return std::nullopt;
    Statement temporary = prepare("SELECT 1 FROM temp.sqlite_master WHERE name = ?1 COLLATE NOCASE");
    temporary.bind(1, name);
    if (temporary.step())
        return std::nullopt;
    return session->liveRows();
}

std::int64_t Database::recordsHint(const std::string &name)
{
    const auto *entry = d->find(name);
    const std::shared_ptr<TableSession> session = entry ? d->registry->find(entry->second) : nullptr;
    return session ? session->estimatedRows() : 0;
}

std::vector<KeyTotals> Database::keyTotals(const std::string &table, const TotalsRequest &request)
{
    if (const auto *entry = d->find(table)) {
        const std::string path = entry->second;
        LockHold reading(*d->lock, false);
        // Taking the lock may have exposed the table anew (another workstation restructured it).
        if (const std::shared_ptr<TableSession> session = d->registry->find(path)) {
            const std::uint64_t faults = SharedFile::faultCount();
            std::optional<std::vector<KeyTotals>> totals;
            try {
                totals = ReadKeptKeyTotals(*session, request);
            } catch (const DbfError &e) {
                throw SqlError::of(e);
            }
            // A file cut short under the pass by a program outside the folder's lock read as
            // zeros where its pages were lost: no totals are made of them.
            if (SharedFile::faultCount() != faults)
                throw SqlError("Tabela " + path.substr(path.find_last_of('/') + 1) +
                                   " a fost scurtata de alt program in timpul citirii; incercati din nou",
                               {});
            if (totals)
                return std::move(*totals);
        }
    }
    std::vector<KeyTotals> totals;
    Statement st = prepare(TotalsStatement(table, request));
    while (st.step())
        totals.push_back(TotalsOfRow(st, request));
    return totals;
}

Statement Database::prepare(const std::string &sql)
{
    try {
        return Statement(d->db, sql, d->lock);
    } catch (const SqlError &e) {
        const std::string prefix = "no such table: ";
        const std::string &message = e.engineMessage();
        if (message.compare(0, prefix.size(), prefix) == 0) {
            std::string name = lower(message.substr(prefix.size()));
            if (name.compare(0, 5, "main.") == 0)
                name = name.substr(5);
            if (d->broken.count(name) != 0) {
                if (d->retryBroken(name))
                    return Statement(d->db, sql, d->lock);
                throw SqlError(d->broken.at(name), sql);
            }
        }
        throw;
    }
}

int Database::execute(const std::string &sql, std::initializer_list<Value> values)
{
    return execute(sql, std::vector<Value>(values));
}

int Database::execute(const std::string &sql, const std::vector<Value> &values)
{
    Statement statement = prepare(sql);
    int index = 1;
    for (const Value &value : values)
        statement.bind(index++, value);
    statement.execute();
    return sqlite3_stmt_readonly(statement.handle()) ? 0 : statement.changes();
}

Transaction Database::transaction()
{
    return Transaction(d->db, d->lock.get(), d->registry.get());
}

bool Database::inTransaction() const
{
    return !sqlite3_get_autocommit(d->db);
}

void Database::stageFile(const std::string &name, std::string content)
{
    if (!inTransaction())
        throw SqlError("Nicio tranzactie nu este deschisa", {});
    d->registry->stageFile(name, std::move(content));
}

const std::string *Database::stagedFile(const std::string &name) const
{
    return inTransaction() ? d->registry->stagedFile(name) : nullptr;
}

ReadTransaction Database::readTransaction(ReadKind kind)
{
    return ReadTransaction(d->db, d->lock.get(),
                           kind == ReadKind::LettingWritersIn ? d->registry.get() : nullptr);
}

std::optional<ReadTransaction> Database::readAlongside(Database &other)
{
    // A writer's pending changes are its own connection's.
    if (other.d->lock->level() >= FolderLock::Level::Reserved)
        return std::nullopt;
    if (!other.d->registry->pinned())
        return readTransaction();
    ReadTransaction read = readTransaction(ReadKind::LettingWritersIn);
    // Both read the state their SHARED found; no commit between them leaves the count as it was.
    if (d->lock->changeCount() != other.d->registry->pinnedAt())
        return std::nullopt;
    return read;
}

void Database::pausePoint(int rows)
{
    try {
        d->lock->pausePoint(rows);
    } catch (const DbfError &e) {
        d->lock->takeChangedFailure();
        throw SqlError::of(e);
    }
}

std::optional<std::int64_t> Database::rowsBetweenBound(const std::string &table, const std::string &column,
                                                       const Value &lower, const Value &upper)
{
    // As a statement reading the table would: the folder held, the file looked at anew.
    LockHold reading(*d->lock, false);
    const auto *entry = d->find(table);
    const std::shared_ptr<TableSession> session = entry ? d->registry->find(entry->second) : nullptr;
    if (!session)
        throw SqlError("Tabela " + table + " nu exista", {});
    const auto &fields = session->fields();
    const auto field = std::find_if(fields.begin(), fields.end(), [&](const DbfField &f) {
        return platform::lower(f.name) == platform::lower(column);
    });
    if (field == fields.end())
        throw SqlError("Tabela " + table + " nu are coloana " + column, {});
    struct Reading
    {
        TableSession &session;
        explicit Reading(TableSession &s) : session(s) { session.cursorOpened(); }
        ~Reading() { session.cursorClosed(); }
    } cursor(*session);
    try {
        session->beginRead();
        return session->rowsBetweenBound(static_cast<int>(field - fields.begin()), lower, upper);
    } catch (const DbfError &e) {
        throw SqlError::of(e);
    }
}

void Database::setBusyTimeout(std::chrono::milliseconds timeout)
{
    d->lock->setTimeout(timeout);
}

std::chrono::milliseconds Database::busyTimeout() const
{
    return d->lock->timeout();
}

std::vector<std::string> Database::warnings() const
{
    return d->warnings;
}

void Database::setSizeProblemHandler(std::function<void(const std::string &)> handler, bool withEarlier)
{
    d->sizeHandler = std::move(handler);
    if (withEarlier && d->sizeHandler)
        for (const std::string &text : std::vector<std::string>(d->sizeProblems))
            d->sizeHandler(text);
}

int Database::rollbacksOfOthers() const
{
    return d->lock->rollbacks();
}

void Database::createTable(const std::string &name, const std::vector<DbfField> &fields)
{
    requirePlainName(name);
    LockHold scope(*d->lock, true);
    if (d->find(name) || !DbfTable::findTableFile(d->folder, name).empty())
        throw SqlError("Tabela " + name + " exista deja", {});
    ExclusiveHold exclusive(*d->lock);
    const std::string path = d->folder + "/" + name + ".dbf";
    try {
        DbfTable::create(path, fields);
    } catch (const DbfError &e) {
        throw SqlError(e.what(), {});
    }
    d->expose(path, name);
}

void Database::addColumns(const std::string &name, const std::vector<DbfField> &fields)
{
    d->rewrite(name, "de adaugare a coloanelor", [&](const std::string &path) {
        ExclusiveHold exclusive(*d->lock);
        dbfAddColumns(path, fields);
    });
}

void Database::dropColumns(const std::string &name, const std::vector<std::string> &names)
{
    d->rewrite(name, "de stergere a coloanelor", [&](const std::string &path) {
        ExclusiveHold exclusive(*d->lock);
        dbfDropColumns(path, names);
    });
}

void Database::pack(const std::string &name)
{
    d->rewrite(name, "de compactare", [&](const std::string &path) {
        ExclusiveHold exclusive(*d->lock);
        dbfPack(path);
    });
}

void Database::dropTable(const std::string &name)
{
    LockHold scope(*d->lock, true);
    const std::string path = d->withdraw(name, "de stergere a tabelei");
    ExclusiveHold exclusive(*d->lock);
    std::error_code ec;
    if (!fs::remove(path, ec) || ec)
        throw SqlError("Fisierul " + fileName(path) + " nu poate fi sters: " + ec.message(), {});
}

sqlite3 *Database::handle() const
{
    return d->db;
}

const std::string &Database::folder() const
{
    return d->folder;
}

} // namespace platform
