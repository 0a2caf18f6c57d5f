// The connection: an in-memory SQLite database whose tables are the folder's .dbf files.
#include "platform/sql/Database.h"

#include "platform/dbase/DbfTable.h"
#include "platform/sql/DbfJournal.h"
#include "platform/sql/FolderLock.h"
#include "platform/sql/RomanianCollation.h"
#include "platform/sql/TableRegistry.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

std::string quoteIdentifier(const std::string &name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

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

void exec(sqlite3 *db, const std::string &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        throw SqlError(message, sql);
    }
}

} // namespace

struct Database::Impl
{
    std::string folder;
    int folderFd = -1;
    sqlite3 *db = nullptr;
    std::unique_ptr<TableRegistry> registry;
    std::vector<std::pair<std::string, std::string>> tables; // name, path
    std::map<std::string, std::string> broken;               // lower-case name -> why it cannot be read

    ~Impl()
    {
        if (db)
            sqlite3_close_v2(db);
        registry.reset();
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
        exec(db, "CREATE VIRTUAL TABLE main." + quoteIdentifier(name) + " USING quenta_dbf('" +
                     hexEncode(path) + "')");
        tables.emplace_back(name, path);
        broken.erase(lower(name));
    }

    // Takes the table out of the connection so that its file can be rewritten.
    std::string withdraw(const std::string &name, const char *operation)
    {
        if (!sqlite3_get_autocommit(db))
            throw SqlError(std::string(operation) + " cannot run inside a transaction", name);
        const auto *entry = find(name);
        if (!entry)
            throw SqlError("no such table: " + name, operation);
        std::string realName = entry->first;
        std::string path = entry->second;
        exec(db, "DROP TABLE main." + quoteIdentifier(realName));
        tables.erase(tables.begin() + (entry - tables.data()));
        return path;
    }

    template <typename F> void rewrite(const std::string &name, const char *operation, F &&change)
    {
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

Database::Database(const std::string &dataFolder) : d(std::make_unique<Impl>())
{
    std::error_code ec;
    fs::path folder = fs::weakly_canonical(fs::absolute(dataFolder, ec), ec);
    if (ec || !fs::is_directory(folder, ec))
        throw SqlError("data folder not found: " + dataFolder, {});
    d->folder = folder.string();
    d->folderFd = ::open(d->folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d->folderFd < 0)
        throw SqlError("cannot open the data folder " + d->folder + ": " + std::strerror(errno), {});
    {
        FolderLock lock(d->folderFd);
        DbfJournal::recover(d->folder, d->folderFd);
    }

    if (sqlite3_open_v2(":memory:", &d->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        throw SqlError(d->db ? sqlite3_errmsg(d->db) : "cannot open SQLite", {});
    exec(d->db, "PRAGMA temp_store = MEMORY");
    registerRomanianCollation(d->db);
    d->registry = std::make_unique<TableRegistry>(d->folder, d->folderFd);
    d->registry->registerModule(d->db);

    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(folder, ec)) {
        if (entry.is_regular_file(ec) && lower(entry.path().extension().string()) == ".dbf")
            files.push_back(entry.path());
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
        }
    }
}

Database::~Database() = default;

void Database::attachTable(const std::string &path, const std::string &name)
{
    std::error_code ec;
    fs::path file = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec || !fs::is_regular_file(file, ec))
        throw SqlError("table file not found: " + path, {});
    const std::string tableName = name.empty() ? file.stem().string() : name;
    if (d->find(tableName))
        throw SqlError("table " + tableName + " already exists", path);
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

Statement Database::prepare(const std::string &sql)
{
    try {
        return Statement(d->db, sql);
    } catch (const SqlError &e) {
        const std::string prefix = "no such table: ";
        const std::string &message = e.engineMessage();
        if (message.compare(0, prefix.size(), prefix) == 0) {
            std::string name = lower(message.substr(prefix.size()));
            if (name.compare(0, 5, "main.") == 0)
                name = name.substr(5);
            auto it = d->broken.find(name);
            if (it != d->broken.end())
                throw SqlError(it->second, sql);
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
    return Transaction(d->db);
}

void Database::createTable(const std::string &name, const std::vector<DbfField> &fields)
{
    if (d->find(name) || !DbfTable::findTableFile(d->folder, name).empty())
        throw SqlError("table " + name + " already exists", "create table");
    const std::string path = d->folder + "/" + name + ".dbf";
    try {
        DbfTable::create(path, fields);
    } catch (const DbfError &e) {
        throw SqlError(e.what(), "create table " + name);
    }
    d->expose(path, name);
}

void Database::addColumns(const std::string &name, const std::vector<DbfField> &fields)
{
    d->rewrite(name, "add columns", [&](const std::string &path) { dbfAddColumns(path, fields); });
}

void Database::dropColumns(const std::string &name, const std::vector<std::string> &names)
{
    d->rewrite(name, "drop columns", [&](const std::string &path) { dbfDropColumns(path, names); });
}

void Database::pack(const std::string &name)
{
    d->rewrite(name, "pack", [&](const std::string &path) { dbfPack(path); });
}

void Database::dropTable(const std::string &name)
{
    const std::string path = d->withdraw(name, "drop table");
    std::error_code ec;
    if (!fs::remove(path, ec) || ec)
        throw SqlError("cannot delete " + path + ": " + ec.message(), "drop table " + name);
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
